// The game's full teardown is sound wherever a quit stopped its loads: the sample
// game's start-up, its level (landscape, footpaths, the island's bodies, buildings,
// villagers, trees) and its challenge, stopped at points spread over the whole load,
// then every service destroyed in order, as a game inside a larger program ends. The
// sanitizers see each teardown.

#include "Game.h"
#include "Locator.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <velmorand/LoadWork.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
class Teardown : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		unsetenv("DISPLAY");
		s_dir = new TempDir();
		const auto info = *s_dir / "info.dat";
		ASSERT_EQ(RunProgram(ProgramPath("infodatgen"), { "-o", info.string() }).exitCode, 0);
		ASSERT_EQ(
		    RunProgram(ProgramPath("samplegame"), { (*s_dir / "game").string(), info.string(), "--villagers", "20000" })
		        .exitCode,
		    0);
	}
	static void TearDownTestSuite()
	{
		delete s_dir;
		s_dir = nullptr;
	}

	// Start-up, the start level and two frames (OpenGL in a window on SDL's offscreen
	// driver, or Noop without one), the load stopped by a quit once its
	// checks have been asked `stopAt` times (0: never); then the game's end in full.
	// How many times the checks were asked.
	static uint64_t RunStoppedAt(rhi::RendererType renderer, uint64_t stopAt)
	{
		Arguments args;
		args.gamePath = (*s_dir / "game").string();
		args.startLevel = "Land1.txt";
		args.rendererType = renderer;
		args.windowWidth = 160;
		args.windowHeight = 120;
		args.numFramesToSimulate = 2;
		args.logFile = (*s_dir / "velmorand.log").string();
		args.logLevels.fill(spdlog::level::warn);
		auto game = std::make_unique<Game>(std::move(args));
		uint64_t asked = 0;
		// In place of the game's own check: the same quit, at a point the test chooses.
		load::SetQuitCheck(
		    [&]
		    {
			    if (++asked == stopAt)
			    {
				    raise(SIGTERM);
			    }
			    return game->IsQuitRequested();
		    });
		if (game->Initialize())
		{
			(void)game->Run();
		}
		EXPECT_EQ(stopAt != 0 && stopAt <= asked, game->IsQuitRequested());
		game.reset();
		return asked;
	}

	static inline TempDir* s_dir = nullptr;
};

// Every slot is empty after each teardown; a fault there (a body left in the physics
// world, a half-built object freed twice, a service used after the one it needs) ends
// the program under the sanitizers.
TEST_F(Teardown, EveryLoadStoppedAnywhereTearsDownInFull)
{
	for (const auto renderer : { rhi::RendererType::Noop, rhi::RendererType::OpenGL })
	{
		SCOPED_TRACE(rhi::GetRendererName(renderer));
		const uint64_t checks = RunStoppedAt(renderer, 0);
		ASSERT_GT(checks, 20u) << "the sample's load asks for a quit as it goes";
		std::set<uint64_t> points;
		for (uint64_t i = 1; i <= 8; ++i)
		{
			points.insert(i); // start-up's first files
		}
		constexpr uint64_t k_Spread = 30;
		for (uint64_t i = 0; i <= k_Spread; ++i)
		{
			points.insert(std::max<uint64_t>(1, checks * i / k_Spread));
		}
		for (const uint64_t point : points)
		{
			SCOPED_TRACE("stopped at check " + std::to_string(point) + " of " + std::to_string(checks));
			RunStoppedAt(renderer, point);
			EXPECT_FALSE(Locator::renderer);
			EXPECT_FALSE(Locator::windowing);
			EXPECT_FALSE(Locator::dynamicsSystem);
			EXPECT_FALSE(Locator::landIsland);
			EXPECT_FALSE(Locator::resources);
			EXPECT_FALSE(Locator::ecsRegistry);
			EXPECT_FALSE(Locator::cvvm);
		}
	}
}
} // namespace
