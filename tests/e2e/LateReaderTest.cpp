// The terminal log read late, as `velmorand -l stdout | less` is read once the run is
// over: the sample game, its level grown by lines that each log one, logs far more than
// a pipe holds, and the pipe's reader takes nothing until seconds after the run's last
// frame. Every line
// reaches it, as a run logged to a file has them, and the run exits with 0. A reader
// that never reads holds the run at its end only until a quit, which is obeyed within
// a second, with the lines it did not take counted.

#include "SampleGame.h"
#include "fixtures/TestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmorand::testing;
using velmorand::testing::e2e::LogLines;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace
{
// Some 1.7 MB of log from the level's load: 26 times what a pipe holds. (Villagers log
// only in game turns, and the game starts paused.)
constexpr int k_LoggingLines = 10000;

// A log's line without its time, which differs from run to run.
std::string Untimed(const std::string& line)
{
	static const std::regex time(R"(^\[[0-9-]+ [0-9:.]+\] )");
	return std::regex_replace(line, time, "", std::regex_constants::format_first_only);
}

std::vector<std::string> UntimedLines(const std::string& text)
{
	std::vector<std::string> lines;
	for (std::size_t at = 0; at < text.size();)
	{
		const auto end = text.find('\n', at);
		lines.push_back(Untimed(text.substr(at, end - at)));
		at = end == std::string::npos ? text.size() : end + 1;
	}
	return lines;
}

// All a pipe's reading end gives until its end of file, on a thread of its own that
// begins to read only once `start` answers true (asked every 10 ms; never, for null).
class LateReader
{
public:
	LateReader(int descriptor, std::function<bool()> start) : _descriptor(descriptor)
	{
		_thread = std::thread(
		    [this, start = std::move(start)]
		    {
			    while (!_stopped && !(start && start()))
			    {
				    std::this_thread::sleep_for(milliseconds(10));
			    }
			    std::array<char, 65536> buffer;
			    for (ssize_t count; (count = ::read(_descriptor, buffer.data(), buffer.size())) > 0;)
			    {
				    _read.append(buffer.data(), static_cast<std::size_t>(count));
			    }
		    });
	}
	~LateReader()
	{
		Collect();
		::close(_descriptor);
	}
	LateReader(const LateReader&) = delete;
	LateReader& operator=(const LateReader&) = delete;

	// Once no writer is left: all that was read, reading the rest now if it never began.
	const std::string& Collect()
	{
		_stopped = true;
		if (_thread.joinable())
		{
			_thread.join();
		}
		return _read;
	}

private:
	int _descriptor;
	std::string _read;
	std::atomic<bool> _stopped = false;
	std::thread _thread;
};

class LogReadLate : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		s_dir = std::make_unique<TempDir>();
		velmorand::testing::e2e::CopySampleGame(s_dir->Path());
		std::ofstream level(Game() / "Scripts/Land1.txt", std::ios::app);
		for (int i = 0; i < k_LoggingLines; ++i)
		{
			level << "SET_TOWN_UNINHABITABLE(1)\n";
		}
		level.close();
		// The same run logged to a file: the lines the terminal log must have.
		fs::remove(Shot());
		const auto logged = RunProgram(ProgramPath("velmorand"), Args(*s_dir / "whole.log"), Options());
		ASSERT_EQ(logged.exitCode, 0) << logged.err;
		ASSERT_GT(fs::file_size(*s_dir / "whole.log"), 16u * 65536u);
		for (const auto& line : LogLines(*s_dir / "whole.log"))
		{
			s_lines.push_back(Untimed(line));
		}
	}
	static void TearDownTestSuite() { s_dir.reset(); }

	static fs::path Game() { return *s_dir / "game"; }
	static fs::path Shot() { return *s_dir / "shot.png"; }

	// Three frames, the last one's screenshot taken as the run ends.
	static std::vector<std::string> Args(const fs::path& log)
	{
		return { "-g",
			     Game().string(),
			     "-n",
			     "3",
			     "-W",
			     "160",
			     "-H",
			     "120",
			     "-l",
			     log.string(),
			     "--screenshot-frame",
			     "2",
			     "--screenshot-path",
			     Shot().string() };
	}

	static RunOptions Options()
	{
		RunOptions options;
		options.workingDirectory = s_dir->Path();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		options.setEnv["ALSOFT_LOGFILE"] = "/dev/null";
		// The GL driver keeps allocations to the end that it cannot free.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		options.timeoutMs = 120000; // the kill timer
		return options;
	}

	// True once the run's last frame is done and `after` has passed since.
	static std::function<bool()> AfterTheLastFrame(milliseconds after)
	{
		return [after, since = std::optional<std::chrono::steady_clock::time_point>()]() mutable
		{
			if (!since && fs::exists(Shot()))
			{
				since = std::chrono::steady_clock::now();
			}
			return since && std::chrono::steady_clock::now() - *since > after;
		};
	}

	// The log's whole lines after the banner, which standard output holds before it.
	static std::vector<std::string> Logged(const std::string& read)
	{
		const auto begin = read.find("\n\n");
		const auto end = read.rfind('\n');
		return begin == std::string::npos || end <= begin + 1 ? std::vector<std::string> {}
		                                                      : UntimedLines(read.substr(begin + 2, end - begin - 1));
	}

	static inline std::unique_ptr<TempDir> s_dir;
	static inline std::vector<std::string> s_lines;
};
} // namespace

TEST_F(LogReadLate, AReaderThatComesSecondsAfterTheLastFrameGetsEveryLine)
{
	std::array<int, 2> ends {};
	ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
	LateReader reader(ends[0], AfterTheLastFrame(milliseconds(3000)));
	fs::remove(Shot());
	auto options = Options();
	options.output = ends[1];
	const auto result = RunProgram(ProgramPath("velmorand"), Args("stdout"), options);
	::close(ends[1]);
	const auto& read = reader.Collect();
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	EXPECT_EQ(result.err, "");
	EXPECT_EQ(Logged(read), s_lines);
}

TEST_F(LogReadLate, AReaderThatNeverReadsHoldsTheEndOnlyUntilAQuit)
{
	std::array<int, 2> ends {};
	ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
	LateReader reader(ends[0], nullptr);
	fs::remove(Shot());
	auto options = Options();
	options.output = ends[1];
	options.signal = SIGTERM;
	options.signalWhen = AfterTheLastFrame(milliseconds(1500));
	// One that does not obey it is killed within seconds, and so fails here.
	options.laterSignals = { { milliseconds(3000), SIGKILL } };
	const auto result = RunProgram(ProgramPath("velmorand"), Args("stdout"), options);
	::close(ends[1]);
	const auto& read = reader.Collect();
	EXPECT_FALSE(result.timedOut);
	ASSERT_TRUE(result.endAfterSignal.has_value());
	EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
	EXPECT_EQ(result.exitCode, 1) << result.err;
	// What the pipe holds was taken; the rest is counted.
	std::smatch lost;
	static const std::regex said("stdout: the log lost ([0-9]+) lines: its reader did not take them\n");
	ASSERT_TRUE(std::regex_match(result.err, lost, said)) << result.err;
	const auto taken = Logged(read);
	ASSERT_FALSE(taken.empty());
	ASSERT_LT(taken.size(), s_lines.size());
	EXPECT_EQ(taken,
	          std::vector<std::string>(s_lines.begin(), s_lines.begin() + static_cast<std::ptrdiff_t>(taken.size())));
	EXPECT_EQ(taken.size() + std::stoul(lost[1].str()), s_lines.size());
}
