// The terminal log read late, as `velmorand -l stdout | less` is read once the run is
// over: a game whose challenge has 10,000 callers of a native that is not carried out
// in its first turn logs far more than a pipe holds (each caller's line written until
// the lines remembered are full), and the pipe's reader takes nothing until seconds
// after the run's last frame. Every line reaches it and the run exits with 0. A reader
// that never reads holds the run at its end only until a quit, which is obeyed within
// a second, with the lines it did not take counted.

#include "fixtures/HostileImages.h"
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
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace
{
const std::string k_Line = "CHLApi Function SpiritEject() not implemented.";
// The callers' lines written before the lines remembered are full: some 400 KB, six
// times what a pipe holds.
constexpr std::size_t k_ScriptLines = 4096;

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
		fs::create_directories(Game() / "Scripts/Quests");
		WriteText(Game() / "Scripts/Land1.txt", "");
		const auto challenge = NativeCallersImage(10000, { { SpiritEjectNative, 1, 0 } });
		WriteBytes(Game() / "Scripts/Quests/challenge.chl", challenge.Build());
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", Game().string() }).exitCode, 0);
	}
	static void TearDownTestSuite() { s_dir.reset(); }

	static fs::path Game() { return *s_dir / "game"; }
	static fs::path Shot() { return *s_dir / "shot.png"; }

	// The game with its turns running (the challenge's first among them), for 60 frames,
	// the last one's screenshot taken as the run ends.
	static std::vector<std::string> Args(const fs::path& log)
	{
		return { "-g",
			     Game().string(),
			     "-n",
			     "60",
			     "-W",
			     "160",
			     "-H",
			     "120",
			     "-l",
			     log.string(),
			     "--screenshot-frame",
			     "59",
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

	// The log's whole lines (the game has no banner before them).
	static std::vector<std::string> Logged(const std::string& read)
	{
		const auto end = read.rfind('\n');
		return end == std::string::npos ? std::vector<std::string> {} : UntimedLines(read.substr(0, end));
	}

	static inline std::unique_ptr<TempDir> s_dir;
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
	const auto result = RunProgram(ProgramPath("unpausedgame"), Args("stdout"), options);
	::close(ends[1]);
	const auto& read = reader.Collect();
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	EXPECT_EQ(result.err, "");
	const auto logged = Logged(read);
	ASSERT_FALSE(logged.empty());
	EXPECT_EQ(velmorand::testing::CountOf(read, k_Line + "\n"), k_ScriptLines);
	// The counts said at the end, after the last frame, are the last line: nothing was cut.
	EXPECT_NE(logged.back().find("more lines were left out"), std::string::npos) << read.substr(read.size() - 600);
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
	const auto result = RunProgram(ProgramPath("unpausedgame"), Args("stdout"), options);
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
	EXPECT_LT(velmorand::testing::CountOf(read, k_Line + "\n"), k_ScriptLines);
	EXPECT_GE(taken.size() + std::stoul(lost[1].str()), k_ScriptLines);
}
