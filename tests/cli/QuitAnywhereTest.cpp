// A quit ends the process within a second of its signal wherever the main thread is:
// a frame stuck in the driver, a frame that takes seconds; and whatever ends the run,
// the debug interface's settings are written whole. Through the built program, on SDL's
// offscreen driver with OpenGL.

#include "fixtures/IslandBuilder.h"
#include "fixtures/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
// The settings a user left: a window where it was moved, and a section ImGui has no
// reader for, which it drops as it writes the file.
const std::string k_GivenSettings = "[Window][Profiler]\nPos=123,45\nSize=300,200\nCollapsed=0\n\n"
                                    "[Old][Section]\nkept=no\n\n";
// Sent once the quit has had its second: a process still running then is one the quit
// did not end.
constexpr milliseconds k_PastTheSecond { 1500 };

class QuitAnywhere : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fs::create_directories(_game / "Scripts/Quests");
		WriteText(_game / "Scripts/Land1.txt", "");
		WriteText(_game / "Scripts/Quests/challenge.chl", "");
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", _game.string() }).exitCode, 0);
	}

	// In a window on SDL's offscreen driver, the frame's swap in the hands of the test.
	RunOptions Options(int swap, const std::string& what) const
	{
		RunOptions options;
		options.workingDirectory = _dir.Path();
		options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
		options.setEnv["ALSOFT_LOGFILE"] = (_dir / "openal.log").string();
		// The GL driver keeps allocations to the end that it cannot free.
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
		options.setEnv["LD_PRELOAD"] = ProgramPath("at_swap.so").string();
		options.setEnv["VELMORAND_SWAP_AT"] = std::to_string(swap);
		options.setEnv["VELMORAND_SWAP_FILE"] = SwapFile().string();
		options.setEnv["VELMORAND_SWAP_DO"] = what;
		options.timeoutMs = 120000; // the kill timer
		return options;
	}

	RunResult Run(RunOptions options) const
	{
		fs::remove(SwapFile());
		fs::remove(_dir / "velmorand.log");
		WriteText(_dir / "imgui.ini", k_GivenSettings);
		return RunProgram(ProgramPath("velmorand"), { "-W", "160", "-H", "120", "-g", _game.string() }, options);
	}

	// Ended as a quit within a second of its signal, with the quit line last.
	void ExpectAQuitWithinASecond(const RunResult& result, const std::string& quitLine) const
	{
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		ASSERT_TRUE(result.endAfterSignal.has_value());
		EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
		const auto log = ReadText(_dir / "velmorand.log");
		EXPECT_TRUE(log.ends_with("] " + quitLine + "\n"))
		    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
		EXPECT_EQ(velmorand::testing::CountOf(log, quitLine), 1u) << log;
	}

	// The settings file holds the window where it was left, as ImGui writes it, and
	// nothing beside it was left half-written.
	void ExpectTheSettingsWritten() const
	{
		const auto settings = ReadText(_dir / "imgui.ini");
		EXPECT_NE(settings.find("[Window][Profiler]\nPos=123,45\nSize=300,200\n"), std::string::npos) << settings;
		EXPECT_NE(settings.find("[Window][Debug##Default]\n"), std::string::npos) << settings;
		EXPECT_EQ(settings.find("[Old][Section]"), std::string::npos) << settings;
		for (const auto& entry : fs::directory_iterator(_dir.Path()))
		{
			const auto name = entry.path().filename().string();
			EXPECT_TRUE(name == "game" || name == "imgui.ini" || name == "velmorand.log" || name == "openal.log" ||
			            name == SwapFile().filename().string())
			    << name;
		}
	}

	[[nodiscard]] fs::path SwapFile() const { return _dir / "swapped"; }

	TempDir _dir;
	fs::path _game = _dir / "game";
};

} // namespace

// Esc, the window's close and the quit signals each end the run, and each writes the
// debug interface's settings, which the run read as it began.
TEST_F(QuitAnywhere, EveryQuitWritesTheDebugInterfacesSettings)
{
	struct Quit
	{
		const char* name;
		const char* swapDoes;
		int signal;
		const char* quitLine; // the log's last line; none for a user's quit
	};
	const std::vector<Quit> quits = {
		{ "Esc", "escape", 0, nullptr },
		{ "the window's close", "close", 0, nullptr },
		{ "SIGINT", "", SIGINT, "Quitting on SIGINT" },
		{ "SIGTERM", "", SIGTERM, "Quitting on SIGTERM" },
		{ "SIGHUP", "", SIGHUP, "Quitting on SIGHUP" },
	};
	for (const auto& quit : quits)
	{
		SCOPED_TRACE(quit.name);
		auto options = Options(3, quit.swapDoes);
		if (quit.signal != 0)
		{
			options.signal = quit.signal;
			options.signalWhen = [this] { return fs::exists(SwapFile()); };
		}
		const auto result = Run(options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, 0) << result.err;
		if (quit.quitLine != nullptr)
		{
			ExpectAQuitWithinASecond(result, quit.quitLine);
		}
		ExpectTheSettingsWritten();
	}
}

// A frame that waits in the driver for ever (here its swap) is where no quit is asked:
// the process still ends within a second of the signal, as a quit, the log's last line
// the quit's, the settings written whole.
TEST_F(QuitAnywhere, AFrameStuckInTheDriverEndsWithinASecondOfTheSignal)
{
	for (const auto& [signal, line] :
	     { std::pair { SIGTERM, "Quitting on SIGTERM" }, std::pair { SIGHUP, "Quitting on SIGHUP" } })
	{
		SCOPED_TRACE(line);
		auto options = Options(3, "block");
		options.signal = signal;
		options.signalWhen = [this] { return fs::exists(SwapFile()); };
		options.laterSignals = { { k_PastTheSecond, SIGKILL } };
		const auto result = Run(options);
		ExpectAQuitWithinASecond(result, line);
		ExpectTheSettingsWritten();
	}
}

// A start level of many trees draws each frame long, where a quit is asked only between
// frames: a signal during its frames still ends the process within a second.
TEST_F(QuitAnywhere, ASignalDuringTheLongFramesOfManyTreesEndsTheProcessWithinASecond)
{
	velmorand::testing::IslandSpec island;
	island.blocks.push_back(velmorand::testing::MakeIslandBlock(0, 0, 10));
	island.countries.push_back(velmorand::testing::MakeIslandCountry());
	fs::create_directories(_game / "Data/Landscape");
	velmorand::testing::WriteIsland(_game / "Data/Landscape/Land1.lnd", island);
	// 16 MB of lines, a level's text at its largest.
	constexpr int k_Trees = 470495;
	std::string level = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n";
	for (int i = 0; i < k_Trees; ++i)
	{
		level += "CREATE_TREE(0,\"" + std::to_string(10 + i % 300) + "," + std::to_string(10 + i / 300 % 300) +
		         "\",3,0,1000)\n";
	}
	WriteText(_game / "Scripts/Land1.txt", level);
	// Once the first frame is drawn: the signal comes in the next.
	auto options = Options(1, "");
	options.signal = SIGTERM;
	options.signalWhen = [this] { return fs::exists(SwapFile()); };
	options.laterSignals = { { k_PastTheSecond, SIGKILL } };
	const auto result = Run(options);

	ExpectAQuitWithinASecond(result, "Quitting on SIGTERM");
	ExpectTheSettingsWritten();
}
