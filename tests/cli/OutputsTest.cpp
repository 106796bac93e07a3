// The game program's own outputs as a user meets them, through the built program: the
// log and the screenshot never land on the game's files, on each other or on a FIFO;
// a screenshot is whole or the earlier one stays, under a kill and a file-size limit;
// a log that cannot be written fails the run and says so once.

#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using velmorand::testing::Names;
using velmorand::testing::ProgramPath;
using velmorand::testing::ReadBytes;
using velmorand::testing::ReadText;
using velmorand::testing::RunOptions;
using velmorand::testing::RunProgram;
using velmorand::testing::RunResult;
using velmorand::testing::TempDir;
using velmorand::testing::WriteText;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace
{
std::string Quoted(const std::string& text)
{
	return "\xE2\x80\x98" + text + "\xE2\x80\x99";
}

std::string Refusal(const std::string& option, const std::string& value, const std::string& reason)
{
	return "Option " + Quoted(option) + " does not accept " + Quoted(value) + ": " + reason;
}

// Every file below a folder with its bytes, to see that nothing changed.
std::map<fs::path, std::vector<uint8_t>> Contents(const fs::path& folder)
{
	std::map<fs::path, std::vector<uint8_t>> contents;
	for (const auto& entry : fs::recursive_directory_iterator(folder))
	{
		if (entry.is_regular_file())
		{
			contents[fs::relative(entry.path(), folder)] = ReadBytes(entry.path());
		}
	}
	return contents;
}

// The files that differ between two readings of a folder: changed, made or removed.
std::vector<fs::path> Changed(const std::map<fs::path, std::vector<uint8_t>>& before,
                              const std::map<fs::path, std::vector<uint8_t>>& after)
{
	std::vector<fs::path> changed;
	for (const auto& [path, bytes] : after)
	{
		const auto earlier = before.find(path);
		if (earlier == before.end() || earlier->second != bytes)
		{
			changed.push_back(path);
		}
	}
	for (const auto& [path, bytes] : before)
	{
		if (after.count(path) == 0)
		{
			changed.push_back(path);
		}
	}
	return changed;
}

// True once a running program with `argument` on its command line catches SIGTERM,
// as the game does from the start of its set-up on, before it opens its log.
bool CatchesSigterm(const std::string& argument)
{
	for (const auto& entry : fs::directory_iterator("/proc"))
	{
		const auto pid = entry.path().filename().string();
		if (pid.find_first_not_of("0123456789") != std::string::npos)
		{
			continue;
		}
		std::string commandLine;
		std::string status;
		try
		{
			commandLine = ReadText(entry.path() / "cmdline");
			status = ReadText(entry.path() / "status");
		}
		catch (const std::exception&)
		{
			continue; // gone meanwhile
		}
		if (commandLine.find(std::string(1, '\0') + argument + '\0') == std::string::npos)
		{
			continue;
		}
		const auto caught = status.find("SigCgt:");
		return caught != std::string::npos &&
		       (std::stoull(status.substr(caught + 7), nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
	}
	return false;
}

struct Image
{
	int width = 0;
	int height = 0;
};

// The size a PNG's pixels decode to; 0 x 0 when they do not.
Image Decode(const std::vector<uint8_t>& png)
{
	Image image;
	int channels = 0;
	unsigned char* pixels =
	    stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &image.width, &image.height, &channels, 4);
	if (pixels == nullptr)
	{
		return {};
	}
	stbi_image_free(pixels);
	return image;
}

class ProgramOutputs : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fs::create_directories(_game / "Scripts/Quests");
		WriteText(_game / "Scripts/Land1.txt", "");
		velmorand::testing::CVVMImageBuilder challenge;
		challenge.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::END));
		challenge.AddScript("LandControlAll", 0);
		velmorand::testing::WriteBytes(_game / "Scripts/Quests/challenge.chl", challenge.Build());
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", _game.string() }).exitCode, 0);
	}

	// In the test's folder, with OpenGL on SDL's offscreen driver when asked.
	RunOptions Options(bool window = false) const
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		// OpenAL's traces would fill standard error and add a file to the folder.
		options.setEnv["ALSOFT_LOGFILE"] = "/dev/null";
		// The GL driver keeps allocations to the end that it cannot free.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		if (window)
		{
			options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		}
		options.timeoutMs = 180000; // the kill timer
		return options;
	}

	// A screenshot of frame 1 at that size, the log on the terminal.
	std::vector<std::string> ScreenshotRun(int width, int height, const fs::path& shot) const
	{
		return { "-n",           "3",  "-W",     std::to_string(width), "-H", std::to_string(height), "-g",
			     _game.string(), "-l", "stdout", "--screenshot-frame",  "1",  "--screenshot-path",    shot.string() };
	}

	// An earlier screenshot at `shot`, as the program writes it.
	std::vector<uint8_t> EarlierScreenshot(const fs::path& shot) const
	{
		const auto result = RunProgram(ProgramPath("velmorand"), ScreenshotRun(320, 200, shot), Options(true));
		EXPECT_EQ(result.exitCode, 0) << result.err;
		const auto bytes = ReadBytes(shot);
		EXPECT_EQ(Decode(bytes).width, 320);
		return bytes;
	}

	TempDir _dir;
	fs::path _game = _dir / "game";
};
} // namespace

// A log or a screenshot on a file the game reads would break it for this run and every
// later one: each is refused before the log is opened, and the game's files and the
// start level's folder stay byte for byte as they were.
TEST_F(ProgramOutputs, AnOutputOnAFileTheGameReadsIsRefusedBeforeTheLogIsOpened)
{
	const auto mod = _dir / "mod";
	fs::create_directories(mod / "Scripts");
	WriteText(mod / "Scripts/My1.txt", "");
	WriteText(mod / "Scripts/My2.txt", "VERSION(2.0)\n");
	const auto levels = _dir / "levels";
	fs::create_directories(levels);
	WriteText(levels / "Alone.txt", "");
	WriteText(_game / "Data/shot.png", "not a picture");
	fs::create_symlink(_game / "Scripts/Land1.txt", _dir / "link.txt");
	fs::create_hard_link(_game / "Scripts/Quests/challenge.chl", _dir / "hard.txt");
	const auto game = _game.string();
	const std::string shot = "--screenshot-path";
	struct Case
	{
		std::vector<std::string> args;
		std::string line;
	};
	const std::vector<Case> cases = {
		{ { "-l", game + "/Scripts/Land1.txt" },
		  Refusal("log-file", game + "/Scripts/Land1.txt",
		          "it is a file the game reads, inside " + game + "/Scripts") },
		{ { "-l", game + "/Data/../Scripts/Quests/challenge.chl" },
		  Refusal("log-file", game + "/Data/../Scripts/Quests/challenge.chl",
		          "it is a file the game reads, inside " + game + "/Scripts") },
		{ { "-l", "link.txt" },
		  Refusal("log-file", "link.txt", "it is a file the game reads, inside " + game + "/Scripts") },
		{ { "-l", "hard.txt" },
		  Refusal("log-file", "hard.txt",
		          "it is a link to " + game + "/Scripts/Quests/challenge.chl, a file the game reads") },
		// A start level in a folder of its own makes that folder a search root.
		{ { "-s", (mod / "Scripts/My1.txt").string(), "-l", "mod/Scripts/My2.txt" },
		  Refusal("log-file", "mod/Scripts/My2.txt",
		          "it is a file the game reads, inside " + mod.string() + "/Scripts") },
		{ { "-s", (levels / "Alone.txt").string(), "-l", "levels/Alone.txt" },
		  Refusal("log-file", "levels/Alone.txt", "it is the start level") },
		{ { "--screenshot-frame", "1", shot, game + "/Data/shot.png" },
		  Refusal("screenshot-path", game + "/Data/shot.png",
		          "it is a file the game reads, inside " + game + "/Data") },
	};
	const auto gameBefore = Contents(_game);
	const auto modBefore = Contents(mod);
	const auto levelsBefore = Contents(levels);
	for (const auto& [args, line] : cases)
	{
		SCOPED_TRACE(line);
		auto all = std::vector<std::string> { "-b", "Noop", "-g", game };
		all.insert(all.end(), args.begin(), args.end());
		const auto result = RunProgram(ProgramPath("velmorand"), all, Options());
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')), line) << result.err;
		EXPECT_NE(result.err.find("Usage:"), std::string::npos);
		EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
		EXPECT_EQ(Contents(_game), gameBefore);
		EXPECT_EQ(Contents(mod), modBefore);
		EXPECT_EQ(Contents(levels), levelsBefore);
	}
}

// Standard output appended to a file the game reads gets nothing, the banner
// included: the refusal of the log, of the screenshot or of standard output itself
// comes first, the file keeps its bytes and the next run plays it. A screenshot linked
// to a game file is refused with nothing on standard output either.
TEST_F(ProgramOutputs, NothingIsWrittenBeforeTheOutputsAreJudged)
{
	const auto game = _game.string();
	const auto level = _game / "Scripts/Land1.txt";
	const auto cone = _game / "Data/cone.y3d";
	ASSERT_TRUE(fs::is_regular_file(cone));
	fs::create_symlink("/proc/thread-self/fd/1", _dir / "out.png");
	fs::create_symlink(cone, _dir / "cone.png");
	const auto stdoutRefused = [](const fs::path& file, const std::string& folder)
	{ return "Standard output, " + file.string() + ", is refused: it is a file the game reads, inside " + folder; };
	struct Case
	{
		const char* what;
		std::vector<std::string> args;
		fs::path appendTo; // standard output's file ("": a pipe)
		std::string line;  // standard error's first line
	};
	const std::vector<Case> cases = {
		{ "the log through standard output",
		  { "-l", "/dev/stdout" },
		  level,
		  Refusal("log-file", "/dev/stdout", "it is a file the game reads, inside " + game + "/Scripts") },
		{ "the log on standard output", { "-l", "stdout" }, level, stdoutRefused(level, game + "/Scripts") },
		{ "the banner alone", { "-l", "game.log" }, level, stdoutRefused(level, game + "/Scripts") },
		{ "a screenshot through standard output",
		  { "-l", "game.log", "--screenshot-frame", "1", "--screenshot-path", "out.png" },
		  cone,
		  Refusal("screenshot-path", "out.png", "it is a file the game reads, inside " + game + "/Data") },
		{ "a screenshot linked to a game file",
		  { "-l", "game.log", "--screenshot-frame", "1", "--screenshot-path", "cone.png" },
		  "",
		  Refusal("screenshot-path", "cone.png", "it is a file the game reads, inside " + game + "/Data") },
	};
	const auto before = Contents(_game);
	auto options = Options();
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		options.setEnv["APPEND_TO"] = c.appendTo.string();
		std::vector<std::string> args { "-c", c.appendTo.empty() ? "exec \"$@\"" : "exec \"$@\" >> \"$APPEND_TO\"",
			                            "sh", ProgramPath("velmorand").string(),
			                            "-b", "Noop",
			                            "-g", game };
		args.insert(args.end(), c.args.begin(), c.args.end());
		const auto result = RunProgram("/bin/sh", args, options);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.line) << result.err;
		EXPECT_EQ(result.out, "");
		EXPECT_EQ(Contents(_game), before);
		EXPECT_FALSE(fs::exists(_dir / "game.log"));
		EXPECT_FALSE(fs::exists(_dir / "velmorand.log"));
	}
	// The level still plays, and a run whose outputs pass begins with the banner.
	const auto next = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", game, "-l", "game.log" }, options);
	EXPECT_EQ(next.exitCode, 0) << next.err;
	EXPECT_TRUE(next.out.starts_with(std::string(78, '=') + "\n   velmorand - ")) << next.out;
	EXPECT_EQ(ReadText(_dir / "game.log").find("unknown command"), std::string::npos);
}

// The game reads whatever lies in the Data, Scripts and Audio folders of each folder it
// searches, and for a relative path it tries the current folder first: an output there
// is refused whether its file exists yet or not, and nothing is written anywhere.
TEST_F(ProgramOutputs, AnOutputInsideAFolderTheGameSearchesIsRefusedMadeYetOrNot)
{
	// A second copy of the game, run from inside it with -g naming the first.
	const auto copy = _dir / "copy";
	fs::create_directories(copy / "Scripts");
	fs::create_directories(copy / "Data");
	WriteText(copy / "Scripts/Land1.txt", "");
	fs::create_directories(_game / "Audio/Sfx");
	const auto mod = _dir / "mod";
	fs::create_directories(mod / "Scripts");
	WriteText(mod / "Scripts/My1.txt", "");
	fs::create_symlink(_game / "Scripts/later.txt", _dir / "dangling.log");
	const auto game = _game.string();
	const std::string frame = "--screenshot-frame";
	const std::string shot = "--screenshot-path";
	struct Case
	{
		fs::path folder; // where it runs
		std::vector<std::string> args;
		std::string line;
	};
	const auto inside = [](const fs::path& folder) { return "it is a file the game reads, inside " + folder.string(); };
	const std::vector<Case> cases = {
		{ copy, { "-l", "Scripts/Land1.txt" }, Refusal("log-file", "Scripts/Land1.txt", inside(copy / "Scripts")) },
		{ copy,
		  { "-l", "./Scripts/Quests/new.log" },
		  Refusal("log-file", "./Scripts/Quests/new.log", inside(copy / "Scripts")) },
		{ copy,
		  { frame, "1", shot, "Data/new.png" },
		  Refusal("screenshot-path", "Data/new.png", inside(copy / "Data")) },
		{ _dir.Path(),
		  { "-l", game + "/Audio/Sfx/new.sad" },
		  Refusal("log-file", game + "/Audio/Sfx/new.sad", inside(_game / "Audio")) },
		{ _dir.Path(),
		  { "-l", game + "/Data/new.log" },
		  Refusal("log-file", game + "/Data/new.log", inside(_game / "Data")) },
		{ _dir.Path(),
		  { "-l", "game/Scripts/new.log" },
		  Refusal("log-file", "game/Scripts/new.log", inside(_game / "Scripts")) },
		{ _dir.Path(), { "-l", "dangling.log" }, Refusal("log-file", "dangling.log", inside(_game / "Scripts")) },
		{ _dir.Path(),
		  { frame, "1", shot, game + "/Audio/Sfx/new.png" },
		  Refusal("screenshot-path", game + "/Audio/Sfx/new.png", inside(_game / "Audio")) },
		{ _dir.Path(),
		  { "-s", (mod / "Scripts/My1.txt").string(), frame, "1", shot, "mod/Scripts/new.png" },
		  Refusal("screenshot-path", "mod/Scripts/new.png", inside(mod / "Scripts")) },
	};
	const auto before = Contents(_dir.Path());
	for (const auto& [folder, args, line] : cases)
	{
		SCOPED_TRACE(line);
		auto all = std::vector<std::string> { "-b", "Noop", "-g", game };
		all.insert(all.end(), args.begin(), args.end());
		auto options = Options();
		options.workingDirectory = folder;
		const auto result = RunProgram(ProgramPath("velmorand"), all, options);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')), line) << result.err;
		EXPECT_EQ(Changed(before, Contents(_dir.Path())), std::vector<fs::path> {});
	}

	// Beside those folders, or in one the game does not search, a log is no file it reads.
	fs::create_directories(_game / "Logs");
	for (const auto& [folder, log] : { std::pair { copy, fs::path("run.log") },
	                                   { _dir.Path(), _game / "run.log" },
	                                   { _dir.Path(), _game / "Logs/run.log" } })
	{
		SCOPED_TRACE(log);
		auto options = Options();
		options.workingDirectory = folder;
		const auto fresh =
		    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", game, "-l", log.string() }, options);
		EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
		EXPECT_EQ(velmorand::testing::CountOf(ReadText(folder / log), "A new run of velmorand begins"), 1u);
	}
}

// The screenshot would replace the log, or the log be appended to the picture: the
// same file by any spelling or link is refused, and the log as it was.
TEST_F(ProgramOutputs, TheLogAndTheScreenshotAreNeverTheSameFile)
{
	WriteText(_dir / "old.png", "the earlier log\n");
	fs::create_symlink("old.png", _dir / "link.png");
	fs::create_hard_link(_dir / "old.png", _dir / "hard.png");
	fs::create_directory(_dir / "sub");
	struct Case
	{
		std::string log;
		std::string screenshot;
	};
	const std::vector<Case> cases = {
		{ "same.png", "same.png" },
		{ "same.png", "./same.png" },
		{ "same.png", "sub/../same.png" },
		{ "old.png", "link.png" },
		{ "link.png", "old.png" },
		{ "hard.png", "old.png" },
		{ "sub/new.png", _dir.Path().string() + "/sub/new.png" },
	};
	for (const auto& [log, screenshot] : cases)
	{
		SCOPED_TRACE(log + " and " + screenshot);
		const auto result = RunProgram(ProgramPath("velmorand"),
		                               { "-g", _game.string(), "-n", "3", "-W", "320", "-H", "200", "-l", log,
		                                 "--screenshot-frame", "1", "--screenshot-path", screenshot },
		                               Options(true));
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
		          Refusal("screenshot-path", screenshot, "it is the same file as the log, " + log))
		    << result.err;
		EXPECT_EQ(ReadText(_dir / "old.png"), "the earlier log\n");
		EXPECT_EQ(Names(_dir.Path()), (std::vector<std::string> { "game", "hard.png", "link.png", "old.png", "sub" }));
	}
}

// The debug interface saves its settings in imgui.ini of the current folder: with the
// log there too, the save would put the settings in the log's place and the run's lines
// after it would be lost. It is refused as a screenshot there is, and said.
TEST_F(ProgramOutputs, TheDebugInterfacesSettingsNeverReplaceTheLog)
{
	const auto result =
	    RunProgram(ProgramPath("velmorand"),
	               { "-g", _game.string(), "-n", "3", "-W", "320", "-H", "200", "-l", "imgui.ini" }, Options(true));
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(_dir / "imgui.ini");
	EXPECT_TRUE(log.starts_with("[")) << log.substr(0, 400);
	EXPECT_EQ(velmorand::testing::CountOf(log, "A new run of velmorand begins"), 1u) << log.substr(0, 400);
	EXPECT_NE(log.find("Could not save the debug GUI's settings in imgui.ini: it is the same file as the log, "
	                   "imgui.ini"),
	          std::string::npos)
	    << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
	EXPECT_EQ(log.find("[Window]["), std::string::npos);
}

// A FIFO or a device as the screenshot would block the game in its open at the
// screenshot's frame, where no quit reaches it: refused at once.
TEST_F(ProgramOutputs, AScreenshotPathThatIsNoRegularFileIsRefused)
{
	ASSERT_EQ(mkfifo((_dir / "fifo.png").c_str(), 0600), 0);
	fs::create_symlink("/dev/null", _dir / "null.png");
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ "fifo.png", "fifo.png is a FIFO, not a regular file" },
		{ "null.png", "null.png is a character device, not a regular file" },
	};
	for (const auto& [path, reason] : cases)
	{
		SCOPED_TRACE(path);
		const auto started = std::chrono::steady_clock::now();
		const auto result = RunProgram(ProgramPath("velmorand"), ScreenshotRun(320, 200, path), Options(true));
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err.substr(0, result.err.find('\n')), Refusal("screenshot-path", path, reason)) << result.err;
		EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
	}
}

// A FIFO log stays allowed, since a reader may be on its way: its lines reach the
// reader, and while none comes a quit still ends the game at once, as any quit during
// start-up does.
TEST_F(ProgramOutputs, AFifoLogReachesItsReaderAndItsWaitEndsOnAQuit)
{
	const auto fifo = _dir / "log.fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	std::string read;
	std::thread reader(
	    [&]
	    {
		    const int descriptor = ::open(fifo.c_str(), O_RDONLY);
		    char buffer[4096];
		    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof(buffer))) > 0;)
		    {
			    read.append(buffer, static_cast<std::size_t>(count));
		    }
		    ::close(descriptor);
	    });
	const auto served =
	    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", _game.string(), "-l", fifo.string() }, Options());
	// A reader still waiting for a writer that never came gets its end of file.
	::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
	reader.join();
	EXPECT_EQ(served.exitCode, 0) << served.err;
	EXPECT_EQ(read.rfind("[", 0), 0u) << read;
	EXPECT_EQ(velmorand::testing::CountOf(read, "] [game] [info] [Game.cpp:"),
	          velmorand::testing::CountOf(read, "A new run of velmorand begins\n"))
	    << read;
	EXPECT_EQ(velmorand::testing::CountOf(read, "A new run of velmorand begins\n"), 1u) << read;
	EXPECT_NE(read.find("EnTT version"), std::string::npos) << read;

	for (const int signal : { SIGTERM, SIGINT, SIGHUP })
	{
		SCOPED_TRACE(signal);
		auto options = Options();
		// Well into its wait: a while after it began to catch the signal.
		std::optional<std::chrono::steady_clock::time_point> catching;
		options.signal = signal;
		options.signalWhen = [&]
		{
			if (!catching && CatchesSigterm(fifo.string()))
			{
				catching = std::chrono::steady_clock::now();
			}
			return catching && std::chrono::steady_clock::now() - *catching > milliseconds(300);
		};
		// One that does not obey it is killed within seconds, and so fails here.
		options.laterSignals = { { milliseconds(3000), SIGKILL } };
		const auto waiting =
		    RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", _game.string(), "-l", fifo.string() }, options);
		EXPECT_FALSE(waiting.timedOut);
		EXPECT_EQ(waiting.exitCode, 0) << waiting.err;
		EXPECT_EQ(waiting.err, "");
		ASSERT_TRUE(waiting.endAfterSignal.has_value());
		EXPECT_LT(*waiting.endAfterSignal, std::chrono::seconds(1)) << waiting.endAfterSignal->count() << " ms";
	}
}

// A log that cannot be opened or written loses the run's record: the run plays on (the
// screenshot is taken), says so once on standard error, and exits with 1, also when
// only its last lines are lost.
TEST_F(ProgramOutputs, ALogThatCannotBeWrittenFailsTheRunAndSaysSoOnce)
{
	fs::create_directory(_dir / "folder.log");
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ "/dev/full", "/dev/full: the log could not be written: No space left on device" },
		{ "folder.log", "folder.log: the log could not be opened: Is a directory" },
	};
	for (const auto& [log, line] : cases)
	{
		SCOPED_TRACE(log);
		fs::remove(_dir / "shot.png");
		auto args = ScreenshotRun(320, 200, "shot.png");
		*std::find(args.begin(), args.end(), "stdout") = log;
		const auto result = RunProgram(ProgramPath("velmorand"), args, Options(true));
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, line + "\n");
		EXPECT_EQ(Decode(ReadBytes(_dir / "shot.png")).width, 320);
	}
	// Past a file-size limit the write fails; the program is not ended by the signal.
	const auto limited = RunProgram(
	    "/usr/bin/prlimit",
	    { "--fsize=400", ProgramPath("velmorand").string(), "-b", "Noop", "-g", _game.string(), "-l", "limited.log" },
	    Options());
	EXPECT_EQ(limited.exitCode, 1);
	EXPECT_EQ(limited.err, "limited.log: the log could not be written: File too large\n");
	EXPECT_EQ(fs::file_size(_dir / "limited.log"), 400u);

	// A limit that only the lines written at the game's end meet fails the run as well.
	auto args = ScreenshotRun(8, 8, "tiny.png");
	*std::find(args.begin(), args.end(), "stdout") = "whole.log";
	ASSERT_EQ(RunProgram(ProgramPath("velmorand"), args, Options(true)).exitCode, 0);
	const auto cutAt = fs::file_size(_dir / "whole.log") - 10;
	*std::find(args.begin(), args.end(), "whole.log") = "cut.log";
	args.insert(args.begin(), { "--fsize=" + std::to_string(cutAt), ProgramPath("velmorand").string() });
	const auto cut = RunProgram("/usr/bin/prlimit", args, Options(true));
	EXPECT_EQ(cut.exitCode, 1);
	EXPECT_EQ(cut.err, "cut.log: the log could not be written: File too large\n");
	EXPECT_EQ(fs::file_size(_dir / "cut.log"), cutAt);
}

// Each of the game's writers with its output on standard output, appended to a file,
// by a path that reaches it (the log by name, the screenshot and the debug interface's
// settings through links): written through the descriptor after what the file held,
// never a new file in its place.
TEST_F(ProgramOutputs, AnOutputThatReachesStandardOutputIsWrittenAfterWhatItsFileHeld)
{
	const std::string prefix = "PREFIX\n";
	const auto appended = _dir / "appended";
	fs::create_symlink("/proc/thread-self/fd/1", _dir / "out.png");
	struct Writer
	{
		const char* what;
		std::vector<std::string> args;
		// A name in the working folder linked to standard output, if any.
		const char* link;
		std::function<void(const std::string&)> check; // what follows the prefix
	};
	const std::vector<Writer> writers = {
		{ "the log",
		  { "-l", "/proc/thread-self/fd/1" },
		  nullptr,
		  [](const std::string& text)
		  {
		      EXPECT_EQ(velmorand::testing::CountOf(text, "A new run of velmorand begins\n"), 1u)
		          << text.substr(0, 2000);
		      EXPECT_NE(text.find("] [game] [info] [Game.cpp:"), std::string::npos);
		  } },
		{ "the screenshot",
		  { "-l", "game.log", "--screenshot-frame", "1", "--screenshot-path", "out.png" },
		  nullptr,
		  [](const std::string& text)
		  {
		      // After the banner.
		      const auto png = text.find("\x89PNG");
		      ASSERT_NE(png, std::string::npos);
		      EXPECT_EQ(text.substr(0, 1), "=");
		      EXPECT_EQ(Decode(std::vector<uint8_t>(text.begin() + static_cast<std::ptrdiff_t>(png), text.end())).width,
		                320);
		  } },
		{ "the debug interface's settings",
		  { "-l", "game.log" },
		  "imgui.ini",
		  [](const std::string& text) { EXPECT_NE(text.find("\n[Window]["), std::string::npos) << text; } },
	};
	auto options = Options(true);
	options.setEnv["APPEND_TO"] = appended.string();
	for (const auto& writer : writers)
	{
		SCOPED_TRACE(writer.what);
		WriteText(appended, prefix);
		// Each run with a window writes the settings.
		fs::remove(_dir / "imgui.ini");
		if (writer.link != nullptr)
		{
			fs::create_symlink("/proc/thread-self/fd/1", _dir / writer.link);
		}
		std::vector<std::string> args { "-c", "exec \"$@\" >> \"$APPEND_TO\"", "sh",
			                            ProgramPath("velmorand").string() };
		args.insert(args.end(), { "-g", _game.string(), "-n", "3", "-W", "320", "-H", "200" });
		args.insert(args.end(), writer.args.begin(), writer.args.end());
		const auto result = RunProgram("/bin/sh", args, options);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(result.err, "");
		const auto text = ReadText(appended);
		ASSERT_TRUE(text.starts_with(prefix)) << text.substr(0, 200);
		writer.check(text.substr(prefix.size()));
		EXPECT_TRUE(fs::is_symlink(_dir / "out.png"));
		if (writer.link != nullptr)
		{
			EXPECT_TRUE(fs::is_symlink(_dir / writer.link));
			fs::remove(_dir / writer.link);
		}
	}
}

// A descriptor open only for reading is no way to write its file: standard input read
// from an earlier log or screenshot, that output named by its path (or as /dev/stdin), is
// written by its name as any file is: the log after what it held, the screenshot whole.
TEST_F(ProgramOutputs, AnOutputOpenOnlyAsStandardInputIsWrittenByItsName)
{
	struct Writer
	{
		const char* file; // in the working folder, standard input read from it
		std::vector<std::string> args;
		std::function<void(const std::vector<uint8_t>&)> check;
	};
	const auto log = [](const std::vector<uint8_t>& bytes)
	{
		const std::string text(bytes.begin(), bytes.end());
		EXPECT_TRUE(text.starts_with("EARLIER\n")) << text.substr(0, 200);
		EXPECT_EQ(velmorand::testing::CountOf(text, "A new run of velmorand begins\n"), 1u) << text.substr(0, 2000);
	};
	const std::vector<Writer> writers = {
		{ "game.log", { "-l", "game.log" }, log },
		{ "game.log", { "-l", "/dev/stdin" }, log },
		{ "out.png",
		  { "-l", "stdout", "--screenshot-frame", "1", "--screenshot-path", "out.png" },
		  [](const std::vector<uint8_t>& bytes) { EXPECT_EQ(Decode(bytes).width, 320); } },
	};
	auto options = Options(true);
	for (const auto& writer : writers)
	{
		SCOPED_TRACE(std::string(writer.file) + " as " + writer.args[1]);
		const auto file = _dir / writer.file;
		WriteText(file, "EARLIER\n");
		options.setEnv["READ_FROM"] = file.string();
		std::vector<std::string> args { "-c", "exec \"$@\" < \"$READ_FROM\"", "sh", ProgramPath("velmorand").string() };
		args.insert(args.end(), { "-g", _game.string(), "-n", "3", "-W", "320", "-H", "200" });
		args.insert(args.end(), writer.args.begin(), writer.args.end());
		const auto result = RunProgram("/bin/sh", args, options);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(result.err, "");
		writer.check(ReadBytes(file));
		fs::remove(file);
	}
}

// The encode of a large screenshot takes seconds after its file is made: a kill in it
// leaves the earlier screenshot as it was, byte for byte.
TEST_F(ProgramOutputs, AScreenshotCutByAKillLeavesTheEarlierOne)
{
	const auto shot = _dir / "shot.png";
	const auto earlier = EarlierScreenshot(shot);
	const auto before = Names(_dir.Path());
	auto options = Options(true);
	options.signal = SIGKILL;
	// As soon as the writing begins: a new file beside it, or the file itself changed.
	options.signalWhen = [&]
	{
		std::error_code error;
		return Names(_dir.Path()) != before || fs::file_size(shot, error) != earlier.size();
	};
	const auto result = RunProgram(ProgramPath("velmorand"), ScreenshotRun(3000, 3000, shot), options);
	EXPECT_EQ(result.exitCode, 128 + SIGKILL) << result.err;
	EXPECT_EQ(ReadBytes(shot), earlier);
}

// Past a file-size limit the screenshot cannot be written: the earlier one stays, no
// other file is left, and the run fails with the reason. A regular file is judged by
// what it is, wherever its path lies: on the tmpfs of /dev/shm and through the /proc
// link to the working folder as in any folder.
TEST_F(ProgramOutputs, AScreenshotPastAFileSizeLimitKeepsTheEarlierOne)
{
	const auto earlier = EarlierScreenshot(_dir / "shot.png");
	ASSERT_TRUE(fs::is_directory("/dev/shm"));
	const TempDir shm("/dev/shm");
	struct Place
	{
		fs::path folder;  // where the screenshot lies
		std::string path; // the screenshot's path as given
	};
	const std::vector<Place> places = {
		{ _dir.Path(), "shot.png" },
		{ _dir.Path(), "/proc/self/cwd/shot.png" }, // the game runs in the test's folder
		{ shm.Path(), (shm / "shot.png").string() },
	};
	const auto limit = std::to_string(earlier.size() + 100);
	for (const auto& [folder, path] : places)
	{
		SCOPED_TRACE(path);
		velmorand::testing::WriteBytes(folder / "shot.png", earlier);
		const auto before = Names(folder);
		auto args = ScreenshotRun(640, 480, path);
		args.insert(args.begin(), { "--fsize=" + limit, ProgramPath("velmorand").string() });
		const auto result = RunProgram("/usr/bin/prlimit", args, Options(true));
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, "Failed to save Screenshot (640x480) at " + path + ": File too large\n");
		EXPECT_NE(result.out.find("] [graphics] [error] [BgfxCallback.cpp:"), std::string::npos) << result.out;
		EXPECT_EQ(ReadBytes(folder / "shot.png"), earlier);
		EXPECT_EQ(Names(folder), before);
	}
}

// A screenshot the user may write, where no new file of the user's may take its place
// (in a folder the user may not write, or another user's in a sticky folder), is
// written in place, whole, as a plain write would: decided when its file is made,
// before the encode, and never by a rename tried and refused; it stays the file it was.
TEST_F(ProgramOutputs, AWritableScreenshotWhereNoNewFileMayTakeItsPlaceIsWrittenInPlace)
{
	const auto asUser = velmorand::testing::UnprivilegedUser();
	if (!asUser)
	{
		GTEST_SKIP() << "running as root without setpriv to drop to an unprivileged user";
	}
	for (const auto& entry : fs::recursive_directory_iterator(_dir.Path()))
	{
		fs::permissions(entry.path(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
		if (entry.is_directory())
		{
			fs::permissions(entry.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
		}
	}
	const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
	                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
	const std::vector<std::pair<std::string, fs::perms>> folders = {
		{ "read-only", readOnly },
		{ "sticky", fs::perms::all | fs::perms::sticky_bit },
	};
	for (const auto& [name, mode] : folders)
	{
		// Another user's file only where the test may make one: as root.
		if (asUser->empty() && (mode & fs::perms::sticky_bit) != fs::perms::none)
		{
			continue;
		}
		SCOPED_TRACE(name);
		const auto folder = _dir / name;
		fs::create_directory(folder);
		const auto shot = folder / "shot.png";
		WriteText(shot, "the earlier screenshot");
		fs::permissions(shot,
		                fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
		fs::permissions(folder, mode);
		struct stat before
		{
		};
		ASSERT_EQ(::stat(shot.c_str(), &before), 0);
		// A new file beside it, held in its flush to the disk, would be seen and the run
		// killed: the rename is not tried.
		auto options = Options(true);
		options.setEnv["LD_PRELOAD"] = ProgramPath("held_fsync.so").string();
		options.setEnv["VELMORAND_HOLD_FSYNC"] = "/.shot.png.";
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
		options.signal = SIGKILL;
		options.signalWhen = [&] { return Names(folder).size() > 1; };
		const auto result =
		    velmorand::testing::RunProgramAs(*asUser, ProgramPath("velmorand"), ScreenshotRun(320, 200, shot), options);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(Decode(ReadBytes(shot)).width, 320);
		struct stat after
		{
		};
		ASSERT_EQ(::stat(shot.c_str(), &after), 0);
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_uid, before.st_uid);
		EXPECT_EQ(Names(folder), std::vector<std::string> { "shot.png" });
		fs::permissions(folder, fs::perms::all);
	}
}

// A quit's end while the game is held in the flush of the screenshot's new file to the
// disk, where no quit is asked, removes that new file: within a second of the signal
// nothing is left beside the screenshot, the earlier one stays, and the status is a
// quit's.
TEST_F(ProgramOutputs, AQuitsEndDuringAScreenshotsWriteLeavesNothingBeside)
{
	const auto shot = _dir / "shot.png";
	const auto earlier = EarlierScreenshot(shot);
	const auto before = Names(_dir.Path());
	auto options = Options(true);
	options.setEnv["LD_PRELOAD"] = ProgramPath("held_fsync.so").string();
	options.setEnv["VELMORAND_HOLD_FSYNC"] = "/.shot.png.";
	options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
	options.signal = SIGTERM;
	// Once the new file is made: its write follows, and is held in its flush.
	options.signalWhen = [&] { return Names(_dir.Path()) != before; };
	options.laterSignals = { { milliseconds(1500), SIGKILL } };
	const auto result = RunProgram(ProgramPath("velmorand"), ScreenshotRun(320, 200, shot), options);
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	ASSERT_TRUE(result.endAfterSignal.has_value());
	EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
	EXPECT_EQ(ReadBytes(shot), earlier);
	EXPECT_EQ(Names(_dir.Path()), before);
}
