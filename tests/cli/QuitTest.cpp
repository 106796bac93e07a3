// A quit by the signals a supervisor or a closing terminal sends, through the built
// programs: the exit status, and the log's last lines (the counts of the lines that
// were left out, then the quit line).

#include "fixtures/ArgumentWork.h"
#include "fixtures/HostileImages.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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
using std::chrono::milliseconds;

namespace
{
const std::string k_Timeout = "/usr/bin/timeout";
const std::string k_Line = "CHLApi Function SpiritEject() not implemented.";
// Past the game's repeat interval for signals (two seconds).
constexpr milliseconds k_PastTheRepeatInterval { 2500 };

// How a quit reaches the game: the command it runs under, the signal sent once its
// tasks run (0: none) and those sent after it, with the quit line that must end the log.
struct SignalledQuit
{
	const char* name;
	std::vector<std::string> supervisor;
	int signal;
	std::vector<std::pair<milliseconds, int>> later;
	const char* quitLine;
};

class ProgramQuit : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fs::create_directories(_game / "Scripts/Quests");
		WriteText(_game / "Scripts/Land1.txt", "");
		// A task that calls an unimplemented native 50 times a turn: its line is written
		// once, then counted.
		const auto challenge = velmorand::testing::NativeLoopImage(1, velmorand::testing::SpiritEjectNative, 1, 0, 50);
		velmorand::testing::WriteBytes(_game / "Scripts/Quests/challenge.chl", challenge.Build());
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", _game.string() }).exitCode, 0);
	}

	RunOptions Options() const
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
		// The sanitizer's leak scan at exit takes hundreds of milliseconds of its own, and
		// the GL driver keeps allocations to the end that it cannot free.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		options.timeoutMs = 60000; // the kill timer
		return options;
	}

	[[nodiscard]] std::string Log() const { return fs::exists(LogPath()) ? ReadText(LogPath()) : std::string(); }
	[[nodiscard]] fs::path LogPath() const { return _dir / "velmorand.log"; }

	// The run ended as a quit does within a second of its SIGTERM, the quit line last;
	// its log.
	std::string ExpectAQuitWithinASecond(const RunResult& result) const
	{
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_TRUE(result.endAfterSignal.has_value());
		if (result.endAfterSignal)
		{
			EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		}
		auto log = Log();
		EXPECT_TRUE(log.ends_with("] Quitting on SIGTERM\n"))
		    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
		return log;
	}

	bool ExpectACleanQuit(const SignalledQuit& quit);

	TempDir _dir;
	fs::path _game = _dir / "game";
};

// The game quits as on any quit: the counts of the repeated lines, then the quit line,
// are the log's last lines, and the exit status is the game's own. A supervisor's own
// timer may fire before the tasks begin on a loaded machine: that quit must be clean
// too, and false says the counts could not be seen.
bool ProgramQuit::ExpectACleanQuit(const SignalledQuit& quit)
{
	SCOPED_TRACE(quit.name);
	fs::remove(LogPath());
	// In a window, on SDL's offscreen driver: without one the game ends in its first frame.
	auto options = Options();
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	if (quit.signal != 0)
	{
		options.signal = quit.signal;
		options.signalWhen = [this] { return Log().find(k_Line) != std::string::npos; };
		options.laterSignals = quit.later;
	}
	auto command = quit.supervisor;
	command.push_back(ProgramPath("unpausedgame").string());
	command.insert(command.end(), { "-W", "160", "-H", "120", "-g", _game.string() });
	const auto result = RunProgram(command.front(), { command.begin() + 1, command.end() }, options);
	EXPECT_FALSE(result.timedOut);
	// The game catches the signals before it makes its log: a timer that fired before
	// that (a loaded machine takes seconds to start a sanitized program) met no game.
	if (quit.signal == 0 && result.exitCode == 128 + SIGTERM && !fs::exists(LogPath()))
	{
		return false;
	}
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = Log();
	if (quit.signal == 0 && log.find(k_Line) == std::string::npos)
	{
		EXPECT_TRUE(log.ends_with(std::string("] ") + quit.quitLine + "\n")) << log;
		return false;
	}
	// The first call's line stands as written; the 49 other calls of the first run at
	// least are counted.
	EXPECT_EQ(velmorand::testing::CountOf(log, k_Line + "\n"), 1u) << log;
	static const std::regex counts("Script Loop: ([0-9]+) more lines \"CHLApi Function SpiritEject\\(\\) not "
	                               "implemented\\.\" were left out of the log\n");
	std::smatch match;
	if (!std::regex_search(log, match, counts))
	{
		ADD_FAILURE() << "no counts in the log:\n" << log;
		return true;
	}
	EXPECT_GE(std::stoul(match[1].str()), 49u);
	const auto rest = log.substr(match.position() + match.length());
	EXPECT_EQ(velmorand::testing::CountOf(rest, "\n"), 1u) << rest;
	EXPECT_TRUE(rest.ends_with(std::string("] ") + quit.quitLine + "\n")) << rest;
	return true;
}

} // namespace

// GNU `timeout` signals the game and then its process group, so the signal comes twice
// at once; the race was lost in some runs only, so each way runs several times.
TEST_F(ProgramQuit, ATimeoutQuitsCleanlyInEveryRun)
{
	for (int run = 0; run < 3; ++run)
	{
		SCOPED_TRACE("run " + std::to_string(run + 1));
		// A timer that fired before the tasks began is tried again with a longer one, so
		// that every run shows the counts.
		bool counted = false;
		for (int seconds = 2; !counted && seconds <= 16; seconds *= 2)
		{
			counted = ExpectACleanQuit({ "its own timer",
			                             { k_Timeout, "--preserve-status", "-s", "TERM", std::to_string(seconds) },
			                             0,
			                             {},
			                             "Quitting on SIGTERM" });
		}
		EXPECT_TRUE(counted) << "the game's tasks never began before the timer";
		ExpectACleanQuit(
		    { "SIGTERM sent to it", { k_Timeout, "-s", "TERM", "60" }, SIGTERM, {}, "Quitting on SIGTERM" });
	}
}

// A closing terminal's SIGHUP is a quit like SIGTERM. A signal soon after the first,
// the same or another, is part of the same quit: sent while the game is still busy
// with what it was doing when the first came (here the seconds-long encode of a large
// screenshot), it does not end the game by its default action; the quit ends it within
// a second of the first, the screenshot whole or absent.
TEST_F(ProgramQuit, HangUpsAndRepeatedSignalsQuitCleanly)
{
	ExpectACleanQuit({ "SIGHUP", {}, SIGHUP, {}, "Quitting on SIGHUP" });

	struct Repeated
	{
		const char* name;
		int first;
		int second;
		const char* quitLine;
	};
	const std::vector<Repeated> repeats = {
		{ "SIGTERM twice", SIGTERM, SIGTERM, "Quitting on SIGTERM" },
		{ "SIGTERM then SIGINT", SIGTERM, SIGINT, "Quitting on SIGTERM" },
		{ "SIGINT then SIGHUP", SIGINT, SIGHUP, "Quitting on SIGINT" },
	};
	const auto shot = _dir / "shot.png";
	for (const auto& repeat : repeats)
	{
		SCOPED_TRACE(repeat.name);
		fs::remove(LogPath());
		fs::remove(shot);
		auto options = Options();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		// Once the screenshot's writing has begun: its file, or a new one beside it
		// (not one an earlier run left).
		std::set<fs::path> before;
		for (const auto& entry : fs::directory_iterator(_dir.Path()))
		{
			before.insert(entry.path());
		}
		options.signal = repeat.first;
		options.signalWhen = [this, before]
		{
			for (const auto& entry : fs::directory_iterator(_dir.Path()))
			{
				if (before.count(entry.path()) == 0 &&
				    entry.path().filename().string().find("shot.png") != std::string::npos)
				{
					return true;
				}
			}
			return false;
		};
		options.laterSignals = { { milliseconds(100), repeat.second } };
		const auto result = RunProgram(ProgramPath("velmorand"),
		                               { "-W", "3000", "-H", "3000", "-g", _game.string(), "--screenshot-frame", "1",
		                                 "--screenshot-path", shot.string() },
		                               options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		ASSERT_TRUE(result.endAfterSignal.has_value());
		// The second signal came while the game still ran, and the quit ended it within
		// a second of the first all the same.
		EXPECT_GT(*result.endAfterSignal, milliseconds(100)) << result.endAfterSignal->count() << " ms";
		EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		const auto log = Log();
		EXPECT_TRUE(log.ends_with(std::string("] ") + repeat.quitLine + "\n"))
		    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
		// Whole, every row decoding, once it was said saved; else absent, with nothing left
		// beside it.
		if (log.find("Screenshot (3000x3000) saved at " + shot.string() + "\n") != std::string::npos)
		{
			int width = 0;
			int height = 0;
			int channels = 0;
			stbi_uc* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
			EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
			stbi_image_free(pixels);
			EXPECT_EQ(width, 3000);
			EXPECT_EQ(height, 3000);
		}
		else
		{
			EXPECT_FALSE(fs::exists(shot));
		}
		for (const auto& entry : fs::directory_iterator(_dir.Path()))
		{
			EXPECT_TRUE(before.count(entry.path()) != 0 || entry.path() == shot || entry.path() == LogPath())
			    << entry.path();
		}
	}
}

// Start-up loads file after file, here thousands of broken temple meshes that are each
// logged and skipped: a quit stops it between two of them, and the program ends within
// a second with its quit line.
TEST_F(ProgramQuit, AQuitDuringStartUpIsObeyedBetweenTheFilesItLoads)
{
	constexpr int k_Meshes = 3000;
	for (int i = 0; i < k_Meshes; ++i)
	{
		velmorand::testing::WriteBytes(_game / ("Data/Citadel/OutsideMeshes/cut" + std::to_string(i) + ".zzz"),
		                               { 1, 2, 3, 4, 5, 6 });
	}
	const std::string skipped = ": Data is too large to inflate\n";
	auto options = Options();
	options.signal = SIGTERM;
	options.signalWhen = [&] { return Log().find(skipped) != std::string::npos; };
	const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", _game.string() }, options);
	const auto log = ExpectAQuitWithinASecond(result);
	EXPECT_GE(velmorand::testing::CountOf(log, skipped), 1u);
	EXPECT_LT(velmorand::testing::CountOf(log, skipped), static_cast<std::size_t>(k_Meshes));
	// Neither the start level nor the challenge was looked at.
	EXPECT_EQ(log.find("footpath file"), std::string::npos) << log;
}

// From the first line of main to its last a quit signal ends the run as a quit does,
// never by its default action: as main begins, before the game exists (it starts and
// quits at once, its log saying so last); at the last line the run writes, as the game
// ends (the teardown says the quit last, the exit status is the run's own: its
// screenshot was not taken); and as the process exits, once the game and its log are
// gone (the status is the run's). Each signal comes at a known point, sent by the
// program to itself.
TEST_F(ProgramQuit, ASignalFromTheFirstLineOfMainToTheLastEndsTheRunAsAQuit)
{
	struct Moment
	{
		const char* name;
		std::map<std::string, std::string> env;
		std::vector<std::string> args;
		int exitCode;
		bool quitLineLast;
	};
	const std::string notTaken = "Screenshot of frame 1 not taken: the Noop renderer draws nothing";
	const std::vector<Moment> moments {
		{ "as main begins", { { "VELMORAND_SIGNAL_AT_SIGNAL", std::to_string(SIGXFSZ) } }, {}, 0, true },
		{ "at the run's last line",
		  { { "VELMORAND_SIGNAL_AT_WRITE", notTaken } },
		  { "--screenshot-frame", "1", "--screenshot-path", (_dir / "shot.png").string() },
		  1,
		  true },
		{ "at the exit", { { "VELMORAND_SIGNAL_AT_EXIT", "1" } }, {}, 0, false },
	};
	for (const auto& moment : moments)
	{
		SCOPED_TRACE(moment.name);
		fs::remove(LogPath());
		auto options = Options();
		options.setEnv["LD_PRELOAD"] = ProgramPath("signal_at_write.so").string();
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
		options.setEnv.insert(moment.env.begin(), moment.env.end());
		std::vector<std::string> args { "-b", "Noop", "-n", "1", "-g", _game.string() };
		args.insert(args.end(), moment.args.begin(), moment.args.end());
		const auto result = RunProgram(ProgramPath("velmorand"), args, options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, moment.exitCode) << result.err;
		const auto log = Log();
		EXPECT_EQ(log.ends_with("] Quitting on SIGTERM\n"), moment.quitLineLast)
		    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
		EXPECT_EQ(velmorand::testing::CountOf(log, "A new run of velmorand begins"), 1u) << log;
	}
}

// Start-up walks every folder it loads from: one of 300,000 entries (empty files of no
// kind it loads) is listed no further once a quit comes, and the program ends within a
// second of the signal.
TEST_F(ProgramQuit, AQuitDuringTheWalkOfAHugeFolderEndsTheRunWithinASecond)
{
	const auto folder = _game / "Data/Citadel/OutsideMeshes";
	for (int i = 0; i < 300000; ++i)
	{
		const auto entry = folder / ("empty" + std::to_string(i));
		ASSERT_EQ(::close(::open(entry.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)), 0) << entry;
	}
	velmorand::testing::FileWatch watch(folder, velmorand::testing::FileWatch::Event::Opened);
	auto options = Options();
	options.signal = SIGTERM;
	options.signalWhen = [&] { return watch.Seen(); };
	const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", _game.string() }, options);
	ExpectAQuitWithinASecond(result);
}

// After a large load (temple meshes of a few KB that each build a mesh of many
// parts) a quit ends the process within a second of the signal: what only its memory
// holds is not freed part by part.
TEST_F(ProgramQuit, AQuitAfterALargeLoadEndsTheProcessWithinASecond)
{
	// As many parts as a folder's files may build (a vertex and an index buffer each,
	// half the rendering layer's tables), and more meshes past them, refused.
	const auto mesh = velmorand::testing::TempleMeshOfParts(250);
	for (int i = 0; i < 100; ++i)
	{
		velmorand::testing::WriteBytes(_game / ("Data/Citadel/OutsideMeshes/many" + std::to_string(i) + ".zzz"), mesh);
	}
	auto options = Options();
	options.timeoutMs = 240000;
	options.signal = SIGTERM;
	// Once start-up has built every mesh the start level is loaded. In a window, on SDL's
	// offscreen driver, the run goes on until the quit: without one it would end after
	// its first frame, and might end before the signal came.
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.signalWhen = [this] { return Log().find("loads no landscape") != std::string::npos; };
	const auto result =
	    RunProgram(ProgramPath("velmorand"), { "-W", "160", "-H", "120", "-g", _game.string() }, options);
	ExpectAQuitWithinASecond(result);
}

// A thread of a running process, as the system schedules it.
struct ScheduledThread
{
	std::string name;
	int nice = 0;
	int policy = 0;
};

std::vector<ScheduledThread> ThreadsOf(pid_t pid)
{
	std::vector<ScheduledThread> threads;
	std::error_code error;
	for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error))
	{
		const auto stat = ReadText(task.path() / "stat");
		const auto open = stat.find('('), close = stat.rfind(')');
		if (open == std::string::npos || close == std::string::npos)
		{
			continue; // gone as it was read
		}
		// From the state on: the nice value is the 17th field, the policy the 39th.
		std::istringstream fields(stat.substr(close + 2));
		std::vector<std::string> field { std::istream_iterator<std::string>(fields), {} };
		if (field.size() > 38)
		{
			threads.push_back({ stat.substr(open + 1, close - open - 1), std::stoi(field[16]), std::stoi(field[38]) });
		}
	}
	return threads;
}

// The system frees a process's memory on the thread of it that ends last, which is the
// one of least priority: the GL driver asks for the least for the thread that writes its
// shader cache, and on a busy machine a quit's end then waited seconds for that thread
// to be run. Each thread runs at the game's priority, the driver's cache thread among
// them, from the window's first frame until that thread has written the cache (it asks
// for its priority as it starts), then the game quits; in the game as every build has
// it, with the sanitizers' runtime and without.
TEST_F(ProgramQuit, NoThreadOfTheGameRunsBelowIt)
{
	const std::set<std::string> programs = { "velmorand", VELMORAND_UNSANITIZED_GAME };
	for (const auto& program : programs)
	{
		SCOPED_TRACE(program);
		fs::remove(LogPath());
		const auto cache = _dir / ("shader-cache-" + program);
		auto options = Options();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		options.setEnv["MESA_SHADER_CACHE_DIR"] = cache.string();
		options.unsetEnv = { "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE" };
		pid_t pid = 0;
		options.started = [&](pid_t started) { pid = started; };
		// An entry the driver's cache thread wrote, in a folder named by its first two
		// hexadecimal digits.
		const auto written = [&]
		{
			std::error_code error;
			for (const auto& entry : fs::recursive_directory_iterator(cache, error))
			{
				if (entry.is_regular_file() && entry.path().parent_path().filename().string().size() == 2)
				{
					return true;
				}
			}
			return false;
		};
		// Looked at every 10 ms; once an entry is seen, once more.
		std::map<std::string, std::string> below;
		std::set<std::string> seen;
		bool wrote = false;
		std::optional<std::chrono::steady_clock::time_point> since;
		options.signal = SIGTERM;
		options.signalWhen = [&]
		{
			if (!since && Log().find("loads no landscape") == std::string::npos)
			{
				return false;
			}
			since = since.value_or(std::chrono::steady_clock::now());
			wrote = written();
			for (const auto& thread : ThreadsOf(pid))
			{
				seen.insert(thread.name);
				if (thread.nice > 0 || thread.policy == SCHED_IDLE)
				{
					below[thread.name] =
					    "nice " + std::to_string(thread.nice) + ", policy " + std::to_string(thread.policy);
				}
			}
			return wrote || std::chrono::steady_clock::now() - *since > std::chrono::seconds(10);
		};
		const auto result =
		    RunProgram(ProgramPath(program), { "-W", "160", "-H", "120", "-g", _game.string() }, options);
		ExpectAQuitWithinASecond(result);
		const auto names = [&]
		{
			std::string all;
			for (const auto& name : seen)
				all += name + "; ";
			for (const auto& [name, how] : below)
				all += "below: " + name + " (" + how + "); ";
			return all;
		};
		// The driver's cache thread was there to be seen, and had run.
		EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
		                        [](const auto& name) { return name.find("disk$") != std::string::npos; }))
		    << names();
		EXPECT_TRUE(wrote) << "nothing in " << cache.string();
		EXPECT_TRUE(below.empty()) << names();
	}
}

// Script tasks that each spend their run on a native's work over a long argument (1 MB
// name lists, read whole on every call, over a million instructions of work each),
// each call after one that logs a line, written once and then counted. The quit comes
// as the first task's first line is written, inside its run: the run ends after the
// native under way, before its next line, so the log holds that one line and no
// counts, no run ends at its limit, and no other task runs. A run left to its limit
// would make more calls first, and count their lines.
TEST_F(ProgramQuit, AQuitDuringTheHeavyNativesOfATurnIsObeyedWithinASecond)
{
	velmorand::testing::WriteBytes(
	    _game / "Scripts/Quests/challenge.chl",
	    velmorand::testing::StopAllExcludingImage(8, 0, 1024 * 1024, velmorand::testing::SpiritEjectNative).Build());
	// In a window, on SDL's offscreen driver: without one the game ends in its first frame.
	auto options = Options();
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["LD_PRELOAD"] = ProgramPath("signal_at_write.so").string();
	options.setEnv["VELMORAND_SIGNAL_AT_WRITE"] = k_Line;
	options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
	const auto result =
	    RunProgram(ProgramPath("unpausedgame"), { "-W", "160", "-H", "120", "-g", _game.string() }, options);
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = Log();
	const auto line = log.find(k_Line + "\n");
	ASSERT_NE(line, std::string::npos) << log;
	EXPECT_EQ(velmorand::testing::CountOf(log, k_Line + "\n"), 1u) << log;
	EXPECT_EQ(log.find("run without end"), std::string::npos) << log;
	EXPECT_EQ(log.find("were left out of the log"), std::string::npos) << log;
	EXPECT_TRUE(log.ends_with("] Quitting on SIGTERM\n"))
	    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
	// From the line to the quit's, by the log's own clock.
	const auto stamp = [&](std::size_t at)
	{
		const auto begin = log.rfind('\n', at);
		std::tm time {};
		int millisecond = 0;
		std::sscanf(log.c_str() + (begin == std::string::npos ? 0 : begin + 1), "[%d-%d-%d %d:%d:%d.%d]", &time.tm_year,
		            &time.tm_mon, &time.tm_mday, &time.tm_hour, &time.tm_min, &time.tm_sec, &millisecond);
		return (time.tm_hour * 3600 + time.tm_min * 60 + time.tm_sec) * 1000 + millisecond;
	};
	EXPECT_LT(stamp(log.size() - 2) - stamp(line), 1000) << log;
}

// A game stuck where nothing checks (here in the open of its sound output, a FIFO no
// one reads) cannot obey a quit itself: the process still ends within a second of the
// signal, as a quit, its line last; a signal repeated soon after is part of that quit.
TEST_F(ProgramQuit, AGameStuckWhereNothingChecksEndsWithinASecondOfTheSignal)
{
	const auto fifo = _dir / "sound.wav";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	WriteText(_dir / "alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + fifo.string() + "\n");
	auto options = Options();
	options.setEnv["ALSOFT_CONF"] = (_dir / "alsoft.conf").string();
	options.setEnv["ALSOFT_DRIVERS"] = "wave";
	// Once the log has its first line the signals are caught; the sound comes later.
	options.signal = SIGTERM;
	options.signalWhen = [this] { return Log().find("A new run of velmorand begins") != std::string::npos; };
	options.laterSignals = { { milliseconds(100), SIGTERM }, { k_PastTheRepeatInterval, SIGKILL } };
	const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-g", _game.string() }, options);
	ExpectAQuitWithinASecond(result);
}
