// What scripts' objects cost the frames that draw them, through the real game on OpenGL
// (the offscreen video driver) at 160x120: eight tasks loop on CREATE_WITH_ANGLE_AND_SCALE
// from the first turn, a turn in every frame. Objects a thousand times their size are
// refused; objects that fill the scripts' room where the camera looks are drawn, and
// either way the turns keep coming and the memory stays near the game's own.

#include "Common/BuiltCosts.h"
#include "Common/EventManager.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Game.h"
#include "Locator.h"
#include "SampleGame.h"
#include "fixtures/HostileImages.h"
#include "fixtures/KillTimer.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/LoadAccount.h>
#include <velmorand/cvvm/CVVM.h>

// A small quarantine lets the resident size follow the live heap.
extern "C" const char* __asan_default_options()
{
	return "quarantine_size_mb=8";
}

using namespace velmorand;
using namespace velmorand::testing::e2e;
using velmorand::testing::CreateCall;
using velmorand::testing::CreateLoopImage;
using velmorand::testing::CreateWithAngleAndScaleNative;
using velmorand::testing::KillTimer;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;

namespace
{
constexpr uint32_t k_Frames = 12;

// The resident size's peak since the last reset, and the reset.
std::size_t PeakResidentBytes()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
	{
		if (line.rfind("VmHWM:", 0) == 0)
		{
			return std::stoull(line.substr(6)) * 1024;
		}
	}
	return 0;
}

void ResetPeakResident()
{
	std::ofstream("/proc/self/clear_refs") << "5";
}

struct Played
{
	uint32_t frames = 0;
	uint32_t turns = 0;
	std::size_t objects = 0;        // mobile statics where the loop puts them
	std::size_t residentGrowth = 0; // the peak while playing over the size at its start
};

// The sample game with the image as its challenge, unpaused by a key with a turn in
// every frame, for k_Frames frames. With `room`, the game's load account is left only
// that much of its bound once the level stands.
Played Play(const fs::path& game, const CreateCall& call, const std::string& name, uint64_t room = 0)
{
	// Eight tasks, yielding every 8192 creations: the first turn spends its budget.
	velmorand::testing::WriteBytes(game / "Scripts/Quests/challenge.chl", CreateLoopImage(8, 8192, call).Build());
	Arguments args;
	args.gamePath = game.string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::OpenGL;
	args.windowWidth = 160;
	args.windowHeight = 120;
	args.numFramesToSimulate = k_Frames;
	args.logFile = (game / (name + ".log")).string();
	args.logLevels.fill(spdlog::level::warn);
	auto engine = std::make_unique<Game>(std::move(args));
	EXPECT_TRUE(engine->Initialize());
	load::BuiltCost taken;
	Locator::eventManager.value().GetQueue<SDL_Event>().AddHandler(
	    [&engine, &taken, room](const SDL_Event& event)
	    {
		    if (event.type == SDL_KEYDOWN)
		    {
			    engine->SetGameSpeed(0.0001f); // as the debug GUI's game speed does
			    if (room != 0)
			    {
				    EXPECT_TRUE(taken.TryAdd(load::BuiltBound() - load::Built() - room));
			    }
		    }
	    });
	SDL_Event key {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_p;
	SDL_PushEvent(&key);

	Played played;
	{
		const KillTimer timer(name, std::chrono::seconds(120));
		const std::size_t before = PeakResidentBytes();
		ResetPeakResident();
		EXPECT_TRUE(engine->Run());
		const std::size_t peak = PeakResidentBytes();
		played.residentGrowth = peak > before ? peak - before : 0;
	}
	played.frames = engine->GetFrameCount();
	played.turns = engine->GetTurnCount();
	Locator::ecsRegistry.value().View<ecs::components::MobileStatic, ecs::components::Transform>().Each(
	    [&](const ecs::components::MobileStatic&, const ecs::components::Transform& transform)
	    { played.objects += transform.position == glm::vec3(call.position[0], call.position[1], call.position[2]); });
	::testing::Test::RecordProperty(name + ": resident growth", std::to_string(played.residentGrowth));
	return played;
}
} // namespace

TEST(ScriptObjectsFrame, FramesAndTurnsKeepComingWhateverScriptsMake)
{
	TempDir folder;
	const auto game = CopySampleGame(folder.Path());
	// Where the level puts the camera's focus, on the ground.
	const auto focus = ParseGroundPosition(ReadLevel(game / "Scripts/Land1.txt").First("START_CAMERA_POS")->args.at(0));
	// What one object costs, whatever its mesh.
	const uint64_t drawn = cost::DrawnObject;
	struct Case
	{
		const char* name;
		CreateCall call;
		std::size_t objects;
		uint64_t room = 0; // of the game's load account, when not all of it
	};
	const Case cases[] = {
		{ "a thousand times the mesh", { CreateWithAngleAndScaleNative, 0.0f, 1000.0f }, 0 },
		{ "the room full at scale 1 where the camera looks",
		  { CreateWithAngleAndScaleNative, 0.5f, 1.0f, { focus.x, 30.0f, focus.z } },
		  cvvm::CVVM::MaxObjects },
		{ "the game's account full after ten objects",
		  { CreateWithAngleAndScaleNative, 0.5f, 1.0f, { focus.x, 30.0f, focus.z } },
		  10,
		  10 * drawn + drawn / 2 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto played = Play(game, c.call, c.name, c.room);
		EXPECT_EQ(played.frames, k_Frames);
		EXPECT_EQ(played.objects, c.objects);
		if (c.room != 0)
		{
			// Each creation past it ends as the native's error, said once for the script.
			const auto log = velmorand::testing::ReadText(game / (std::string(c.name) + ".log"));
			const std::string refused = "native CREATE_WITH_ANGLE_AND_SCALE failed: it would build more than a "
			                            "game's files may (";
			const auto first = log.find(refused);
			EXPECT_NE(first, std::string::npos) << log;
			EXPECT_EQ(log.find(refused, first + 1), std::string::npos) << log;
			EXPECT_NE(log.find("; the script goes on after the call\n", first), std::string::npos) << log;
		}
		// A turn in every frame but the first, which came before the key.
		EXPECT_GE(played.turns, k_Frames - 2);
		// The first frames of a game grow it by some 60 MB (the driver's own), and the
		// scripts' objects by a few more.
		EXPECT_LT(played.residentGrowth, 128u * 1024 * 1024);
	}
}
