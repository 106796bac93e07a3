// The game program's command line as a user meets it: the built program run with
// DISPLAY unset, its output, its exit code and its log file.

#include "fixtures/Bitmap555Builder.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using velmorand::testing::ProgramPath;
using velmorand::testing::ReadText;
using velmorand::testing::RunOptions;
using velmorand::testing::RunProgram;
using velmorand::testing::RunResult;
using velmorand::testing::TempDir;
using velmorand::testing::WriteText;
namespace fs = std::filesystem;

namespace
{
// The middle line pads its 72 characters with three spaces on each side, so it is as wide as the
// two rules of 78 signs. The tests compare this text byte for byte: the help must begin with it,
// and for several runs it must be the whole of standard output.
const std::string k_Banner = std::string(78, '=') + "\n" +
                             "   velmorand - Open game engine that plays the installed data of Halvenmoor   \n" +
                             std::string(78, '=') + "\n\n";

// GoogleTest builds a new fixture object for each test, so each test has a folder of its own. Runs
// within one test share that folder, and the program appends to its log: a test that counts lines
// after several runs must either expect the sum or remove the log between them.
class VelmorandCli : public ::testing::Test
{
protected:
	// Runs the program in the test's folder with the default options. OpenAL's traces are not sent
	// elsewhere here, so a test that compares the whole of standard error with a run that reaches
	// the sound set-up builds its own RunOptions with ALSOFT_LOGFILE set.
	RunResult Run(const std::vector<std::string>& args)
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		return RunProgram(ProgramPath("velmorand"), args, options);
	}

	// The smallest game folder the program runs on.
	fs::path MakeGame(const std::string& name)
	{
		// The name becomes a folder below the test's own, so one test can hold several games side
		// by side. The level script and the challenge are written here; the samplegame program
		// then adds the rest, and its exit code is checked so that a half-made game does not pass
		// for a failure of the program under test.
		const auto game = _dir / name;
		fs::create_directories(game / "Scripts/Quests");
		WriteText(game / "Scripts/Land1.txt", "");
		// A challenge whose start script ends at once: a damaged one is reported.
		velmorand::testing::CVVMImageBuilder challenge;
		// One END instruction is the whole code, and LandControlAll is the script that points at
		// it. With no instruction that waits, the challenge is over as soon as it starts and adds
		// no error to the log.
		challenge.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::END));
		challenge.AddScript("LandControlAll", 0);
		velmorand::testing::WriteBytes(game / "Scripts/Quests/challenge.chl", challenge.Build());
		// The packs, fixed meshes, sky and info.dat start-up requires.
		EXPECT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode, 0);
		return game;
	}

	// Data/Landscape/Land1.lnd of the game folder: one land block of height 10.
	static void WriteOneBlockLand(const fs::path& game)
	{
		// The island needs its country beside the block. The function takes any folder, not just
		// one from MakeGame: the test of a level outside the game uses it on a bare mod folder,
		// which is why the Data/Landscape folders are made here.
		velmorand::testing::IslandSpec island;
		island.blocks.push_back(velmorand::testing::MakeIslandBlock(0, 0, 10));
		island.countries.push_back(velmorand::testing::MakeIslandCountry());
		fs::create_directories(game / "Data/Landscape");
		velmorand::testing::WriteIsland(game / "Data/Landscape/Land1.lnd", island);
	}

	// Runs in the test's folder with OpenGL on SDL's offscreen driver, OpenAL's traces
	// in a file of their own.
	RunOptions OffscreenGl() const
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		// The GL driver keeps allocations to the end that it cannot free, now that the
		// scene draws through it; the GL suites leave leak detection off likewise.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		// OpenAL Soft writes its traces to standard error unless it is given a file. The tests
		// that use these options compare standard error as a whole, so one trace line there would
		// fail them.
		options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
		return options;
	}

	// The working directory of the runs. Relative names the program is given or falls back on,
	// such as velmorand.log, x.png or screenshot.png, therefore land here, where the tests look
	// for them.
	TempDir _dir;
};
} // namespace

TEST_F(VelmorandCli, Help)
{
	// A valid option beside --help must not start the game: the run ends with 0 although no game
	// path is given, which would otherwise be a failure.
	const auto result = Run({ "--help", "-b", "Noop" });
	EXPECT_EQ(result.exitCode, 0);
	// rfind with position 0 can match at the very start and nowhere else, so this reads as "begins
	// with the banner" without searching the rest of the output.
	EXPECT_EQ(result.out.rfind(k_Banner, 0), 0u) << result.out;
	EXPECT_TRUE(result.err.empty()) << result.err;
	for (const std::string option :
	     { "-h, --help", "-g, --game-path", "-W, --width", "-H, --height", "-u, --ui-scale", "-s, --start-level",
	       "-V, --vsync", "-m, --window-mode", "-b, --backend-type", "-n, --num-frames-to-simulate", "-l, --log-file",
	       "-L, --log-level", "--screenshot-frame", "--screenshot-path" })
	{
		EXPECT_NE(result.out.find(option), std::string::npos) << option;
	}
	// The listing wraps long help texts: compare with the white space collapsed.
	std::string flat;
	for (const char c : result.out)
	{
		// The cast is needed because isspace takes a value in the range of unsigned char: a byte
		// above 127 would be negative as a plain char and the call undefined.
		if (!std::isspace(static_cast<unsigned char>(c)))
		{
			// Text is copied as it is, and a run of white space becomes one space, with none at
			// the start. "Level (trace,\n      debug" turns into "Level (trace, debug", so the
			// expected sentences need not know where the listing breaks its lines or how far it
			// indents.
			flat += c;
		}
		else if (!flat.empty() && flat.back() != ' ')
		{
			flat += ' ';
		}
	}
	EXPECT_NE(flat.find("Level (trace, debug, info, warning, error, critical, off) of logging per subsystem "
	                    "(all, game, input, graphics, scripting, audio, pathfinding, ai)."),
	          std::string::npos)
	    << flat;
	EXPECT_NE(flat.find("Which backend to use for rendering: Direct3D11, Direct3D12, Gnm, Metal, Noop, Nvn, OpenGL, "
	                    "OpenGLES, Vulkan; every one but Noop draws with OpenGL here. Noop opens no window and "
	                    "runs one frame, whatever -n says. (default: Vulkan)"),
	          std::string::npos)
	    << flat;
	EXPECT_NE(flat.find("Which mode to run window: borderless, fullscreen, windowed."), std::string::npos) << flat;
	for (const std::string text :
	     { "Number of frames to simulate before quitting; 0 runs until quit. (default: 0)",
	       "--screenshot-path arg Where the screenshot of --screenshot-frame is saved, as a PNG file." })
	{
		EXPECT_NE(flat.find(text), std::string::npos) << text << "\n" << flat;
	}
	EXPECT_NE(result.out.find("Usage:\n  velmorand [OPTION...]"), std::string::npos);
	// The help is printed before a log is opened, so asking for it leaves no file behind.
	EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
}

// Each refused command line must end with 1, name the option and the value on standard error, and
// show the usage after it.
TEST_F(VelmorandCli, BadOptionsExitWithTheMessageAndHelp)
{
	// The three bytes E2 80 98 are the opening quotation mark in UTF-8, and E2 80 99 the closing
	// one. The literals are split after the opening mark because a hex escape takes in all hex
	// digits that follow: "\x98bogus" would read the b as part of the escape, and "\x980" the 0.
	// For the width, the test asks just that the refused number is named.
	const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
		{ { "--bogus" },
		  "Option \xE2\x80\x98"
		  "bogus\xE2\x80\x99 does not exist" },
		{ { "-b", "noop" },
		  "Option \xE2\x80\x98"
		  "backend-type\xE2\x80\x99 does not accept \xE2\x80\x98"
		  "noop\xE2\x80\x99 (accepted: Direct3D11, Direct3D12, Gnm, Metal, Noop, Nvn, OpenGL, OpenGLES, Vulkan)\n" },
		{ { "-m", "Fullscreen" },
		  "Option \xE2\x80\x98"
		  "window-mode\xE2\x80\x99 does not accept \xE2\x80\x98"
		  "Fullscreen\xE2\x80\x99 (accepted: borderless, fullscreen, windowed)\n" },
		{ { "-W", "70000" }, "70000" },
		{ { "-u", "0" },
		  "Option \xE2\x80\x98"
		  "ui-scale\xE2\x80\x99 does not accept \xE2\x80\x98"
		  "0\xE2\x80\x99 (accepted: a number above 0)\n" },
	};
	for (const auto& [args, message] : cases)
	{
		const auto result = Run(args);
		EXPECT_EQ(result.exitCode, 1) << message;
		EXPECT_EQ(result.err.rfind(message, 0) == 0 || result.err.find(message) != std::string::npos, true)
		    << result.err;
		EXPECT_NE(result.err.find("Usage:"), std::string::npos) << message;
		// A refused command line writes nothing on standard output, not even the banner.
		EXPECT_EQ(result.out, "") << message;
		// The command line is judged before the log is opened, so a refusal creates no log file.
		EXPECT_FALSE(fs::exists(_dir / "velmorand.log")) << message;
	}
}

// A one-value option given twice would take the last one without a word: refused by
// name. A list option takes repeats, and a switch given twice is still on.
TEST_F(VelmorandCli, AOneValueOptionGivenTwiceIsRefused)
{
	// One refused command line: the long name the message must use, how often the option occurs in
	// args, and the args themselves.
	struct Repeat
	{
		std::string name;
		int times;
		std::vector<std::string> args;
	};
	// The width row mixes -W and --width: both spellings count as one option. The height row
	// repeats the same value, which is refused as well. The screenshot-path row also gives a
	// frame, because a path without one is refused with a different message.
	const std::vector<Repeat> repeats = {
		{ "game-path", 2, { "-g", "/nope", "-g", "game" } },
		{ "width", 2, { "-W", "320", "--width", "640" } },
		{ "height", 2, { "-H", "200", "-H", "200" } },
		{ "ui-scale", 2, { "-u", "1", "-u", "2" } },
		{ "start-level", 2, { "-s", "A.txt", "-s", "B.txt" } },
		{ "window-mode", 2, { "-m", "windowed", "-m", "fullscreen" } },
		{ "backend-type", 2, { "-b", "Noop", "-b", "OpenGL" } },
		{ "num-frames-to-simulate", 3, { "-n", "1", "-n", "2", "-n", "3" } },
		{ "log-file", 2, { "-l", "a.log", "-l", "b.log" } },
		{ "screenshot-frame", 2, { "--screenshot-frame", "1", "--screenshot-frame", "2" } },
		{ "screenshot-path",
		  2,
		  { "--screenshot-frame", "1", "--screenshot-path", "a.png", "--screenshot-path", "b.png" } },
	};
	for (const auto& [name, times, args] : repeats)
	{
		SCOPED_TRACE(name);
		const auto result = Run(args);
		const auto line = "Option \xE2\x80\x98" + name + "\xE2\x80\x99 was given " + std::to_string(times) +
		                  " times, but it takes one value";
		EXPECT_EQ(result.exitCode, 1);
		// The message must be the first line and nothing else on it; the usage comes below.
		// Comparing the whole line also checks the count, as in "was given 3 times" for the three
		// -n.
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')), line) << result.err;
		EXPECT_NE(result.err.find("Usage:"), std::string::npos);
		EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
		// With log-file repeated, neither of the two named files may be created: the refusal comes
		// before one of them is chosen.
		EXPECT_FALSE(fs::exists(_dir / "a.log"));
		EXPECT_FALSE(fs::exists(_dir / "b.log"));
	}
	// The other side of the rule: -V is a switch and -L a list, so both may be repeated and the
	// game runs to its end.
	const auto game = MakeGame("game");
	const auto taken = Run({ "-b", "Noop", "-g", game.string(), "-V", "-V", "-L", "all=info", "-L", "ai=off" });
	EXPECT_EQ(taken.exitCode, 0) << taken.err;
	const auto log = ReadText(_dir / "velmorand.log");
	// The first -L, all=info, must still hold after the second one names ai alone, so no debug
	// line may be written.
	EXPECT_EQ(log.find("[debug]"), std::string::npos) << log;
	EXPECT_NE(log.find("A new run of velmorand begins"), std::string::npos) << log;
	EXPECT_EQ(Run({ "-h", "-h" }).exitCode, 0);
}

// Both runs fail for want of a game folder, once with no path and once with a wrong one, and write
// to the same log. The counts below are therefore sums over two runs, and the last checks prove
// the order of their lines.
TEST_F(VelmorandCli, MissingGamePathIsReportedAndTheLogAppendedTo)
{
	const auto first = Run({ "-b", "Noop" });
	EXPECT_EQ(first.exitCode, 1);
	const auto second = Run({ "-b", "Noop", "-g", (_dir / "not there").string() });
	EXPECT_EQ(second.exitCode, 1);
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_EQ(velmorand::testing::CountOf(log, "] [game] [error] [GameStartUp.cpp:"), 2u) << log;
	EXPECT_EQ(velmorand::testing::CountOf(log, "Failed to find the GameDir."), 2u) << log;
	EXPECT_EQ(velmorand::testing::CountOf(log, "] [game] [info] [Locator.cpp:"), 4u)
	    << log; // the two version lines per run
	// Each run's lines begin with its own first line.
	EXPECT_EQ(velmorand::testing::CountOf(log, "A new run of velmorand begins\n"), 2u) << log;
	// The line starts with the logger's own prefix, so its end is compared and not the whole of
	// it.
	const auto firstLine = log.substr(0, log.find('\n'));
	EXPECT_TRUE(firstLine.ends_with("A new run of velmorand begins")) << firstLine;
	// The search starts behind the first line, so it finds the opening line of the second run and
	// not that of the first.
	const auto secondRun = log.find("A new run of velmorand begins", firstLine.size());
	ASSERT_NE(secondRun, std::string::npos);
	// rfind looks backwards from the start of the second run and find forwards from the start of
	// the log. If they meet at the same place, exactly one failure line stands before the second
	// run; as the count above is two, the other one belongs to the second run.
	EXPECT_EQ(log.rfind("Failed to find the GameDir.", secondRun), log.find("Failed to find the GameDir."))
	    << "the second run's line comes after the first run's lines";
}

// The opening line marks where a run begins in an appended log, so it must appear even at levels
// that hide other info lines. It is missing when all loggers are off; one logger left on, here ai
// at critical, is enough to bring it back.
TEST_F(VelmorandCli, EachRunsFirstLineIsWrittenAtEveryLevelButOff)
{
	const struct
	{
		std::vector<std::string> levels;
		bool written;
	} cases[] = {
		{ { "-L", "warning" }, true },
		{ { "-L", "all=critical" }, true },
		{ { "-L", "all=off", "-L", "ai=critical" }, true },
		{ { "-L", "all=off" }, false },
	};
	for (const auto& [levels, written] : cases)
	{
		SCOPED_TRACE(levels.back());
		// Runs append to the log, so without this the opening line of the case before would be
		// counted again.
		fs::remove(_dir / "velmorand.log");
		std::vector<std::string> args { "-b", "Noop", "-g", (_dir / "not there").string() };
		args.insert(args.end(), levels.begin(), levels.end());
		EXPECT_EQ(Run(args).exitCode, 1);
		// With logging off the test accepts both an empty log and no log file at all; either one
		// gives an empty string here.
		const auto log = fs::exists(_dir / "velmorand.log") ? ReadText(_dir / "velmorand.log") : std::string();
		// The line keeps its info tag even when the level is warning or critical: it passes the
		// filter without being raised to a higher level.
		EXPECT_EQ(velmorand::testing::CountOf(log, "] [game] [info] [Game.cpp:"), written ? 1u : 0u) << log;
		EXPECT_EQ(log.starts_with("["), written) << log;
		// For an empty log find gives npos, substr then gives an empty string, and ends_with is
		// false, which is what the case with written set to false expects.
		EXPECT_EQ(log.substr(0, log.find('\n')).ends_with("A new run of velmorand begins"), written) << log;
	}
}

// Standard error is compared as a whole, so a reason that is printed twice, or with another line
// beside it, fails the test just as a missing one does.
TEST_F(VelmorandCli, StartUpFailuresPrintTheirReasonOnceOnStandardError)
{
	const auto game = MakeGame("game");
	// A whole game that lacks the challenge alone, so the run gets past the checks of the game
	// folder and fails on that file.
	const auto noChallenge = MakeGame("no challenge");
	fs::remove(noChallenge / "Scripts/Quests/challenge.chl");
	WriteText(_dir / "a file", "");
	struct Case
	{
		std::vector<std::string> args;
		std::string err;
	};
	// A relative start level is looked up below the Scripts folder. "Scripts/Land1.txt" is
	// therefore sought at Scripts/Scripts/Land1.txt and not found, although the game does have a
	// Scripts/Land1.txt.
	const Case cases[] = {
		{ {}, "Failed to find the GameDir: no game path was given, use -g to set it.\n" },
		{ { "-g", (_dir / "not there").string() },
		  "Failed to find the GameDir: " + (_dir / "not there").string() + "\n" },
		{ { "-g", (_dir / "a file").string() },
		  "Failed to find the GameDir: " + (_dir / "a file").string() + " is not a directory\n" },
		{ { "-g", game.string(), "-s", "Nope.txt" }, "Could not find script Scripts/Nope.txt\n" },
		{ { "-g", game.string(), "-s", "Scripts/Land1.txt" }, "Could not find script Scripts/Scripts/Land1.txt\n" },
		{ { "-g", noChallenge.string() },
		  "Challenge file not found at " + (noChallenge / "Scripts/Quests/challenge.chl").string() + "\n" },
	};
	RunOptions options;
	options.workingDirectory = _dir.Path();
	// OpenAL's traces go to a file of their own, as scripts/run.sh has them.
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.err);
		auto args = c.args;
		// The shared options go in front, so a case holds just what makes it fail; the first one
		// is empty and stands for a run without a game path.
		args.insert(args.begin(), { "-b", "Noop", "-n", "1" });
		const auto result = RunProgram(ProgramPath("velmorand"), args, options);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, c.err);
		EXPECT_EQ(result.out, k_Banner);
	}
}

// With no display to show it on, a start-up failure shows no message box: the toolkit
// would show it from a child process of the game, and a fork of a process whose other
// threads may hold its allocator's lock can wait for ever. Every fork is refused here,
// and said: a missing game folder and an error that escapes the game end with their
// reason alone.
TEST_F(VelmorandCli, AStartUpFailureWithNoDisplayStartsNoProcess)
{
	// Two folders, two ways to fail: the one that is not there stops the search for the game
	// folder, while the empty one is a valid directory that lacks the files start-up reads.
	fs::create_directories(_dir / "empty");
	RunOptions options;
	options.workingDirectory = _dir.Path();
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	// The preloaded library takes the place of the system's fork, so it sees a fork asked for by a
	// library as well as one asked for by the game itself.
	options.setEnv["LD_PRELOAD"] = ProgramPath("refused_fork.so").string();
	// AddressSanitizer refuses to start a program when another library is loaded ahead of its
	// runtime, which a preload does. This turns that check off; a build without the sanitizer
	// ignores the variable.
	options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
	// The X display is unset for these tests already; the Wayland one has to go too, or a message
	// box could still be shown on the developer's desktop.
	options.unsetEnv = { "WAYLAND_DISPLAY" };
	for (const auto& game : { _dir / "not there", _dir / "empty" })
	{
		SCOPED_TRACE(game.string());
		const auto result =
		    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-n", "1", "-g", game.string() }, options);
		EXPECT_EQ(result.exitCode, 1);
		// The reason must be there, whatever its wording, and the preloaded library must not have
		// reported a fork.
		EXPECT_NE(result.err, "");
		EXPECT_EQ(result.err.find("a fork was asked for"), std::string::npos) << result.err;
	}
}

// Each case damages one file of a whole game, runs it, checks the reason, and puts the files back.
// The exact text matters because it tells the user which file to replace and why.
TEST_F(VelmorandCli, DamagedStartUpDataIsNamedWithItsReason)
{
	const auto game = MakeGame("game");
	// The whole bytes of the three files the cases touch, read before the first damage so that
	// they can be restored after each one.
	const auto info = velmorand::testing::ReadBytes(game / "Scripts/info.dat");
	const auto chest = velmorand::testing::ReadBytes(game / "Data/Misc/coffre.anm");
	const auto river = velmorand::testing::ReadBytes(game / "Data/river2.y3d");
	std::vector<uint8_t> noise(4096);
	// A fixed seed gives the same bytes on each run. The state wraps at 32 bits and its top byte
	// is taken, as the low bits of such a generator repeat after a short while. From 12345 the
	// first state is 87628868, whose top byte is 5.
	uint32_t seed = 12345;
	for (auto& byte : noise)
	{
		seed = seed * 1664525u + 1013904223u;
		byte = static_cast<uint8_t>(seed >> 24);
	}
	// The damage is held as a function because it must be done just before its own run; the
	// lambdas refer to the local byte vectors, which outlive the loop.
	struct Case
	{
		std::string err;
		std::function<void()> damage;
	};
	const auto infoPath = (game / "Scripts/info.dat").string();
	RunOptions options;
	options.workingDirectory = _dir.Path();
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	const Case cases[] = {
		{ "Failed to load game info data: " + infoPath + ": File not evenly split into whole blocks.",
		  [&] {
		      // Dropping the last 1000 bytes leaves a size that no longer divides into blocks. The
		      // 4096 bytes of noise in the next case do divide evenly, so that file gets past the
		      // size check and is refused for its header.
		      velmorand::testing::WriteBytes(game / "Scripts/info.dat", { info.begin(), info.end() - 1000 });
		  } },
		{ "Failed to load game info data: " + infoPath + ": Unrecognized Pack header.",
		  [&] { velmorand::testing::WriteBytes(game / "Scripts/info.dat", noise); } },
		{ "Failed to load game info data: " + infoPath + ": not found",
		  [&] { fs::remove(game / "Scripts/info.dat"); } },
		{ "Unable to load mesh " + (game / "Data/river2.y3d").string() + ": File too small to be a valid Y3D file.",
		  [&] {
		      velmorand::testing::WriteBytes(game / "Data/river2.y3d", { 1, 2, 3 });
		  } },
		{ "Unable to load animation " + (game / "Data/Misc/coffre.anm").string() +
		      ": File too small to be a valid ANM file.",
		  [&] {
		      velmorand::testing::WriteBytes(game / "Data/Misc/coffre.anm", { 1, 2, 3 });
		  } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.err);
		c.damage();
		const auto result =
		    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-n", "1", "-g", game.string() }, options);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, c.err + "\n");
		// All three files are written back whichever one was hit, so the damage of one case does
		// not reach the next; this also brings back info.dat after the case that removes it.
		velmorand::testing::WriteBytes(game / "Scripts/info.dat", info);
		velmorand::testing::WriteBytes(game / "Data/Misc/coffre.anm", chest);
		velmorand::testing::WriteBytes(game / "Data/river2.y3d", river);
	}
	// Proves that the restoring worked and that the failures above came from the damage and not
	// from the game the test made.
	EXPECT_EQ(Run({ "-b", "Noop", "-n", "1", "-g", game.string() }).exitCode, 0) << "the game is whole again";
}

// Missing sound is not a reason to stop: the run ends with 0, tells the user once on standard
// error, and keeps the technical line in the log.
TEST_F(VelmorandCli, WithoutASoundDeviceTheRunSaysOnceThatSoundIsOff)
{
	const auto game = MakeGame("game");
	RunOptions options;
	options.workingDirectory = _dir.Path();
	// OpenAL Soft tries the drivers named here and no others. As none has this name, opening a
	// device fails on a machine with a sound card too.
	options.setEnv["ALSOFT_DRIVERS"] = "nonexistent";
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-n", "3", "-g", game.string() }, options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	// One line, naming the device that did not open (OpenAL's error code after the
	// failed open is left from an earlier call).
	EXPECT_EQ(result.err,
	          "Sound is off: no audio device could be opened (OpenAL could not open its default device \"OpenAL "
	          "Soft\")\n");
	// The log keeps its line.
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_NE(log.find("] [audio] [error] [Locator.cpp:"), std::string::npos) << log;
	// The check stops before the error code that follows, because that code does not belong to
	// this failure and may vary.
	EXPECT_NE(log.find("Falling back to no-op audio: Error creating audio device "), std::string::npos) << log;
}

// The run goes on without its challenge, and says once on standard error what the
// log says: the file and the reader's reason.
TEST_F(VelmorandCli, ADamagedChallengeIsNamedWithItsReasonAndTheRunGoesOn)
{
	const auto game = MakeGame("game");
	// The file is overwritten in each case below; the rest of the game stays whole, so the
	// challenge is the one thing that can go wrong.
	const auto path = game / "Scripts/Quests/challenge.chl";
	velmorand::testing::CVVMImageBuilder image;
	image.globals = { "Count", "Flag" };
	// Four LINE instructions and the END after them make five, the count that the message for the
	// cut image names.
	for (int i = 0; i < 4; ++i)
	{
		image.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::LINE));
	}
	image.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::END));
	image.AddScript("LandControlAll", 0, {}, 0, 1, "land.txt");
	image.AddString("hello");
	const auto whole = image.Build();
	std::vector<uint8_t> noise(600);
	// The expected message quotes the first four noise bytes, so seed and constants are tied to
	// it. From 4242 the first state is 3779851977, whose top byte is 225, or e1, and the second
	// state is 188715412, whose top byte is 11, or 0b.
	uint32_t seed = 4242;
	for (auto& byte : noise)
	{
		seed = seed * 1664525u + 1013904223u;
		byte = static_cast<uint8_t>(seed >> 24);
	}
	// The saved state is added to a copy. The bytes of the plain image were built above and stay
	// as they are.
	auto saved = image;
	saved.State();
	RunOptions options;
	options.workingDirectory = _dir.Path();
	// The null driver of OpenAL Soft opens a device that plays nothing. A device that failed to
	// open would add its own line to standard error, which must hold the challenge's line alone.
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	struct Case
	{
		std::vector<uint8_t> bytes;
		std::string reason;
	};
	// The first case cuts the image in half, so that the code section announces more than is left.
	// The byte offset and the remaining size in its message come from the names, instructions and
	// strings put in above: a change there can move both numbers.
	const Case cases[] = {
		{ { whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2) },
		  "not a valid CVVM image: the count 5 at byte 23, in the code, needs more than the 69 bytes that remain" },
		{ noise, "not a valid CVVM image: it begins with the bytes e1 0b 5a b0, not \"CVVM\"" },
		{ {}, "not a valid CVVM image: it is 0 bytes, shorter than its 8-byte header" },
		{ saved.Build(), "it holds the saved state of a running machine" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.reason);
		velmorand::testing::WriteBytes(path, c.bytes);
		// The log would otherwise keep the lines of the cases before; removed here, it must hold
		// exactly one line for this case.
		fs::remove(_dir / "velmorand.log");
		const auto result =
		    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-n", "2", "-g", game.string() }, options);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		const auto line = "Challenge file at " + path.string() + " could not be loaded: " + c.reason;
		EXPECT_EQ(result.err, line + "\n");
		const auto log = ReadText(_dir / "velmorand.log");
		EXPECT_NE(log.find("] [game] [error] [GameLevelLoad.cpp:"), std::string::npos) << log;
		EXPECT_EQ(velmorand::testing::CountOf(log, "] " + line + "\n"), 1u) << log;
	}
}

// The runs give no game path and so fail on purpose: the error of the missing folder is the line
// by which the test sees what the log lets through and where it goes.
TEST_F(VelmorandCli, LogLevelsAndDestination)
{
	// Warnings and above only: the version lines go, the error stays.
	EXPECT_EQ(Run({ "-b", "Noop", "-L", "all=warning", "-l", "quiet.log" }).exitCode, 1);
	const auto quiet = ReadText(_dir / "quiet.log");
	EXPECT_EQ(quiet.find("EnTT version"), std::string::npos);
	EXPECT_NE(quiet.find("Failed to find the GameDir."), std::string::npos);

	// "off" switches it off; an unknown word is refused before any log is opened.
	EXPECT_EQ(Run({ "-b", "Noop", "-L", "off", "-l", "off.log" }).exitCode, 1);
	// With the level off the file is still opened, and stays empty. That differs from the refused
	// word below, which leaves no file at all.
	EXPECT_EQ(ReadText(_dir / "off.log"), "");
	EXPECT_EQ(Run({ "-b", "Noop", "-L", "loud", "-l", "loud.log" }).exitCode, 1);
	EXPECT_FALSE(fs::exists(_dir / "loud.log"));

	const auto terminal = Run({ "-b", "Noop", "-l", "stdout" });
	EXPECT_EQ(terminal.exitCode, 1);
	EXPECT_NE(terminal.out.find("Failed to find the GameDir."), std::string::npos);
	// The runs before this one named their own files, so a velmorand.log here could come only from
	// a log sent to standard output and to the default file as well.
	EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
	EXPECT_FALSE(fs::exists(_dir / "stdout"));

	// The name logcat has no special meaning here, unlike stdout: it is taken as a file name in
	// the working directory.
	EXPECT_EQ(Run({ "-b", "Noop", "-l", "logcat" }).exitCode, 1);
	EXPECT_NE(ReadText(_dir / "logcat").find("Failed to find the GameDir."), std::string::npos);
}

// The plain good run: a game folder with spaces in its name, no window, exit code 0 and no error
// in the log. The second half takes the challenge away, which turns the same run into a failure.
TEST_F(VelmorandCli, NoopRunsToCompletion)
{
	const auto game = MakeGame("game folder with spaces");
	// A challenge whose start script ends at once, so the run logs no error.
	velmorand::testing::CVVMImageBuilder image;
	image.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::END));
	image.AddScript("LandControlAll", 0);
	velmorand::testing::WriteBytes(game / "Scripts/Quests/challenge.chl", image.Build());
	const auto result = Run({ "-b", "Noop", "-n", "5", "-g", game.string() });
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(_dir / "velmorand.log");
	// The text is searched for in the lines of all loggers, so an error from sound, graphics or
	// scripting fails the test just as one from the game does.
	EXPECT_EQ(log.find("[error]"), std::string::npos) << log;

	fs::remove(game / "Scripts/Quests/challenge.chl");
	EXPECT_EQ(Run({ "-b", "Noop", "-g", game.string() }).exitCode, 1);
	EXPECT_NE(ReadText(_dir / "velmorand.log")
	              .find("Challenge file not found at " + (game / "Scripts/Quests/challenge.chl").string()),
	          std::string::npos);
}

// Three runs on one game: a level with land, the same level with a line that cannot be read, and
// an empty level. The log is appended to throughout, so the order of the runs and of the checks
// matters.
TEST_F(VelmorandCli, ALevelBuildsItsIslandAndABrokenLineEndsTheProgram)
{
	const auto game = MakeGame("game");
	WriteOneBlockLand(game);
	// Five commands on five lines, so the line added for the second run is the sixth, the number
	// its message must give. The path is written with backslashes as level files have it, and is
	// found below the game folder.
	const std::string level = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n"
	                          "CREATE_TOWN(1, \"80,80\", \"PLAYER_ONE\", 0, \"NORSE\")\n"
	                          "CREATE_FOOTPATH(1)\nCREATE_FOOTPATH_NODE(1, \"10,10\")\n"
	                          "START_CAMERA_POS(\"80,80\")\n";
	WriteText(game / "Scripts/Land1.txt", level);
	const auto result = Run({ "-b", "Noop", "-n", "3", "-g", game.string() });
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_EQ(log.find("loads no landscape"), std::string::npos) << log;
	// The footpath file is sought beside the landscapes under the level's name in lower case with
	// the ending .fot: Land1.txt asks for land1.fot. Its absence is worth a log line but does not
	// fail the run.
	EXPECT_NE(log.find("Land1.txt does not come with a footpath file. Expected " +
	                   (game / "Data/Landscape/land1.fot").string()),
	          std::string::npos)
	    << log;

	// The line has the same form as the town that was accepted and differs in the tribe, which is
	// not known. A level line that cannot be carried out ends the program with 1.
	WriteText(game / "Scripts/Land1.txt", level + "CREATE_TOWN(2, \"90,90\", \"PLAYER_ONE\", 0, \"ATLANTEAN\")\n");
	const auto broken = Run({ "-b", "Noop", "-n", "3", "-g", game.string() });
	EXPECT_EQ(broken.exitCode, 1);
	EXPECT_EQ(velmorand::testing::CountOf(broken.err,
	                                      "Scripts/Land1.txt:6: CREATE_TOWN: Could not recognize village tribe\n"),
	          1u)
	    << broken.err;

	// The empty level of the sample game still runs, with its warnings; its footpath
	// file has no ground to stand on and is passed over.
	WriteText(game / "Scripts/Land1.txt", "");
	// The file lies exactly where the first run missed it, so the third run finds it and has to
	// pass it over for lack of a landscape.
	velmorand::testing::WriteBytes(game / "Data/Landscape/land1.fot", velmorand::testing::BuildFootpathExample());
	const auto empty = Run({ "-b", "Noop", "-n", "3", "-g", game.string() });
	EXPECT_EQ(empty.exitCode, 0) << empty.err;
	const auto emptyLog = ReadText(_dir / "velmorand.log");
	EXPECT_NE(emptyLog.find("[game] [warning]"), std::string::npos);
	EXPECT_NE(emptyLog.find("Land1.txt loads no landscape, so its footpath file " +
	                        (game / "Data/Landscape/land1.fot").string() + " is skipped"),
	          std::string::npos)
	    << emptyLog;
	// The line break is part of the search: the line about the skipped footpath file also contains
	// "loads no landscape", but goes on with a comma, and would match without it.
	EXPECT_NE(emptyLog.find("Land1.txt loads no landscape\n"), std::string::npos) << emptyLog;
}

// A level kept outside the game is searched for after the game directory, in the
// folder that holds its Scripts folder: what was refused, read or missed is said
// with each folder and each place named.
TEST_F(VelmorandCli, ALevelOutsideTheGameNamesEachFolderItSearched)
{
	// The game itself has no landscape file, so a land that loads must come from the mod folder,
	// the second place searched.
	const auto game = MakeGame("game");
	const auto mod = _dir / "mod";
	fs::create_directories(mod / "Scripts");
	WriteOneBlockLand(mod);
	// A good land file outside both folders. It exists and could be read, so the refusal of
	// "..\beside.lnd" is due to the path that leaves the folders and not to a missing file.
	fs::copy_file(mod / "Data/Landscape/Land1.lnd", _dir / "beside.lnd");
	// Three bytes are too few for a landscape, so the file is found and then refused by its
	// reader.
	WriteText(mod / "Data/Landscape/Bad.lnd", "LND");
	WriteText(mod / "Scripts/Climbs.txt", "LOAD_LANDSCAPE(\"..\\beside.lnd\")\n");
	WriteText(mod / "Scripts/Bad.txt", "\n\nLOAD_LANDSCAPE(\".\\Data\\Landscape\\Bad.lnd\")\n");
	WriteText(mod / "Scripts/My.txt", "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n");
	// The start level is given with its full path. A bare name would be looked up in the game's
	// own Scripts folder.
	const auto run = [&](const std::string& level) {
		return Run({ "-b", "Noop", "-n", "3", "-g", game.string(), "-s", (mod / "Scripts" / level).string() });
	};

	const std::pair<std::string, std::string> refused[] = {
		{ "Climbs.txt", ":1: LOAD_LANDSCAPE: the path ..\\beside.lnd leaves the game directory " + game.string() +
		                    " and the start level's folder " + mod.string() },
		{ "Bad.txt", ":3: LOAD_LANDSCAPE: " + (mod / "Data/Landscape/Bad.lnd").string() +
		                 ": File too small to be a valid LND file." },
	};
	for (const auto& [level, message] : refused)
	{
		SCOPED_TRACE(level);
		const auto result = run(level);
		EXPECT_EQ(result.exitCode, 1);
		// For a level outside the game the message begins with the full path, where a level of the
		// game is named as Scripts/Land1.txt.
		const auto expected = (mod / "Scripts" / level).string() + message;
		EXPECT_EQ(velmorand::testing::CountOf(result.err, expected + "\n"), 1u) << result.err;
		EXPECT_NE(ReadText(_dir / "velmorand.log").find("[game] [error] [GameLevelLoad.cpp:"), std::string::npos);
		EXPECT_NE(ReadText(_dir / "velmorand.log").find(expected + "\n"), std::string::npos);
	}

	// A footpath file missing from both folders: both places are named.
	const auto result = run("My.txt");
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_NE(log.find("] [game] [warning] [GameLevelLoad.cpp:"), std::string::npos) << log;
	// The places are named in the order of the search: the game's folder first, then the mod's.
	EXPECT_NE(log.find("The map at " + (mod / "Scripts/My.txt").string() +
	                   " does not come with a footpath file. Expected " + (game / "Data/Landscape/my.fot").string() +
	                   " or " + (mod / "Data/Landscape/my.fot").string() + "\n"),
	          std::string::npos)
	    << log;
}

TEST_F(VelmorandCli, FatalErrorsReachStandardError)
{
	// A log file that cannot be opened raises the logging library's error.
	fs::create_directories(_dir / "a folder");
	// A folder exists under this name, so opening it as a file for writing fails. The text comes
	// from the library and the system, so the test asks for some message and not for its words.
	const auto result = Run({ "-b", "Noop", "-l", (_dir / "a folder").string() });
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_FALSE(result.err.empty());
}

// A screenshot that was asked for and not written must show in the exit code, because a script
// that calls the program has nothing else to go by. Each case ends with 1 and one line that says
// why.
TEST_F(VelmorandCli, AScreenshotThatIsNotWrittenFailsTheRun)
{
	const auto game = MakeGame("game");
	const auto options = OffscreenGl();
	struct Case
	{
		std::vector<std::string> args;
		std::string err;
	};
	// A name that passes at start-up and leads into a folder that is not there.
	fs::create_symlink("NODIR/y.png", _dir / "x.png");
	// Frames are numbered from 0, so a run of 10 frames ends with frame 9. Asking for frame 10
	// tests that border, and also the default name screenshot.png, since no path is given there.
	const Case cases[] = {
		{ { "--screenshot-frame", "3", "--screenshot-path", "x.png" },
		  "Failed to save Screenshot (320x200) at x.png: No such file or directory" },
		{ { "--screenshot-frame", "30", "--screenshot-path", "x.png" },
		  "Screenshot of frame 30 not taken: the run ended after 10 frames; nothing was written at x.png" },
		{ { "--screenshot-frame", "10" },
		  "Screenshot of frame 10 not taken: the run ended after 10 frames; nothing was written at screenshot.png" },
		{ { "-b", "Noop", "--screenshot-frame", "0", "--screenshot-path", "x.png" },
		  "Screenshot of frame 0 not taken: the Noop renderer draws nothing; nothing was written at x.png" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.err);
		auto args = c.args;
		// The Noop case brings its own -b behind these shared options; the others leave the
		// backend at its default and draw on the offscreen driver.
		args.insert(args.begin(), { "-n", "10", "-W", "320", "-H", "200", "-g", game.string() });
		const auto result = RunProgram(ProgramPath("velmorand"), args, options);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, c.err + "\n");
		EXPECT_EQ(result.out, k_Banner);
		// exists follows symbolic links, so x.png counts as missing although the link itself is
		// there: it would count as present if the picture had been written through it.
		EXPECT_FALSE(fs::exists(_dir / "x.png"));
		EXPECT_FALSE(fs::exists(_dir / "screenshot.png"));
	}
	// The log keeps its own line of the failed save.
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_NE(log.find("] [graphics] [error] [BgfxCallback.cpp:"), std::string::npos) << log;
	EXPECT_NE(log.find("Failed to save Screenshot (320x200) at x.png: No such file or directory\n"), std::string::npos)
	    << log;
}

// The one test here that looks at the picture itself: it runs five frames, takes the fourth one
// drawn, frame 3, and compares its pixels with the clear colour.
TEST_F(VelmorandCli, DefaultRendererOpensAWindowAndTakesTheScreenshot)
{
	// The default renderer type is served by OpenGL, here on the offscreen driver.
	const auto game = MakeGame("game");
	const auto options = OffscreenGl();
	// The folder has to exist before the run, as a screenshot path into a missing folder is
	// refused with the command line. The space in the name checks that the path arrives in one
	// piece.
	const auto shot = _dir / "shots" / "frame 3.png";
	fs::create_directories(shot.parent_path());
	const auto result = RunProgram(ProgramPath("velmorand"),
	                               { "-n", "5", "-W", "320", "-H", "200", "-g", game.string(), "--screenshot-frame",
	                                 "3", "--screenshot-path", shot.string() },
	                               options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	EXPECT_EQ(result.err, "") << "the offscreen driver was asked for";
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_NE(log.find("renderer Vulkan is not supported, falling back to OpenGL"), std::string::npos) << log;
	EXPECT_NE(log.find("Screenshot (320x200) saved at " + shot.string()), std::string::npos) << log;

	// The sample game has no landscape and a one-unit sky: the main view's clear
	// colour fills the frame around the few pixels the scene draws.
	int width = 0;
	int height = 0;
	int channels = 0;
	// The last argument asks for three bytes a pixel whatever the file holds; channels receives
	// the file's own number, which is not used. The buffer belongs to the caller and is freed at
	// the end.
	stbi_uc* pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
	ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 200);
	// Packs the pixel at x, y into one number as red, green, blue. Rows follow each other from the
	// top without gaps: pixel 319, 199 starts at (199 * 320 + 319) * 3 = 191997, the last three of
	// the 192000 bytes.
	const auto at = [&](int x, int y)
	{
		const stbi_uc* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
		return uint32_t { p[0] } << 16 | uint32_t { p[1] } << 8 | p[2];
	};
	// The four corners and a point near the top edge, all away from the middle, must show the
	// clear colour: red 39, green 70, blue 89.
	for (const auto& [x, y] : { std::pair { 0, 0 }, { 319, 0 }, { 0, 199 }, { 319, 199 }, { 160, 20 } })
	{
		EXPECT_EQ(at(x, y), 0x274659u) << x << ", " << y;
	}
	int clear = 0;
	for (int y = 0; y < height; ++y)
	{
		for (int x = 0; x < width; ++x)
		{
			clear += at(x, y) == 0x274659u ? 1 : 0;
		}
	}
	// The frame has 64000 pixels and 99 percent of them is 63360, so between 1 and 639 pixels may
	// differ from the clear colour. An empty frame fails the upper bound, and one that is covered
	// by the scene fails the lower.
	EXPECT_GT(clear, width * height * 99 / 100);
	EXPECT_LT(clear, width * height) << "nothing of the scene was drawn";
	stbi_image_free(pixels);
}

// No case gives a game path, so an option that was wrongly accepted would show as a failure to
// find the game folder instead of the expected message.
TEST_F(VelmorandCli, MistypedLogLevelsAndScreenshotOptionsAreRefused)
{
	fs::create_directories(_dir / "shots");
	const std::string levels = " (accepted: trace, debug, info, warning, error, critical, off)";
	// The quotation marks are joined to the text at run time, so the names need no splitting after
	// the hex escapes as in the literals of the earlier tests.
	const auto option = [](const std::string& name) { return "Option \xE2\x80\x98" + name + "\xE2\x80\x99"; };
	const auto quoted = [](const std::string& text) { return "\xE2\x80\x98" + text + "\xE2\x80\x99"; };
	const std::string shots = (_dir / "shots").string();
	// An ordinary file that one case uses as if it were a folder, to tell "does not exist" from
	// "is not a directory".
	WriteText(_dir / "level.txt", "");
	const std::string png = ": a screenshot is saved as a PNG file, whose name ends in .png";
	// The cases part ways by what is wrong: an unknown or empty level, a path without a frame, a
	// path that names a folder or no file, a folder that cannot hold the file, and a wrong ending.
	// It is the end of the name that counts, so shot.png.bak is refused although it contains .png.
	const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
		{ { "-L", "foo" }, option("log-level") + " does not accept " + quoted("foo") + levels },
		{ { "-L", "all=loud" }, option("log-level") + " does not accept " + quoted("all=loud") + levels },
		{ { "-L", "ai=" }, option("log-level") + " does not accept " + quoted("ai=") + levels },
		{ { "--screenshot-path", "x.png" },
		  option("screenshot-path") + " has nothing to save without " + quoted("screenshot-frame") },
		{ { "--screenshot-frame", "1", "--screenshot-path", shots },
		  option("screenshot-path") + " does not accept " + quoted(shots) + ": " + shots + " is a directory" },
		{ { "--screenshot-frame", "1", "--screenshot-path", "shots/" },
		  option("screenshot-path") + " does not accept " + quoted("shots/") + ": it has no file name" },
		{ { "--screenshot-frame", "1", "--screenshot-path", "" },
		  option("screenshot-path") + " does not accept " + quoted("") + ": it has no file name" },
		// Found before the run, not after it at the screenshot's frame.
		{ { "--screenshot-frame", "1", "--screenshot-path", "nodir/shot.png" },
		  option("screenshot-path") + " does not accept " + quoted("nodir/shot.png") +
		      ": its folder nodir does not exist" },
		{ { "--screenshot-frame", "1", "--screenshot-path", "level.txt/shot.png" },
		  option("screenshot-path") + " does not accept " + quoted("level.txt/shot.png") +
		      ": its folder level.txt is not a directory" },
		{ { "--screenshot-frame", "1", "--screenshot-path", "shot.jpg" },
		  option("screenshot-path") + " does not accept " + quoted("shot.jpg") + png },
		{ { "--screenshot-frame", "1", "--screenshot-path", "shot" },
		  option("screenshot-path") + " does not accept " + quoted("shot") + png },
		{ { "--screenshot-frame", "1", "--screenshot-path", "shots/shot.png.bak" },
		  option("screenshot-path") + " does not accept " + quoted("shots/shot.png.bak") + png },
	};
	for (const auto& [args, message] : cases)
	{
		SCOPED_TRACE(message);
		auto words = args;
		words.insert(words.begin(), { "-b", "Noop", "-n", "1" });
		const auto result = Run(words);
		EXPECT_EQ(result.exitCode, 1);
		// The message must come first and the help right below it, starting with the program's
		// description: rfind at position 0 checks both at once.
		EXPECT_EQ(result.err.rfind(message + "\n" + "Open game engine", 0), 0u) << result.err;
		EXPECT_NE(result.err.find("Usage:"), std::string::npos);
		EXPECT_EQ(result.out, "");
		EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
	}
	// The library's short forms stay accepted.
	EXPECT_EQ(Run({ "-b", "Noop", "-L", "warn", "-L", "ai=err" }).err.find("does not accept"), std::string::npos);
}

// A level for a logger that does not exist is a warning and not a refusal, unlike a level word
// that does not exist: the run goes on and ends with 0.
TEST_F(VelmorandCli, ALogLevelForAnUnknownLoggerIsTakenWithAWarning)
{
	const auto game = MakeGame("game");
	RunOptions options;
	options.workingDirectory = _dir.Path();
	options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
	const auto result = RunProgram(
	    ProgramPath("velmorand"),
	    { "-b", "Noop", "-n", "1", "-g", game.string(), "-L", "physics=trace", "-L", "physics=off", "-L", "info" },
	    options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	// The logger physics is given twice and reported once, with the first text it came in,
	// physics=trace. Comparing the whole of standard error shows that the second one adds no line.
	EXPECT_EQ(result.err,
	          "Option \xE2\x80\x98log-level\xE2\x80\x99: no logger is named \xE2\x80\x98physics\xE2\x80\x99, "
	          "so \xE2\x80\x98physics=trace\xE2\x80\x99 changes nothing (loggers: game, input, graphics, "
	          "scripting, audio, pathfinding, ai)\n");
	// The levels that name a logger, or all of them, still hold.
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_NE(log.find("] [game] [info] ["), std::string::npos) << log;
	// The bare "info" at the end applies to all loggers, so debug lines stay out.
	EXPECT_EQ(log.find("] [debug] ["), std::string::npos) << log;
}

// Nobody asked for the offscreen driver here, so the user must be told why no window appears. The
// run still draws and still saves its picture.
TEST_F(VelmorandCli, AWindowWithoutADisplayIsSaidToBeUnseenAndAPngMayBeWrittenInCapitals)
{
	const auto game = MakeGame("game");
	auto options = OffscreenGl();
	// Taking the variable out of the list keeps the test from setting it; unsetting it as well
	// covers one inherited from the shell that runs the tests.
	options.setEnv.erase("SDL_VIDEODRIVER");
	options.unsetEnv = { "SDL_VIDEODRIVER", "WAYLAND_DISPLAY" };
	// Where a session keeps its sockets; without it the Wayland library says so on its own.
	options.setEnv["XDG_RUNTIME_DIR"] = _dir.Path().string();
	const auto result = RunProgram(ProgramPath("velmorand"),
	                               { "-n", "3", "-W", "320", "-H", "200", "-g", game.string(), "--screenshot-frame",
	                                 "1", "--screenshot-path", "Shot.PNG" },
	                               options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	EXPECT_EQ(result.err, "No display could be opened: SDL took its offscreen video driver, so the window is not "
	                      "shown (SDL_VIDEODRIVER=offscreen asks for that)\n");
	// The first four bytes of the PNG signature. The file is looked up in the same capitals that
	// were given, so the program must not change the name.
	EXPECT_EQ(ReadText(_dir / "Shot.PNG").substr(0, 4), "\x89PNG");
	EXPECT_NE(ReadText(_dir / "velmorand.log").find("Screenshot (320x200) saved at Shot.PNG"), std::string::npos);
}

// A level of 200,000 lines loads for seconds: SIGTERM or SIGINT stops it between two
// lines and the program ends within a second, as on any quit.
TEST_F(VelmorandCli, AQuitDuringALongLevelLoadEndsTheRunWithinASecond)
{
	// The game runs without -n. The signal is sent when the log shows that the load has begun, so
	// the test does not depend on how fast the machine starts the program.
	const auto game = MakeGame("game");
	WriteOneBlockLand(game);
	// The second line's warning is written at once: the load is under way.
	std::string level = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\nVERSION(2.0) now\n";
	// With the two lines above these make 200002 lines, enough that the load is still running when
	// the signal arrives.
	for (int i = 0; i < 200000; ++i)
	{
		level += "CREATE_TREE(0, \"80,80\", 1, 0, 1000)\n";
	}
	WriteText(game / "Scripts/Land1.txt", level);
	for (const auto& [signal, name] : { std::pair { SIGTERM, "SIGTERM" }, std::pair { SIGINT, "SIGINT" } })
	{
		SCOPED_TRACE(name);
		// The warning from the run before would otherwise meet the condition below at once, and
		// the signal would go out before this load had begun.
		fs::remove(_dir / "velmorand.log");
		RunOptions options;
		options.workingDirectory = _dir.Path();
		options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
		options.timeoutMs = 120000; // the kill timer
		// The sanitizer's leak scan at exit takes hundreds of milliseconds of its own.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		options.signal = signal;
		// The log may not exist yet when this is asked, so that is checked before reading. The
		// text searched for belongs to the warning about the words after VERSION on the level's
		// second line.
		options.signalWhen = [this]
		{
			return fs::exists(_dir / "velmorand.log") &&
			       ReadText(_dir / "velmorand.log").find("after the closing parenthesis of VERSION is not run") !=
			           std::string::npos;
		};
		const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", game.string() }, options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(result.err, "");
		// The time is there only if the signal was sent and the program ended after it. ASSERT
		// stops the test here, as the next line reads the value.
		ASSERT_TRUE(result.endAfterSignal.has_value());
		EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		const auto log = ReadText(_dir / "velmorand.log");
		const std::string stopped = "The load of Scripts/Land1.txt stopped before line ";
		const auto at = log.find(stopped);
		ASSERT_NE(at, std::string::npos) << log;
		// stoul reads the digits and stops at the first character that is not one, so the rest of
		// the log behind the number does no harm.
		const auto line = std::stoul(log.substr(at + stopped.size()));
		EXPECT_GT(line, 2u);
		EXPECT_LT(line, 200002u);
		EXPECT_NE(log.find(std::string("Quitting on ") + name + "\n"), std::string::npos) << log;
	}
}

// A sky whose primitives name a skin it lacks asks for the missing texture twice a
// primitive in every frame: the frame loop writes the line once and says at the run's
// end how many more times it came. The log keeps one line of it however many frames
// are drawn.
TEST_F(VelmorandCli, ALineTheFrameLoopRepeatsIsWrittenOnceAndCountedAtTheEnd)
{
	// The sky is swapped for one built to repeat the same error, since the sample game's own sky
	// would not fill a log.
	const auto game = MakeGame("game");
	constexpr uint32_t kPrimitives = 300;
	constexpr uint32_t kFrames = 40;
	velmorand::testing::Y3DSpec sky;
	velmorand::testing::Y3DSubmeshSpec submesh;
	submesh.flags = 0x20000000; // the first level of detail, drawn by default
	for (uint32_t i = 0; i < kPrimitives; ++i)
	{
		velmorand::testing::Y3DPrimitiveSpec primitive;
		// The sky below is given no skins, so this number, like any other, names one that it
		// lacks.
		primitive.skinId = 0x7777;
		primitive.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
		primitive.indices = { 0, 1, 2 };
		submesh.primitives.push_back(primitive);
	}
	sky.submeshes = { submesh };
	// Written over the sky that MakeGame put there, so the game loads it as its usual sky.
	velmorand::testing::WriteBytes(game / "Data/WeatherSystem/sky.y3d", velmorand::testing::BuildY3D(sky).bytes);
	const auto result =
	    RunProgram(ProgramPath("velmorand"),
	               { "-n", std::to_string(kFrames), "-W", "64", "-H", "48", "-g", game.string() }, OffscreenGl());
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(_dir / "velmorand.log");
	EXPECT_EQ(velmorand::testing::CountOf(log, "] [graphics] [error] [RendererMeshDraw.cpp:"), 1u)
	    << log.substr(0, 4000);
	// The summary line is told from the repeated one by the source file in its prefix.
	const std::string count = "] [graphics] [error] [RunLines.cpp:";
	const auto at = log.find(count);
	ASSERT_NE(at, std::string::npos) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
	const auto line = log.substr(at, log.find('\n', at) - at);
	const auto words = line.find("The run: ");
	ASSERT_NE(words, std::string::npos) << line;
	// The 9 is the length of "The run: ", behind which the number stands. Two lines for each of
	// 300 primitives over 40 frames make 24000, or 23999 without the one that was written. The
	// bound below asks for a little less, 40 * 599 - 1 = 23959.
	const auto more = std::stoull(line.substr(words + 9));
	// Every frame draws the sky at least once.
	EXPECT_GE(more, uint64_t { kFrames } * (2 * kPrimitives - 1) - 1) << line;
	EXPECT_TRUE(line.ends_with(" more lines \"Could not find the texture\" were left out of the log")) << line;
	// The line and its count, whatever the frames drew.
	EXPECT_EQ(velmorand::testing::CountOf(log, "Could not find the texture"), 2u);
}
