// Every tool and subcommand against what a user may hand it by mistake: a
// directory, a missing file or an empty file where a file is expected, and an
// output that cannot take the bytes (/dev/full). Each ends quickly with exit 1
// and its own message, and never with a success, a hang or an abort.
#include "ToolTest.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <gtest/gtest.h>

using namespace velmorand::testing;

namespace
{

struct Case
{
	std::string tool;
	std::vector<std::string> args;
	std::string err; // the whole of standard error
	bool printsView = false; // the listing of what was read (nothing) still goes to standard output
};

} // namespace

TEST(HostileInput, EveryToolFailsWithItsOwnMessage)
{
	TempDir d;
	const auto dir = (d / "folder").string();
	const auto missing = (d / "missing").string();
	const auto empty = (d / "empty").string();
	const auto out = (d / "out").string();
	std::filesystem::create_directory(dir);
	WriteBytes(empty, {});
	const auto y3d = (d / "mesh.y3d").string();
	WriteBytes(y3d, BuildY3D(SampleY3DSpec()).bytes);
	const auto gltf = (d / "mesh.gltf").string();
	ASSERT_EQ(RunProgram(ProgramPath("y3dinspect"), { "extract", "-i", y3d, "-o", gltf }).exitCode, 0);
	const auto glw = (d / "glows.glw").string();
	WriteBytes(glw, BuildGLW({ { .name = "a" } }));
	const auto json = (d / "glows.json").string();
	ASSERT_EQ(RunProgram(ProgramPath("glwinspect"), { "extract", "-i", glw, "-o", json }).exitCode, 0);
	const auto map = (d / "map.r8").string();
	WriteBytes(map, std::vector<uint8_t>(256 * 256, 7));

	const std::string notOpened = "Could not open file.\n";
	const auto gltfNotRead = [](const std::string& path, const std::string& why)
	{ return "Err: Failed to read file: " + path + ": " + why + " : " + path + "\n\n\nErr: Failed to parse glTF.\n"; };
	const std::vector<Case> cases {
		// Meshes.
		{ "y3dinspect", { "read", "-V", dir }, notOpened },
		{ "y3dinspect", { "read", "-H", missing }, notOpened },
		{ "y3dinspect", { "read", "-n", empty }, "File too small to be a valid Y3D file.\n" },
		{ "y3dinspect", { "extract", "-i", dir, "-o", out }, notOpened },
		{ "y3dinspect", { "extract", "-i", empty, "-o", out }, "File too small to be a valid Y3D file.\n" },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", "/dev/full" }, "Err: Failed to write glTF.\n" },
		{ "y3dinspect", { "write", "-i", dir, "-o", out }, gltfNotRead(dir, "Not a regular file") },
		{ "y3dinspect", { "write", "-i", missing, "-o", out }, gltfNotRead(missing, "File open error") },
		{ "y3dinspect", { "write", "-i", empty, "-o", out }, gltfNotRead(empty, "File is empty") },
		{ "y3dinspect", { "write", "-i", gltf, "-o", "/dev/full" }, notOpened },
		// Glows.
		{ "glwinspect", { "read", "-l", dir }, notOpened },
		{ "glwinspect", { "read", "-g", dir }, notOpened },
		{ "glwinspect", { "read", "-l", missing }, notOpened },
		{ "glwinspect", { "read", "-g", empty }, "Less glow items than expected.\n" },
		{ "glwinspect", { "extract", "-i", dir, "-o", out }, notOpened },
		{ "glwinspect", { "extract", "-i", empty, "-o", out }, "Less glow items than expected.\n" },
		{ "glwinspect", { "extract", "-i", glw, "-o", "/dev/full" }, "Err: could not write /dev/full\n" },
		// An input that does not open is a failure without a word.
		{ "glwinspect", { "write", "-i", dir, "-o", out }, "" },
		{ "glwinspect", { "write", "-i", missing, "-o", out }, "" },
		{ "glwinspect", { "write", "-i", json, "-o", "/dev/full" }, "Err: could not write /dev/full\n" },
		// Landscapes.
		{ "lndinspect", { "read", "-H", dir }, notOpened },
		{ "lndinspect", { "read", "-b", missing }, notOpened },
		{ "lndinspect", { "read", "-u", empty }, "File too small to be a valid LND file.\n" },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--material-array", dir },
		  "Could not open \"" + dir + "\"\n" },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--noise-map", missing },
		  "Could not open \"" + missing + "\"\n" },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--noise-map", map, "--bump-map", dir },
		  "Could not open \"" + dir + "\"\n" },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--noise-map", empty },
		  "File \"" + empty + "\" is not the right size to be a 256x256 R8 texture: size should be 65536\n" },
		{ "lndinspect", { "write", "-o", "/dev/full", "--terrain-type", "1", "--noise-map", map, "--bump-map", map },
		  "Could not write \"/dev/full\"\n" },
		// Creature morph data.
		{ "morphinspect", { "read", "-d", d.Path().string(), "-l", dir }, notOpened },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-H", missing }, notOpened },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-e", empty }, "File too small to be a valid Morph file.\n" },
		// Compiled scripts.
		{ "cvvminspect", { "read", "-I", dir }, "Could not open " + dir + "\n", true },
		{ "cvvminspect", { "read", "-A", missing }, "Could not open " + missing + "\n", true },
		{ "cvvminspect", { "read", "-C", empty }, "Could not read " + empty + ": not a valid CVVM image\n", true },
		// Animations.
		{ "anminspect", { "read", "-H", dir }, notOpened },
		{ "anminspect", { "read", "-l", missing }, notOpened },
		{ "anminspect", { "read", "-k", empty }, "File too small to be a valid ANM file.\n" },
		{ "anminspect", { "write", "-i", missing, "-o", dir }, "Could not write " + dir + "\n" },
		{ "anminspect", { "write", "-i", missing, "-o", "/dev/full" }, "Could not write /dev/full\n" },
		// The mock object information.
		{ "infodatgen", { "-o", dir }, "Could not write " + dir + "\n" },
		{ "infodatgen", { "-o", "/dev/full" }, "Could not write /dev/full\n" },
	};
	for (const auto& c : cases)
	{
		std::string line = c.tool;
		for (const auto& a : c.args)
		{
			line += " " + a;
		}
		SCOPED_TRACE(line);
		// A hang is cut short; the limit leaves room for a sanitizer build on a loaded machine.
		const auto run = RunProgram(ProgramPath(c.tool), c.args, { .timeoutMs = 15000 });
		EXPECT_FALSE(run.timedOut);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, c.err);
		if (!c.printsView)
		{
			EXPECT_EQ(run.out, "");
		}
	}
	EXPECT_FALSE(std::filesystem::exists(out));
}
