// A quit on a machine every processor of which is busy twice over, through the built
// program in a window on SDL's offscreen driver with OpenGL: the process, the system's
// freeing of its memory included, is gone within a second of the signal. Run alone, as
// it keeps the machine busy.

#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

using velmorand::testing::ProgramPath;
using velmorand::testing::ReadText;
using velmorand::testing::RunOptions;
using velmorand::testing::RunProgram;
using velmorand::testing::TempDir;
using velmorand::testing::WriteText;
namespace fs = std::filesystem;

namespace
{

// Threads that spin at the test's own priority, two for each processor the test may run
// on, from the moment it starts them to its end.
class BusyMachine
{
public:
	~BusyMachine()
	{
		_stop = true;
		for (auto& thread : _threads)
		{
			thread.join();
		}
	}

	void Start()
	{
		cpu_set_t processors;
		CPU_ZERO(&processors);
		const int count = sched_getaffinity(0, sizeof(processors), &processors) == 0 ? CPU_COUNT(&processors) : 1;
		for (int i = 0; i < 2 * count; ++i)
		{
			_threads.emplace_back(
			    [this]
			    {
				    while (!_stop.load(std::memory_order_relaxed))
				    {
				    }
			    });
		}
	}

private:
	std::atomic<bool> _stop = false;
	std::vector<std::thread> _threads;
};

} // namespace

// After a large load (temple meshes that each build a mesh of many parts), once the
// window draws, the machine is made busy and the quit sent.
TEST(BusyMachineQuit, EndsTheProcessWithinASecondOfTheSignal)
{
	TempDir dir;
	const auto game = dir / "game";
	fs::create_directories(game / "Scripts/Quests");
	WriteText(game / "Scripts/Land1.txt", "");
	WriteText(game / "Scripts/Quests/challenge.chl", "");
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode, 0);
	const auto mesh = velmorand::testing::TempleMeshOfParts(250);
	for (int i = 0; i < 100; ++i)
	{
		velmorand::testing::WriteBytes(game / ("Data/Citadel/OutsideMeshes/many" + std::to_string(i) + ".zzz"), mesh);
	}

	BusyMachine busy;
	RunOptions options;
	options.workingDirectory = dir.Path();
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["ALSOFT_LOGFILE"] = (dir / "openal.log").string();
	// The driver's shader cache, with the thread that writes it, in a folder of the test's.
	options.setEnv["MESA_SHADER_CACHE_DIR"] = (dir / "shader-cache").string();
	options.unsetEnv = { "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE" };
	// The GL driver keeps allocations to the end that it cannot free.
	options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
	options.timeoutMs = 120000; // the kill timer
	options.signal = SIGTERM;
	const auto log = dir / "velmorand.log";
	options.signalWhen = [&]
	{
		if (!fs::exists(log) || ReadText(log).find("loads no landscape") == std::string::npos)
		{
			return false;
		}
		busy.Start();
		return true;
	};
	const auto result =
	    RunProgram(ProgramPath("velmorand"), { "-W", "160", "-H", "120", "-g", game.string() }, options);
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	ASSERT_TRUE(result.endAfterSignal.has_value());
	EXPECT_LT(*result.endAfterSignal, std::chrono::seconds(1)) << result.endAfterSignal->count() << " ms";
	const auto text = ReadText(log);
	EXPECT_TRUE(text.ends_with("] Quitting on SIGTERM\n"))
	    << text.substr(text.size() - std::min<std::size_t>(text.size(), 2000));
}
