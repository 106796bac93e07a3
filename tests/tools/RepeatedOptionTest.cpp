// An option that takes one value, given more than once, would keep only the last
// value and drop the others unread: every tool refuses such a command line by the
// option's name, with exit 1 and nothing read or written. List options still take
// repeats, and a switch given twice is still just on.

#include "fixtures/ANMBuilder.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/MorphBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{

// Inputs every tool can read, in the folder the tools run in; outputs go to its
// empty subfolder "out".
struct Inputs
{
	TempDir dir;
	RunOptions run;

	Inputs()
	{
		run.workingDirectory = dir.Path();
		fs::create_directory(dir / "out");
		WriteBytes(dir / "mesh.y3d", BuildY3D(SampleY3DSpec()).bytes);
		EXPECT_EQ(
		    RunProgram(ProgramPath("y3dinspect"), { "extract", "-i", "mesh.y3d", "-o", "mesh.gltf" }, run).exitCode, 0);
		WriteBytes(dir / "a.glw", BuildGLW({ { .name = "a" } }));
		EXPECT_EQ(RunProgram(ProgramPath("glwinspect"), { "extract", "-i", "a.glw", "-o", "a.json" }, run).exitCode, 0);
		WriteBytes(dir / "map.r8", std::vector<uint8_t>(256 * 256, 9));
		WriteBytes(dir / "grass.raw", std::vector<uint8_t>(131072, 5));
		WriteBytes(dir / "walk.anm", BuildANM({ .name = "walk" }).bytes);
		WriteBytes(dir / "a.chl", CVVMImageBuilder {}.Build());
		fs::create_directory(dir / "specs");
		WriteText(dir / "specs" / "hndspec1.txt", MorphSpecText(1, { "E" }));
		WriteBytes(dir / "body.hbn", BuildMorph({}).bytes);
	}

	RunResult Run(const std::string& tool, const std::vector<std::string>& args) const
	{
		return RunProgram(ProgramPath(tool), args, run);
	}
};

struct Case
{
	std::string tool;
	std::vector<std::string> args;
	std::string option; // the option named
	int times;
};

} // namespace

TEST(RepeatedOption, EveryToolRefusesAOneValueOptionGivenMoreThanOnce)
{
	const Inputs in;
	const std::vector<std::string> land {
		"write", "-o", "out/land.lnd", "--noise-map", "map.r8", "--bump-map", "map.r8"
	};
	const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more)
	{
		args.insert(args.end(), more.begin(), more.end());
		return args;
	};
	// The first value names no file: a tool that kept only the last would succeed.
	const std::vector<Case> cases {
		{ "y3dinspect", { "extract", "-i", "/nope.y3d", "-i", "mesh.y3d", "-o", "out/x.gltf" }, "input-mesh", 2 },
		{ "y3dinspect", { "write", "--input-mesh=/nope.gltf", "-i", "mesh.gltf", "-o", "out/x.y3d" }, "input-mesh", 2 },
		{ "y3dinspect", { "extract", "-i", "mesh.y3d", "-o", "out/x.gltf", "--output", "out/y.gltf" }, "output", 2 },
		// The subcommand, by its name.
		{ "y3dinspect", { "--subcommand=read", "--subcommand", "extract", "-H", "mesh.y3d" }, "subcommand", 2 },
		{ "glwinspect", { "extract", "-i", "/nope.glw", "--input-glow=a.glw", "-o", "out/x.json" }, "input-glow", 2 },
		{ "glwinspect",
		  { "write", "-i", "a.json", "-o", "out/x.glw", "-o", "out/y.glw", "-o", "out/z.glw" },
		  "output",
		  3 },
		{ "lndinspect", with(land, { "--terrain-type", "1", "--terrain-type=2" }), "terrain-type", 2 },
		{ "lndinspect", with(land, { "--terrain-type", "1", "--bump-map", "/nope.r8" }), "bump-map", 2 },
		{ "morphinspect",
		  { "read", "-d", "/nope", "--spec-files-directory=specs", "-H", "body.hbn" },
		  "spec-files-directory",
		  2 },
		{ "cvvminspect", { "read", "-I", "/nope.chl", "-I", "a.chl" }, "info", 2 },
		{ "cvvminspect", { "read", "-C", "a.chl", "-n", "First", "--name=Second" }, "name", 2 },
		{ "anminspect",
		  { "write", "-i", "/nope.anm", "--input-mesh", "walk.anm", "-o", "out/x.anm" },
		  "input-mesh",
		  2 },
		{ "infodatgen", { "-o", "out/x.dat", "--output-file=out/y.dat" }, "output-file", 2 },
	};
	for (const auto& c : cases)
	{
		std::string line = c.tool;
		for (const auto& a : c.args)
		{
			line += " " + a;
		}
		SCOPED_TRACE(line);
		const auto run = in.Run(c.tool, c.args);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, "Option \u2018" + c.option + "\u2019 was given " + std::to_string(c.times) +
		                       " times, but it takes one value\n");
		EXPECT_EQ(run.out, "");
		EXPECT_TRUE(fs::is_empty(in.dir / "out"));
	}
}

TEST(RepeatedOption, ListOptionsTakeRepeatsAndASwitchMayBeGivenTwice)
{
	const Inputs in;
	// Each list given by repetition, under its short and long names.
	auto run = in.Run("glwinspect", { "read", "-l", "a.glw", "--list-glows=a.glw" });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, "file: a.glw\n\t0: name \"a\"\nfile: a.glw\n\t0: name \"a\"\n");

	run = in.Run("anminspect", { "read", "-l", "walk.anm", "--list-keyframes", "walk.anm" });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, "file: walk.anm\nfile: walk.anm\n");

	run = in.Run("lndinspect", { "write", "-o", "out/land.lnd", "--terrain-type", "1", "--noise-map", "map.r8",
	                             "--bump-map", "map.r8", "--material-array", "grass.raw", "--material-array=grass.raw",
	                             "--points", "5.0 1.0 5.0", "--points", "200.0 2.0 200.0" });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	run = in.Run("lndinspect", { "read", "-H", "out/land.lnd" });
	EXPECT_NE(run.out.find("block count: 4\n"), std::string::npos) << run.out; // two points' blocks, white, + 1
	EXPECT_NE(run.out.find("material count: 2\n"), std::string::npos) << run.out;

	for (const std::string tool : { "y3dinspect", "infodatgen" })
	{
		SCOPED_TRACE(tool);
		run = in.Run(tool, { "-h", "--help" });
		EXPECT_EQ(run.exitCode, 0);
		EXPECT_EQ(run.err, "");
		EXPECT_NE(run.out.find("Display this help message."), std::string::npos);
	}
}
