// Every tool and subcommand against what a user may hand it by mistake: a
// directory, a missing file or an empty file where a file is expected, and an
// output that cannot take the bytes (/dev/full). Each ends quickly with exit 1
// and its own message naming the file, and never with a success, a hang or an
// abort; nothing goes to standard output.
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

	// The reader's text after the file it is about: with several files given, the
	// one that failed.
	const auto failed = [](const std::string& path, const std::string& why) { return path + ": " + why + "\n"; };
	const auto notOpened = [&](const std::string& path) { return failed(path, "Could not open file."); };
	const auto gltfNotRead = [](const std::string& path, const std::string& why)
	{ return "Err: Failed to read file: " + path + ": " + why + " : " + path + "\n\n\nErr: Failed to parse glTF.\n"; };
	const std::vector<Case> cases {
		// Meshes.
		{ "y3dinspect", { "read", "-V", dir }, notOpened(dir) },
		{ "y3dinspect", { "read", "-H", missing }, notOpened(missing) },
		{ "y3dinspect", { "read", "-n", empty }, failed(empty, "File too small to be a valid Y3D file.") },
		{ "y3dinspect", { "extract", "-i", dir, "-o", out }, notOpened(dir) },
		{ "y3dinspect",
		  { "extract", "-i", empty, "-o", out },
		  failed(empty, "File too small to be a valid Y3D file.") },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", "/dev/full" }, "Err: Failed to write glTF.\n" },
		{ "y3dinspect", { "write", "-i", dir, "-o", out }, gltfNotRead(dir, "Not a regular file") },
		{ "y3dinspect", { "write", "-i", missing, "-o", out }, gltfNotRead(missing, "File open error") },
		{ "y3dinspect", { "write", "-i", empty, "-o", out }, gltfNotRead(empty, "File is empty") },
		{ "y3dinspect", { "write", "-i", gltf, "-o", "/dev/full" }, notOpened("/dev/full") },
		// Glows.
		{ "glwinspect", { "read", "-l", dir }, notOpened(dir) },
		{ "glwinspect", { "read", "-g", dir }, notOpened(dir) },
		{ "glwinspect", { "read", "-l", missing }, notOpened(missing) },
		{ "glwinspect", { "read", "-g", empty }, failed(empty, "Less glow items than expected.") },
		{ "glwinspect", { "extract", "-i", dir, "-o", out }, notOpened(dir) },
		{ "glwinspect", { "extract", "-i", empty, "-o", out }, failed(empty, "Less glow items than expected.") },
		{ "glwinspect", { "extract", "-i", glw, "-o", "/dev/full" }, "Err: could not write /dev/full\n" },
		{ "glwinspect", { "write", "-i", dir, "-o", out }, notOpened(dir) },
		{ "glwinspect", { "write", "-i", missing, "-o", out }, notOpened(missing) },
		{ "glwinspect", { "write", "-i", json, "-o", "/dev/full" }, "Err: could not write /dev/full\n" },
		// Landscapes.
		{ "lndinspect", { "read", "-H", dir }, notOpened(dir) },
		{ "lndinspect", { "read", "-b", missing }, notOpened(missing) },
		{ "lndinspect", { "read", "-u", empty }, failed(empty, "File too small to be a valid LND file.") },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--material-array", dir },
		  "Could not open \"" + dir + "\"\n" },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--noise-map", missing },
		  "Could not open \"" + missing + "\"\n" },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--noise-map", map, "--bump-map", dir },
		  "Could not open \"" + dir + "\"\n" },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--noise-map", empty },
		  "File \"" + empty + "\" is not the right size to be a 256x256 R8 texture: size should be 65536\n" },
		{ "lndinspect",
		  { "write", "-o", "/dev/full", "--terrain-type", "1", "--noise-map", map, "--bump-map", map },
		  "Could not write \"/dev/full\"\n" },
		// Creature morph data.
		{ "morphinspect", { "read", "-d", d.Path().string(), "-l", dir }, notOpened(dir) },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-H", missing }, notOpened(missing) },
		{ "morphinspect",
		  { "read", "-d", d.Path().string(), "-e", empty },
		  failed(empty, "File too small to be a valid Morph file.") },
		// Compiled scripts.
		{ "cvvminspect", { "read", "-I", dir }, "Could not open " + dir + "\n" },
		{ "cvvminspect", { "read", "-A", missing }, "Could not open " + missing + "\n" },
		{ "cvvminspect", { "read", "-C", empty }, "Could not read " + empty + ": not a valid CVVM image\n" },
		// Animations.
		{ "anminspect", { "read", "-H", dir }, notOpened(dir) },
		{ "anminspect", { "read", "-l", missing }, notOpened(missing) },
		{ "anminspect", { "read", "-k", empty }, failed(empty, "File too small to be a valid ANM file.") },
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
		EXPECT_EQ(run.out, "");
	}
	EXPECT_FALSE(std::filesystem::exists(out));
}
