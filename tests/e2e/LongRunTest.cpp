// Thousands of frames and game turns on the sample game under the sanitizers, with
// the Noop renderer so that leak detection stays on: the live heap and the
// resident memory stay flat once the world has warmed up, and nothing leaks at exit.

#include "Common/EventManager.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"
#include "Game.h"
#include "Locator.h"
#include "SampleGame.h"
#include "Walks.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

// A small quarantine, so that freed blocks come back to the allocator and the
// resident size follows the live heap.
extern "C" const char* __asan_default_options()
{
	return "quarantine_size_mb=8";
}

// The sanitizer's count of live heap bytes, where the program runs under it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

using namespace velmorand;
using namespace velmorand::testing::e2e;
namespace fs = std::filesystem;

namespace
{
constexpr uint32_t k_Frames = 6000;

std::size_t ResidentBytes()
{
	std::ifstream statm("/proc/self/statm");
	std::size_t size = 0;
	std::size_t resident = 0;
	statm >> size >> resident;
	return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t HeapBytes()
{
	if (__sanitizer_get_current_allocated_bytes != nullptr)
	{
		return __sanitizer_get_current_allocated_bytes();
	}
	return mallinfo2().uordblks;
}

struct Sample
{
	uint32_t turn;
	std::size_t heap;
	std::size_t resident;
};
} // namespace

TEST(LongRun, ThousandsOfTurnsKeepMemoryFlat)
{
	velmorand::testing::TempDir dir;
	Arguments args;
	args.gamePath = SampleGame().string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::Noop;
	args.windowWidth = 640;
	args.windowHeight = 480;
	args.numFramesToSimulate = k_Frames;
	args.logFile = (dir / "velmorand.log").string();
	args.logLevels.fill(spdlog::level::warn);
	auto engine = std::make_unique<Game>(std::move(args));
	ASSERT_TRUE(engine->Initialize());

	// Without a window the events come from the test: p unpauses, then a tick every
	// 20 ms, on which the memory is sampled between two frames.
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
	std::vector<Sample> samples;
	bool sped = false;
	std::size_t walks = 0;
	Locator::eventManager.value().GetQueue<SDL_Event>().AddHandler(
	    [&](const SDL_Event& event)
	    {
		    if (!sped && event.type == SDL_KEYDOWN)
		    {
			    // As the debug GUI's game-speed menu does: a turn in every frame. And
			    // every villager is sent on a walk.
			    engine->SetGameSpeed(0.0001f);
			    sped = true;
			    auto& registry = Locator::ecsRegistry.value();
			    std::vector<std::pair<registry::Entity, glm::vec2>> villagers;
			    registry.View<ecs::components::Villager, ecs::components::Transform>().Each(
			        [&](auto entity, auto&, const ecs::components::Transform& transform)
			        { villagers.emplace_back(entity, glm::vec2(transform.position.x, transform.position.z)); });
			    for (const auto& [entity, at] : villagers)
			    {
				    StartWalk(registry, entity, OpenGoal(registry, at, 10.0f, 2.0f));
				    ++walks;
			    }
		    }
		    if (event.type == SDL_USEREVENT)
		    {
			    // Villagers that arrived walk on, so that the pathfinding works all along.
			    auto& registry = Locator::ecsRegistry.value();
			    std::vector<std::pair<registry::Entity, glm::vec2>> idle;
			    registry.View<ecs::components::Villager, ecs::components::Transform, ecs::components::WallHug>().Each(
			        [&](auto entity, auto&, const ecs::components::Transform& transform, auto&)
			        {
				        const glm::vec2 at(transform.position.x, transform.position.z);
				        if (registry.AllOf<ecs::components::MoveStateFinalStepTag>(entity))
				        {
					        idle.emplace_back(entity, at);
				        }
			        });
			    for (const auto& [entity, at] : idle)
			    {
				    StartWalk(registry, entity, OpenGoal(registry, at, 10.0f, 2.0f));
				    ++walks;
			    }
			    samples.push_back({ engine->GetTurnCount(), HeapBytes(), ResidentBytes() });
		    }
	    });
	SDL_Event key {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_p;
	SDL_PushEvent(&key);
	std::atomic<bool> done = false;
	std::thread ticker(
	    [&done]
	    {
		    while (!done)
		    {
			    SDL_Event tick {};
			    tick.type = SDL_USEREVENT;
			    SDL_PushEvent(&tick);
			    std::this_thread::sleep_for(std::chrono::milliseconds(20));
		    }
	    });
	const bool ran = engine->Run();
	done = true;
	ticker.join();
	ASSERT_TRUE(ran);
	EXPECT_EQ(engine->GetFrameCount(), k_Frames);
	const auto turns = engine->GetTurnCount();
	EXPECT_GE(turns, k_Frames * 9 / 10);
	EXPECT_GT(walks, 2 * ReadLevel(SampleGame() / "Scripts/Land1.txt").Count("CREATE_VILLAGER_POS"))
	    << "villagers walked on and on";

	// Warm-up is the first quarter of the turns; from then on the memory must not
	// grow with the turns.
	ASSERT_GE(samples.size(), 8u);
	const auto warm =
	    std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.turn >= turns / 4; });
	ASSERT_NE(warm, samples.end());
	const auto& last = samples.back();
	ASSERT_GT(last.turn, warm->turn + turns / 2);
	const auto growth = [](std::size_t from, std::size_t to) { return to > from ? to - from : 0; };
	EXPECT_LT(growth(warm->heap, last.heap), 256u * 1024)
	    << "live heap " << warm->heap << " -> " << last.heap << " over turns " << warm->turn << " -> " << last.turn;
	EXPECT_LT(growth(warm->resident, last.resident), 16u * 1024 * 1024)
	    << "resident " << warm->resident << " -> " << last.resident;
	::testing::Test::RecordProperty("turns", static_cast<int>(turns));
	::testing::Test::RecordProperty("heapAfterWarmUp", std::to_string(warm->heap));
	::testing::Test::RecordProperty("heapAtEnd", std::to_string(last.heap));
	::testing::Test::RecordProperty("residentAfterWarmUp", std::to_string(warm->resident));
	::testing::Test::RecordProperty("residentAtEnd", std::to_string(last.resident));

	engine.reset();
	SDL_QuitSubSystem(SDL_INIT_EVENTS);
	// LeakSanitizer checks at exit that the game released everything.
}
