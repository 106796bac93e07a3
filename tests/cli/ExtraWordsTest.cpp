// A word that no option takes, given to each tool and to the engine: a shell glob
// after a list option, a file after a conversion's output, a level named without
// its option. Each is refused by name with exit 1 before anything is read or
// written, never dropped.

#include "fixtures/ANMBuilder.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/LNDBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::testing;

namespace
{

// What a list option adds to the refusal: how it takes several values.
std::string ListHint(const std::string& option)
{
	return ": " + option + " takes several values as one comma-separated list (" + option +
	       " a,b) or with the option repeated (" + option + " a " + option + " b).";
}

struct Case
{
	std::string program;
	std::vector<std::string> args;
	std::string err; // the refusal's line
};

} // namespace

TEST(ExtraWords, EveryProgramRefusesAWordNoOptionTakes)
{
	TempDir d;
	RunOptions options;
	options.workingDirectory = d.Path();
	WriteBytes(d / "a.y3d", BuildY3D(SampleY3DSpec()).bytes);
	WriteBytes(d / "b.y3d", BuildY3D(SampleY3DSpec()).bytes);
	WriteBytes(d / "a.glw", BuildGLW({ { .name = "a" } }));
	WriteBytes(d / "b.glw", BuildGLW({ { .name = "b" } }));
	WriteBytes(d / "Land1.lnd", BuildLND({ .blockRecords = 1, .countries = 1 }));
	WriteBytes(d / "a.anm", BuildANM({}).bytes);
	CVVMImageBuilder image;
	image.Emit(Op(velmorand::cvvm::Opcode::END));
	WriteBytes(d / "a.chl", image.Build());
	WriteBytes(d / "noise.r8", std::vector<uint8_t>(256 * 256, 1));
	std::filesystem::create_directories(d / "game/Scripts");

	const std::vector<Case> cases {
		// A glob after a list option: the files after the first.
		{ "y3dinspect",
		  { "read", "-m", "a.y3d", "b.y3d" },
		  "Unexpected argument \"b.y3d\"" + ListHint("--mesh-header") },
		{ "y3dinspect",
		  { "read", "--mesh-header=a.y3d", "b.y3d", "c.y3d" },
		  "Unexpected arguments \"b.y3d\", \"c.y3d\"" + ListHint("--mesh-header") },
		{ "y3dinspect", { "read", "-Ha.y3d", "b.y3d" }, "Unexpected argument \"b.y3d\"" + ListHint("--header") },
		{ "y3dinspect", { "read", "extra", "-H", "a.y3d" }, "Unexpected argument \"extra\": no option takes it." },
		// The subcommand's word again, after the list: the second is the extra one.
		{ "y3dinspect", { "read", "-m", "a.y3d", "read" }, "Unexpected argument \"read\"" + ListHint("--mesh-header") },
		{ "y3dinspect",
		  { "extract", "-i", "a.y3d", "-o", "x.gltf", "extra.gltf" },
		  "Unexpected argument \"extra.gltf\": no option takes it." },
		{ "glwinspect",
		  { "read", "-l", "a.glw", "b.glw" },
		  "Unexpected argument \"b.glw\"" + ListHint("--list-glows") },
		// After "--" every word is a free one, whatever came before.
		{ "glwinspect",
		  { "read", "-g", "a.glw", "--", "b.glw" },
		  "Unexpected argument \"b.glw\": no option takes it." },
		{ "glwinspect",
		  { "extract", "-i", "a.glw", "-o", "x.json", "y.json" },
		  "Unexpected argument \"y.json\": no option takes it." },
		{ "lndinspect",
		  { "read", "-H", "Land1.lnd", "/nope.lnd" },
		  "Unexpected argument \"/nope.lnd\"" + ListHint("--header") },
		{ "lndinspect",
		  { "write", "-o", "x.lnd", "--terrain-type", "1", "--material-array", "noise.r8", "noise.r8", "--noise-map",
		    "noise.r8", "--bump-map", "noise.r8" },
		  "Unexpected argument \"noise.r8\"" + ListHint("--material-array") },
		{ "morphinspect",
		  { "read", "-d", ".", "-l", "a.morph", "b.morph" },
		  "Unexpected argument \"b.morph\"" + ListHint("--list-details") },
		// Its views take one image each.
		{ "cvvminspect", { "read", "-I", "a.chl", "b.chl" }, "Unexpected argument \"b.chl\": no option takes it." },
		{ "anminspect", { "read", "-H", "a.anm", "a.anm" }, "Unexpected argument \"a.anm\"" + ListHint("--header") },
		{ "anminspect",
		  { "write", "-i", "a.anm", "-o", "x.anm", "read" },
		  "Unexpected argument \"read\": no option takes it." },
		{ "infodatgen", { "-o", "x.dat", "extra.dat" }, "Unexpected argument \"extra.dat\": no option takes it." },
	};
	for (const auto& c : cases)
	{
		std::string line = c.program;
		for (const auto& a : c.args)
		{
			line += " " + a;
		}
		SCOPED_TRACE(line);
		const auto run = RunProgram(ProgramPath(c.program), c.args, options);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, c.err + "\n");
		EXPECT_EQ(run.out, "");
	}
	for (const char* output : { "x.gltf", "extra.gltf", "x.json", "y.json", "x.lnd", "x.anm", "x.dat" })
	{
		EXPECT_FALSE(std::filesystem::exists(d / output)) << output;
	}

	// The engine: the line, then its help, before the game starts (no log).
	const std::vector<Case> engine {
		{ "velmorand",
		  { "-g", "game", "Land2.txt" },
		  "Unexpected argument \xE2\x80\x98Land2.txt\xE2\x80\x99: no option takes it" },
		{ "velmorand",
		  { "-b", "Noop", "-L", "all=info", "warn", "-g", "game", "x" },
		  "Unexpected arguments \xE2\x80\x98warn\xE2\x80\x99, \xE2\x80\x98x\xE2\x80\x99: no option takes them" },
	};
	for (const auto& c : engine)
	{
		SCOPED_TRACE(c.err);
		const auto run = RunProgram(ProgramPath(c.program), c.args, options);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err.rfind(c.err + "\n", 0), 0u) << run.err;
		EXPECT_NE(run.err.find("Usage:"), std::string::npos);
		EXPECT_FALSE(std::filesystem::exists(d / "velmorand.log"));
	}
	// Help wins over an extra word, as over everything else.
	const auto help = RunProgram(ProgramPath("y3dinspect"), { "-h", "read", "-m", "a.y3d", "b.y3d" }, options);
	EXPECT_EQ(help.exitCode, 0);
	EXPECT_EQ(help.err, "");
}
