// Every file a tool writes is whole, or the earlier file at that path is kept: each
// writer cut short by a file-size limit leaves the earlier file byte for byte and no
// other file beside it, and says why; a whole write replaces the earlier file; a
// stream (/dev/stdout) is written where it is; a file the user may not write stays.

#include "GltfDocument.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"
#include "velmorand/y3d/Y3DFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{

const std::string EarlierOutput = "the earlier output, whole\n";

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
	uint32_t value = 0;
	EXPECT_LE(at + 4, bytes.size());
	std::memcpy(&value, bytes.data() + std::min(at, bytes.size() - 4), 4);
	return value;
}

std::vector<GLWGlowSpec> Glows()
{
	std::vector<GLWGlowSpec> glows;
	for (int i = 0; i < 10; ++i)
	{
		glows.push_back({ .name = "glow" + std::to_string(i), .x = static_cast<float>(i) });
	}
	return glows;
}

struct Writer
{
	std::string name; // the output's file name
	std::string tool;
	std::vector<std::string> args;                          // "OUT" stands for the output
	size_t limit;                                           // a file-size limit its whole output does not fit
	std::function<void(const std::vector<uint8_t>&)> check; // what the whole output holds
};

// Every writing subcommand of every tool, over inputs in the folder; the outputs go
// into its subfolder "out", which holds nothing else.
struct Writers
{
	TempDir dir;
	fs::path out = dir / "out";
	std::vector<Writer> all;

	Writers()
	{
		fs::create_directory(out);
		const auto in = [&](const char* name) { return (dir / name).string(); };
		WriteBytes(in("mesh.y3d"), BuildY3D(SampleY3DSpec()).bytes);
		// 33 triangles of their own vertices: a mesh larger than the limit.
		GltfBuilder gltf;
		std::vector<float> positions;
		std::vector<uint16_t> indices;
		for (uint16_t i = 0; i < 99; ++i)
		{
			positions.insert(positions.end(), { static_cast<float>(i), 1, 2 });
			indices.push_back(i);
		}
		gltf.Node(
		    { { "mesh", gltf.Mesh({ { "POSITION", gltf.Floats(positions, "VEC3", 3) } }, gltf.Shorts(indices)) } });
		WriteText(in("mesh.gltf"), gltf.Text());
		WriteBytes(in("glows.glw"), BuildGLW(Glows()));
		EXPECT_EQ(RunProgram(ProgramPath("glwinspect"), { "extract", "-i", in("glows.glw"), "-o", in("glows.json") })
		              .exitCode,
		          0);
		WriteBytes(in("noise.r8"), std::vector<uint8_t>(256 * 256, 0x40));
		WriteBytes(in("bump.r8"), std::vector<uint8_t>(256 * 256, 0x80));

		all = {
			{ "mesh.gltf",
			  "y3dinspect",
			  { "extract", "-i", in("mesh.y3d"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      const GltfRead read(std::string(bytes.begin(), bytes.end()));
			      EXPECT_EQ(read.doc["asset"]["generator"], "y3dinspect extract");
			      const int position = read.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
			      EXPECT_EQ(read.Floats(position), (std::vector<float> { 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
			  } },
			{ "mesh.y3d",
			  "y3dinspect",
			  { "write", "-i", in("mesh.gltf"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      auto mesh = std::make_unique<velmorand::y3d::Y3DFile>();
			      ASSERT_EQ(mesh->OpenFromBuffer(bytes), velmorand::y3d::Y3DResult::Success);
			      ASSERT_EQ(mesh->GetVertices().size(), 99u);
			      EXPECT_EQ(mesh->GetVertices()[98].position.x, 98.0f);
			  } },
			{ "glows.json",
			  "glwinspect",
			  { "extract", "-i", in("glows.glw"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      const auto document = nlohmann::json::parse(bytes);
			      ASSERT_EQ(document.size(), 10u);
			      EXPECT_EQ(document[7]["name"], "glow7");
			      EXPECT_EQ(document[7]["posX"], 7.0);
			  } },
			{ "glows.glw",
			  "glwinspect",
			  { "write", "-i", in("glows.json"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes) { EXPECT_EQ(bytes, BuildGLW(Glows())); } },
			{ "land.lnd",
			  "lndinspect",
			  { "write", "-o", "OUT", "--terrain-type", "1", "--noise-map", in("noise.r8"), "--bump-map",
			    in("bump.r8") },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      ASSERT_EQ(bytes.size(), 206476u);
			      EXPECT_EQ(U32(bytes, 0), 2u); // block count: the white block + 1
			      const auto maps = bytes.end() - 2 * 65536;
			      EXPECT_TRUE(std::all_of(maps, maps + 65536, [](uint8_t b) { return b == 0x40; }));
			      EXPECT_TRUE(std::all_of(maps + 65536, bytes.end(), [](uint8_t b) { return b == 0x80; }));
			  } },
			// The placeholder is 84 bytes: a smaller limit cuts it.
			{ "walk.anm",
			  "anminspect",
			  { "write", "-i", in("unread.anm"), "-o", "OUT" },
			  64,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      std::vector<uint8_t> expected(84, 0);
			      std::memcpy(expected.data(), "TODO", 4);
			      EXPECT_EQ(bytes, expected);
			  } },
			{ "info.dat",
			  "infodatgen",
			  { "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      ASSERT_EQ(bytes.size(), 582022u);
			      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[76800 + 440 * 4])), "ABODE_E");
			      EXPECT_EQ(U32(bytes, 76852 + 440 * 12), 166u);
			  } },
		};
	}

	static std::vector<std::string> Args(const Writer& writer, const std::string& output)
	{
		auto args = writer.args;
		std::replace(args.begin(), args.end(), std::string("OUT"), output);
		return args;
	}

	// The names in the output folder.
	std::vector<std::string> Outputs() const
	{
		std::vector<std::string> names;
		for (const auto& entry : fs::directory_iterator(out))
		{
			names.push_back(entry.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	}
};

std::string Line(const Writer& writer, const std::vector<std::string>& args)
{
	std::string line = writer.tool;
	for (const auto& a : args)
	{
		line += " " + a;
	}
	return line;
}

} // namespace

TEST(WholeOutput, AWriteCutByAFileSizeLimitKeepsTheEarlierFileAndLeavesNothingBeside)
{
	Writers writers;
	ASSERT_TRUE(fs::exists("/usr/bin/prlimit"));
	for (const auto& writer : writers.all)
	{
		const auto target = (writers.out / writer.name).string();
		WriteText(target, EarlierOutput);
		std::vector<std::string> args { "--fsize=" + std::to_string(writer.limit), ProgramPath(writer.tool).string() };
		const auto toolArgs = Writers::Args(writer, target);
		args.insert(args.end(), toolArgs.begin(), toolArgs.end());
		SCOPED_TRACE("prlimit " + args[0] + " " + Line(writer, toolArgs));
		const auto run = RunProgram("/usr/bin/prlimit", args);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, target + ": could not be written: File too large\n");
		EXPECT_EQ(run.out, "");
		EXPECT_EQ(ReadText(target), EarlierOutput);
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });
		fs::remove(target);
	}
}

TEST(WholeOutput, AWholeWriteReplacesTheEarlierFileAndAStreamIsWrittenWhereItIs)
{
	Writers writers;
	for (const auto& writer : writers.all)
	{
		const auto target = (writers.out / writer.name).string();
		WriteText(target, EarlierOutput);
		const auto args = Writers::Args(writer, target);
		SCOPED_TRACE(Line(writer, args));
		const auto run = RunProgram(ProgramPath(writer.tool), args);
		EXPECT_EQ(run.exitCode, 0) << run.err;
		EXPECT_EQ(run.err, "");
		const auto bytes = ReadBytes(target);
		writer.check(bytes);
		EXPECT_GT(bytes.size(), writer.limit); // so that the limit above cuts it
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });

		const auto streamed = RunProgram(ProgramPath(writer.tool), Writers::Args(writer, "/dev/stdout"));
		EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
		EXPECT_EQ(streamed.out, std::string(bytes.begin(), bytes.end()));
		fs::remove(target);
	}
}

// The rename would replace a write-protected file that opening it for writing may
// not: it is refused as before. Root may write any file, so as root the tools run
// as the unprivileged user "nobody".
TEST(WholeOutput, AFileTheUserMayNotWriteIsKept)
{
	Writers writers;
	std::vector<std::string> asUser;
	if (::geteuid() == 0)
	{
		if (!fs::exists("/usr/bin/setpriv"))
		{
			GTEST_SKIP() << "running as root without setpriv to drop to an unprivileged user";
		}
		asUser = { "--reuid=65534", "--regid=65534", "--clear-groups" };
	}
	// The folder takes new files from anyone: only the file's own mode refuses.
	fs::permissions(writers.dir.Path(), fs::perms::all);
	fs::permissions(writers.out, fs::perms::all);
	for (const auto& writer : writers.all)
	{
		const auto target = (writers.out / writer.name).string();
		WriteText(target, EarlierOutput);
		fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
		auto args = asUser;
		args.push_back(ProgramPath(writer.tool).string());
		const auto toolArgs = Writers::Args(writer, target);
		args.insert(args.end(), toolArgs.begin(), toolArgs.end());
		SCOPED_TRACE(Line(writer, toolArgs));
		const auto run =
		    asUser.empty() ? RunProgram(ProgramPath(writer.tool), toolArgs) : RunProgram("/usr/bin/setpriv", args);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, target + ": could not be written: Permission denied\n");
		EXPECT_EQ(ReadText(target), EarlierOutput);
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });
		fs::remove(target);
	}
}
