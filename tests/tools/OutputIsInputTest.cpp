// Every writer handed one of its own inputs as its output, by the same path,
// another spelling of it or a link to it: refused with "<output>: is also an
// input" and exit 1, the input left byte for byte as it was.

#include "fixtures/ANMBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{

// One triangle whose positions and indices are in a buffer file of their own.
void WriteTriangleWithBufferFile(const TempDir& d)
{
	const float positions[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
	const uint16_t indices[4] = { 0, 1, 2, 0 };
	std::vector<uint8_t> buffer(sizeof(positions) + sizeof(indices));
	std::memcpy(buffer.data(), positions, sizeof(positions));
	std::memcpy(buffer.data() + sizeof(positions), indices, sizeof(indices));
	WriteBytes(d / "tri.bin", buffer);
	WriteText(d / "tri.gltf",
	          R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
"meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
"buffers": [{"uri": "tri.bin", "byteLength": 44}],
"bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
"accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
{"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})");
}

struct Writer
{
	std::string tool;
	std::string input;             // the input the output names
	std::vector<std::string> args; // "OUT" stands for the output
};

// The spellings of a file's name that name the same file.
struct Spelling
{
	const char* what;
	std::function<std::string(const TempDir& d, const std::string& name)> make;
};

} // namespace

TEST(OutputIsInput, EveryWriterRefusesToWriteOverItsInput)
{
	TempDir d;
	WriteBytes(d / "mesh.y3d", BuildY3D(SampleY3DSpec()).bytes);
	WriteTriangleWithBufferFile(d);
	WriteBytes(d / "a.glw", BuildGLW({ { .name = "a" } }));
	ASSERT_EQ(RunProgram(ProgramPath("glwinspect"),
	                     { "extract", "-i", (d / "a.glw").string(), "-o", (d / "a.json").string() })
	              .exitCode,
	          0);
	WriteBytes(d / "my.anm", BuildANM({ .name = "walk" }).bytes);
	WriteBytes(d / "noise.r8", std::vector<uint8_t>(256 * 256, 3));
	WriteBytes(d / "bump.r8", std::vector<uint8_t>(256 * 256, 4));
	WriteBytes(d / "grass.bgr", std::vector<uint8_t>(131072, 5));

	const std::vector<std::string> land { "write",       "-o",       "OUT",        "--terrain-type", "1",
		                                  "--noise-map", "noise.r8", "--bump-map", "bump.r8",        "--material-array",
		                                  "grass.bgr" };
	const std::vector<Writer> writers {
		{ "y3dinspect", "mesh.y3d", { "extract", "-i", "mesh.y3d", "-o", "OUT" } },
		{ "y3dinspect", "tri.gltf", { "write", "-i", "tri.gltf", "-o", "OUT" } },
		// The buffer the document names is read too.
		{ "y3dinspect", "tri.bin", { "write", "-i", "tri.gltf", "-o", "OUT" } },
		{ "glwinspect", "a.glw", { "extract", "-i", "a.glw", "-o", "OUT" } },
		{ "glwinspect", "a.json", { "write", "-i", "a.json", "-o", "OUT" } },
		// The placeholder reads nothing of its input, and would still replace it.
		{ "anminspect", "my.anm", { "write", "-i", "my.anm", "-o", "OUT" } },
		{ "lndinspect", "noise.r8", land },
		{ "lndinspect", "bump.r8", land },
		{ "lndinspect", "grass.bgr", land },
	};
	const std::vector<Spelling> spellings {
		{ "the same path", [](const TempDir&, const std::string& name) { return name; } },
		{ "./ before it", [](const TempDir&, const std::string& name) { return "./" + name; } },
		{ "through a folder and back",
		  [](const TempDir& d, const std::string& name)
		  {
		      fs::create_directories(d / "sub");
		      return "sub/../" + name;
		  } },
		{ "a symbolic link",
		  [](const TempDir& d, const std::string& name)
		  {
		      fs::remove(d / "link");
		      fs::create_symlink(name, d / "link");
		      return std::string("link");
		  } },
		{ "a hard link",
		  [](const TempDir& d, const std::string& name)
		  {
		      fs::remove(d / "hard");
		      fs::create_hard_link(d / name, d / "hard");
		      return std::string("hard");
		  } },
	};
	RunOptions options;
	options.workingDirectory = d.Path();
	for (const auto& writer : writers)
	{
		const auto before = ReadBytes(d / writer.input);
		for (const auto& spelling : spellings)
		{
			const auto output = spelling.make(d, writer.input);
			auto args = writer.args;
			std::replace(args.begin(), args.end(), std::string("OUT"), output);
			SCOPED_TRACE(writer.tool + " " + args[0] + " over " + writer.input + " by " + spelling.what);
			const auto run = RunProgram(ProgramPath(writer.tool), args, options);
			EXPECT_EQ(run.exitCode, 1);
			EXPECT_EQ(run.err, output + ": is also an input\n");
			EXPECT_EQ(run.out, "");
			EXPECT_EQ(ReadBytes(d / writer.input), before);
		}
	}
	EXPECT_TRUE(fs::is_symlink(d / "link"));

	// An existing file that is no input is still overwritten.
	WriteText(d / "old.y3d", "old");
	const auto run = RunProgram(ProgramPath("y3dinspect"), { "write", "-i", "tri.gltf", "-o", "old.y3d" }, options);
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(ReadText(d / "old.y3d").substr(0, 4), "Y3D0");
}

// A listing appended to a file the tool has still to read would be read back as that
// file, and lands in an input in any case: standard output that is one of a reader's
// inputs is refused before any file is read or anything printed, the input as it was.
TEST(OutputIsInput, EveryReaderRefusesStandardOutputThatIsAnInput)
{
	TempDir d;
	const auto first = (d / "first").string();
	const auto second = (d / "second").string();
	WriteText(first, "first");
	WriteText(second, "second");
	struct Reader
	{
		std::string tool;
		std::vector<std::string> args;
	};
	const std::vector<Reader> readers {
		{ "y3dinspect", { "read", "-H", first, "-H", second } },
		{ "glwinspect", { "read", "-l", first, "-l", second } },
		{ "lndinspect", { "read", "-H", first, "-H", second } },
		{ "anminspect", { "read", "-H", first, "-H", second } },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-H", first, "-H", second } },
		{ "cvvminspect", { "read", "-I", second } },
	};
	RunOptions options;
	options.setEnv["APPEND_TO"] = second;
	for (const auto& reader : readers)
	{
		SCOPED_TRACE(reader.tool);
		std::vector<std::string> args { "-c", "exec \"$@\" >> \"$APPEND_TO\"", "sh",
			                            ProgramPath(reader.tool).string() };
		args.insert(args.end(), reader.args.begin(), reader.args.end());
		const auto run = RunProgram("/bin/sh", args, options);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, second + ": is also standard output\n");
		EXPECT_EQ(ReadText(second), "second");
		EXPECT_EQ(ReadText(first), "first");
	}
}
