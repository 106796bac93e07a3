// The log as its reader meets it, through the built program: the terminal log fails
// as the file log does (a full device, a reader gone), and a reader that stops taking
// lines (a FIFO, a pipe behind standard output) never holds the game against a quit;
// what it cannot take is held up to a bound, then dropped, and counted.

#include "fixtures/HostileImages.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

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
const std::string k_Line = "CHLApi Function SpiritEject() not implemented.";
// Each caller's line is its own until the lines remembered are full: this many are written.
constexpr std::size_t k_ScriptLines = 4096;

// The width of the PNG at that path; 0 when there is none or its pixels do not decode.
int PictureWidth(const fs::path& path)
{
	if (!fs::exists(path))
	{
		return 0;
	}
	const auto png = ReadBytes(path);
	int width = 0;
	int height = 0;
	int channels = 0;
	unsigned char* pixels =
	    stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
	if (pixels == nullptr)
	{
		return 0;
	}
	stbi_image_free(pixels);
	return width;
}

std::size_t Unread(int descriptor)
{
	int count = 0;
	return ::ioctl(descriptor, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

// The reading end of a log: it takes `pace` bytes a second (0: none) until Resume, then
// everything as it comes; Collect reads the rest up to the end of file.
class Reader
{
public:
	Reader(int descriptor, std::size_t pace) : _descriptor(descriptor)
	{
		::fcntl(_descriptor, F_SETFL, ::fcntl(_descriptor, F_GETFL) | O_NONBLOCK);
		_thread = std::thread(
		    [this, pace]
		    {
			    while (!_stopped)
			    {
				    if (_resumed)
				    {
					    // As fast as it comes, as a pager's reader scrolling to the end.
					    if (Take(65536) <= 0)
					    {
						    std::this_thread::sleep_for(milliseconds(5));
					    }
					    continue;
				    }
				    if (pace > 0)
				    {
					    Take(pace);
				    }
				    for (int i = 0; i < 20 && !_stopped && !_resumed; ++i)
				    {
					    std::this_thread::sleep_for(milliseconds(50));
				    }
			    }
		    });
	}
	~Reader()
	{
		Stop();
		::close(_descriptor);
	}
	Reader(const Reader&) = delete;
	Reader& operator=(const Reader&) = delete;

	void Resume() { _resumed = true; }
	[[nodiscard]] std::size_t Unread() const { return ::Unread(_descriptor); }
	[[nodiscard]] bool Resumed() const { return _resumed; }

	// Once no writer is left: all that was read.
	std::string Collect()
	{
		Stop();
		::fcntl(_descriptor, F_SETFL, ::fcntl(_descriptor, F_GETFL) & ~O_NONBLOCK);
		while (Take(65536) > 0)
		{
		}
		return _read;
	}

private:
	ssize_t Take(std::size_t most)
	{
		std::vector<char> buffer(most);
		const auto count = ::read(_descriptor, buffer.data(), buffer.size());
		if (count > 0)
		{
			_read.append(buffer.data(), static_cast<std::size_t>(count));
		}
		return count;
	}
	void Stop()
	{
		_stopped = true;
		if (_thread.joinable())
		{
			_thread.join();
		}
	}

	int _descriptor;
	std::string _read;
	std::atomic<bool> _resumed = false;
	std::atomic<bool> _stopped = false;
	std::thread _thread;
};

class LogReader : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fs::create_directories(_game / "Scripts/Quests");
		WriteText(_game / "Scripts/Land1.txt", "");
		// 10,000 callers of an unimplemented native in the first turn: about 530 KB of log.
		const auto challenge =
		    velmorand::testing::NativeCallersImage(10000, { { velmorand::testing::SpiritEjectNative, 1, 0 } });
		velmorand::testing::WriteBytes(_game / "Scripts/Quests/challenge.chl", challenge.Build());
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", _game.string() }).exitCode, 0);
	}

	// In a window on SDL's offscreen driver, in the test's folder.
	RunOptions Options() const
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		options.setEnv["ALSOFT_LOGFILE"] = "/dev/null";
		// The GL driver keeps allocations to the end that it cannot free.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		options.timeoutMs = 120000; // the kill timer
		return options;
	}

	// The game with its tasks running, logging to `log`, quit by SIGTERM once `when`
	// answers true. A game that does not obey it within seconds is killed.
	RunResult StalledRun(const std::string& log, std::optional<int> output, const std::function<bool()>& when) const
	{
		auto options = Options();
		options.output = output;
		options.signal = SIGTERM;
		options.signalWhen = when;
		options.laterSignals = { { milliseconds(3000), SIGKILL } };
		return RunProgram(ProgramPath("unpausedgame"), { "-W", "160", "-H", "120", "-g", _game.string(), "-l", log },
		                  options);
	}

	TempDir _dir;
	fs::path _game = _dir / "game";
};

// "<log>: the log lost N lines: its reader did not take them", standard error's only
// line: N, or nothing when it is not that.
std::optional<std::size_t> LostLines(const std::string& err, const std::string& log)
{
	std::smatch match;
	static const std::regex line("([^\n]*): the log lost ([0-9]+) lines?: its reader did not take them\n");
	if (!std::regex_match(err, match, line) || match[1].str() != log)
	{
		return std::nullopt;
	}
	return std::stoul(match[2].str());
}
} // namespace

// The terminal log on a full device or into a pipe whose reader is gone (as after
// `| head -2`): the game plays to the end (its screenshot is taken), says it once on
// standard error as the file log does, and exits with 1.
TEST_F(LogReader, TheTerminalLogFailsAsTheFileLogDoes)
{
	struct Case
	{
		std::string log;
		bool fullDevice; // else a pipe whose reader leaves after two lines
		std::string line;
	};
	const std::vector<Case> cases = {
		{ "stdout", true, "stdout: the log could not be written: No space left on device" },
		{ "/dev/stdout", true, "/dev/stdout: the log could not be written: No space left on device" },
		{ "stdout", false, "stdout: the log could not be written: Broken pipe" },
	};
	for (const auto& [log, fullDevice, line] : cases)
	{
		SCOPED_TRACE(line);
		fs::remove(_dir / "shot.png");
		int output = -1;
		std::thread head;
		if (fullDevice)
		{
			output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
		}
		else
		{
			std::array<int, 2> ends {};
			ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
			output = ends[1];
			head = std::thread(
			    [reading = ends[0]]
			    {
				    std::size_t lines = 0;
				    char c = 0;
				    while (lines < 2 && ::read(reading, &c, 1) == 1)
				    {
					    lines += c == '\n' ? 1 : 0;
				    }
				    ::close(reading);
			    });
		}
		ASSERT_GE(output, 0);
		auto options = Options();
		options.output = output;
		const auto result = RunProgram(ProgramPath("velmorand"),
		                               { "-n", "3", "-W", "320", "-H", "200", "-g", _game.string(), "-l", log,
		                                 "--screenshot-frame", "1", "--screenshot-path", "shot.png" },
		                               options);
		::close(output);
		if (head.joinable())
		{
			head.join();
		}
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, line + "\n");
		EXPECT_EQ(PictureWidth(_dir / "shot.png"), 320);
	}
}

// Standard output as a service manager gives it, a socket, and the log named as a file
// that reaches it: written through the descriptor, which a reopen of the name cannot
// reach (a socket does not open by name).
TEST_F(LogReader, TheLogNamedByStandardOutputReachesASocket)
{
	for (const std::string log : { "/dev/stdout", "/proc/thread-self/fd/1" })
	{
		SCOPED_TRACE(log);
		std::array<int, 2> ends {};
		ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0);
		Reader reader(ends[0], 0);
		reader.Resume();
		auto options = Options();
		options.output = ends[1];
		const auto result =
		    RunProgram(ProgramPath("velmorand"),
		               { "-n", "3", "-W", "160", "-H", "120", "-g", _game.string(), "-l", log }, options);
		::close(ends[1]);
		const auto read = reader.Collect();
		EXPECT_EQ(result.exitCode, 0) << result.err;
		EXPECT_EQ(result.err, "");
		EXPECT_EQ(velmorand::testing::CountOf(read, "A new run of velmorand begins\n"), 1u) << read;
		EXPECT_NE(read.find("EnTT version"), std::string::npos) << read;
	}
}

// A reader that opens the log and then takes nothing, or 512 bytes a second, while the
// game logs half a megabyte: SIGTERM is obeyed within a second, whatever the log is (a
// FIFO the game opens, or standard output, by name or as `stdout`), and what the reader
// did not take is counted on standard error, failing the run.
TEST_F(LogReader, AStalledReaderNeverHoldsTheGameAgainstAQuit)
{
	struct Case
	{
		const char* name;
		std::string log; // "fifo": a FIFO in the test's folder
		std::size_t pace;
	};
	const std::vector<Case> cases = {
		{ "a FIFO never read", "fifo", 0 },
		{ "a FIFO read 512 bytes a second", "fifo", 512 },
		{ "the terminal log into a pipe never read", "stdout", 0 },
		{ "standard output by name into a pipe never read", "/dev/stdout", 0 },
	};
	const auto fifo = _dir / "log.fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	for (const auto& [name, log, pace] : cases)
	{
		SCOPED_TRACE(name);
		std::optional<int> output;
		int reading = -1;
		if (log == "fifo")
		{
			reading = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		}
		else
		{
			std::array<int, 2> ends {};
			ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
			reading = ends[0];
			output = ends[1];
		}
		ASSERT_GE(reading, 0);
		Reader reader(reading, pace);
		// Well after the reader stopped keeping up: the pipe between them is full.
		std::optional<std::chrono::steady_clock::time_point> full;
		const auto result = StalledRun(log == "fifo" ? fifo.string() : log, output,
		                               [&]
		                               {
			                               if (!full && reader.Unread() >= 60000)
			                               {
				                               full = std::chrono::steady_clock::now();
			                               }
			                               return full && std::chrono::steady_clock::now() - *full > milliseconds(500);
		                               });
		if (output)
		{
			::close(*output);
		}
		const auto read = reader.Collect();
		EXPECT_FALSE(result.timedOut);
		ASSERT_TRUE(result.endAfterSignal.has_value());
		EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		EXPECT_EQ(result.exitCode, 1) << result.err;
		EXPECT_EQ(read.rfind("[", 0), 0u) << read.substr(0, 200);
		EXPECT_NE(read.find("A new run of velmorand begins\n"), std::string::npos);
		// Every line was taken or counted: the script lines not taken, the counts said at
		// the end and the quit line at least.
		const auto lost = LostLines(result.err, log == "fifo" ? fifo.string() : log);
		EXPECT_TRUE(lost.has_value()) << result.err;
		EXPECT_GE(lost.value_or(0) + velmorand::testing::CountOf(read, k_Line + "\n"), k_ScriptLines + 2);
	}
}

// What the game says last meets a standard error nobody reads (a pipe already full)
// and waits there for ever: the count of the log's lost lines as the game ends, a
// start-up failure while the game still stands, an error that escaped it. The quit
// still ends the process within a second of its signal, and with the status the run
// gives, 1, not 0.
TEST_F(LogReader, AQuitWhoseLastWordsMeetAFullStandardErrorEndsWithTheRunsStatus)
{
	const auto noLevel = _dir / "no level";
	fs::create_directories(noLevel);
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", noLevel.string() }).exitCode, 0);
	const auto empty = _dir / "empty";
	fs::create_directories(empty);
	const auto log = _dir / "velmorand.log";
	struct Case
	{
		const char* name;
		fs::path game;      // played by velmorand into the log file; none: the lost lines
		const char* logged; // the last line logged before standard error is written
	};
	const std::vector<Case> cases = {
		{ "the log's lost lines", {}, nullptr },
		{ "a start-up failure", noLevel, "Could not find script Scripts/Land1.txt" },
		{ "an error that escaped the game", empty, "Data/WeatherSystem/sky.y3d" },
	};
	for (const auto& [name, game, logged] : cases)
	{
		SCOPED_TRACE(name);
		const bool startUpFails = logged != nullptr;
		std::array<int, 2> logEnds {};
		ASSERT_EQ(::pipe2(logEnds.data(), O_CLOEXEC), 0);
		Reader reader(logEnds[0], 0);
		// Standard error, handed down to the game through the shell that starts it; the
		// run's own stays open beside it, so that the run is watched to its end.
		std::array<int, 2> error {};
		ASSERT_EQ(::pipe(error.data()), 0);
		::fcntl(error[0], F_SETFD, FD_CLOEXEC);
		::fcntl(error[1], F_SETFL, ::fcntl(error[1], F_GETFL) | O_NONBLOCK);
		const std::vector<char> filling(4096, 'x');
		while (::write(error[1], filling.data(), filling.size()) > 0)
		{
		}
		::fcntl(error[1], F_SETFL, ::fcntl(error[1], F_GETFL) & ~O_NONBLOCK);

		auto options = Options();
		options.output = logEnds[1];
		options.signal = SIGTERM;
		std::optional<std::chrono::steady_clock::time_point> since;
		options.signalWhen = [&]
		{
			// The log's pipe full; or the line logged from which start-up fails at once,
			// and says so on standard error.
			const bool reached = startUpFails ? fs::exists(log) && ReadText(log).find(logged) != std::string::npos
			                                  : reader.Unread() >= 60000;
			if (!since && reached)
			{
				since = std::chrono::steady_clock::now();
			}
			return since && std::chrono::steady_clock::now() - *since > milliseconds(startUpFails ? 1500 : 500);
		};
		options.laterSignals = { { milliseconds(3000), SIGKILL } };
		fs::remove(log);
		std::vector<std::string> command = { "-c", "exec \"$0\" \"$@\" 3>&2 2>&" + std::to_string(error[1]) };
		if (startUpFails)
		{
			command.insert(command.end(), { ProgramPath("velmorand").string(), "-b", "Noop", "-g", game.string(), "-l",
			                                log.string() });
		}
		else
		{
			command.insert(command.end(), { ProgramPath("unpausedgame").string(), "-W", "160", "-H", "120", "-g",
			                                _game.string(), "-l", "stdout" });
		}
		const auto result = RunProgram("/bin/bash", command, options);
		::close(logEnds[1]);
		::close(error[1]);
		std::string said(65536, '\0');
		said.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(error[0], said.data(), said.size()), 0)));
		::close(error[0]);
		reader.Collect();

		EXPECT_FALSE(result.timedOut);
		ASSERT_TRUE(result.endAfterSignal.has_value());
		EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		EXPECT_EQ(result.exitCode, 1) << result.err;
		// Nothing the game said got through: it waited on the full pipe.
		EXPECT_EQ(said, std::string(said.size(), 'x')) << said;
	}
}
