// The sample game played headless with the OpenGL back end on the offscreen video
// driver and the sound recorded by OpenAL's wave back end: a user's key unpauses
// the game, the turns move villagers and the challenge's statue over the ground,
// a bookmark flight plays its sound, and the last frame's screenshot shows the
// island, the water and the sky where the camera looks.

#include "3D/LandIslandInterface.h"
#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"
#include "Frames.h"
#include "Game.h"
#include "Locator.h"
#include "SampleGame.h"
#include "Walks.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>
#include <velmorand/cvvm/CVVM.h>

using namespace velmorand;
using namespace velmorand::testing::e2e;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;
namespace components = velmorand::ecs::components;

namespace
{
constexpr int k_Width = 320;
constexpr int k_Height = 240;
constexpr uint32_t k_Frames = 120;
constexpr uint32_t k_ClearColour = 0x274659;

void Push(SDL_Keycode key, uint16_t mod = KMOD_NONE)
{
	SDL_Event event {};
	event.type = SDL_KEYDOWN;
	event.key.keysym.sym = key;
	event.key.keysym.mod = mod;
	event.key.state = SDL_PRESSED;
	SDL_PushEvent(&event);
}

// What a pixel's view ray meets first: the land above the sea, the sea, or nothing
// below the horizon (the sky).
enum class Seen
{
	Terrain,
	Water,
	Sky,
	Unknown
};

Seen Trace(const Camera& camera, const LandIslandInterface& island, float x, float y)
{
	glm::vec3 origin;
	glm::vec3 direction;
	camera.DeprojectScreenToWorld({ x / k_Width, y / k_Height }, origin, direction);
	direction = glm::normalize(direction);
	for (float t = 1.0f; t < 6000.0f; t += 1.0f)
	{
		const auto p = origin + direction * t;
		const float ground = island.GetHeightAt({ p.x, p.z });
		if (p.y <= 0.0f && ground <= 0.0f)
		{
			return Seen::Water;
		}
		if (p.y <= ground)
		{
			return Seen::Terrain;
		}
	}
	return direction.y > 0.0f ? Seen::Sky : Seen::Unknown;
}

glm::ivec3 Median(std::vector<glm::ivec3> colours)
{
	glm::ivec3 median {};
	for (int c = 0; c < 3; ++c)
	{
		std::nth_element(colours.begin(), colours.begin() + static_cast<long>(colours.size() / 2), colours.end(),
		                 [c](const auto& a, const auto& b) { return a[c] < b[c]; });
		median[c] = colours[colours.size() / 2][c];
	}
	return median;
}

int Distance(glm::ivec3 a, glm::ivec3 b)
{
	return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

const glm::ivec3 k_Clear { (k_ClearColour >> 16) & 0xff, (k_ClearColour >> 8) & 0xff, k_ClearColour & 0xff };

class OpenGLRunTest : public ::testing::Test
{
protected:
	// OpenAL reads its configuration at the process's first device.
	static void SetUpTestSuite()
	{
		folder = std::make_unique<TempDir>();
		recording = *folder / "recording.wav";
		const auto conf = *folder / "wave.conf";
		velmorand::testing::WriteText(conf, "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
		                                    "frequency=44100\n\n[wave]\nfile=" +
		                                        recording.string() + "\n");
		setenv("ALSOFT_CONF", conf.c_str(), 1);
	}
	static void TearDownTestSuite() { folder.reset(); }

	static inline std::unique_ptr<TempDir> folder;
	static inline fs::path recording;
};
} // namespace

TEST_F(OpenGLRunTest, TurnsRunTheWorldAndTheFrameShowsIt)
{
	const auto game = SampleGame();
	const auto level = ReadLevel(game / "Scripts/Land1.txt");
	std::ifstream manifestFile(game / "samplegame.json");
	const auto manifest = nlohmann::json::parse(manifestFile);
	const auto shot = *folder / "last frame.png";
	const auto log = *folder / "velmorand.log";

	Arguments args;
	args.gamePath = game.string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::OpenGL;
	args.windowWidth = k_Width;
	args.windowHeight = k_Height;
	args.numFramesToSimulate = k_Frames;
	args.requestScreenshot = std::pair { k_Frames - 1, shot };
	args.logFile = log.string();
	args.logLevels.fill(spdlog::level::info);
	auto engine = std::make_unique<Game>(std::move(args));
	ASSERT_TRUE(engine->Initialize());

	// The user presses p to start the game, puts the mouse on the middle of the
	// window and, a moment later, stores bookmark 1 there and flies to it.
	SDL_WarpMouseInWindow(Locator::windowing.value().GetWindow(), k_Width / 2, k_Height / 2);
	Push(SDLK_p);
	std::thread user(
	    []
	    {
		    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
		    Push(SDLK_1, KMOD_LCTRL);
		    std::this_thread::sleep_for(std::chrono::milliseconds(300));
		    Push(SDLK_1);
	    });
	// With the level loaded and the game unpaused, every villager is sent on a short
	// walk over open ground, as a user does from the debug interface.
	constexpr float k_Walk = 12.0f;
	std::map<registry::Entity, std::pair<glm::vec2, glm::vec2>> walks; // start, goal
	Locator::eventManager.value().GetQueue<SDL_Event>().AddHandler(
	    [&walks](const SDL_Event& event)
	    {
		    if (event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_p || !walks.empty())
		    {
			    return;
		    }
		    auto& registry = Locator::ecsRegistry.value();
		    std::vector<std::pair<registry::Entity, glm::vec2>> villagers;
		    registry.View<components::Villager, components::Transform, components::WallHug>().Each(
		        [&](auto entity, auto&, const components::Transform& transform, auto&)
		        { villagers.emplace_back(entity, glm::vec2(transform.position.x, transform.position.z)); });
		    for (const auto& [entity, at] : villagers)
		    {
			    const auto goal = OpenGoal(registry, at, k_Walk, 2.0f);
			    StartWalk(registry, entity, goal);
			    walks[entity] = { at, goal };
		    }
	    });
	const auto started = std::chrono::steady_clock::now();
	const bool ran = engine->Run();
	const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	user.join();
	ASSERT_TRUE(ran);
	EXPECT_EQ(engine->GetFrameCount(), k_Frames);
	EXPECT_FALSE(engine->IsPaused());

	// Turns ran, at most one per 100 ms, and the challenge ticked once in each.
	const auto turns = engine->GetTurnCount();
	EXPECT_GE(turns, 10u) << seconds << " s";
	EXPECT_LE(turns, static_cast<uint32_t>(seconds * 10.0) + 1);
	EXPECT_EQ(Locator::cvvm.value().GetTicks(), turns);

	auto& registry = Locator::ecsRegistry.value();
	auto& island = Locator::landIsland.value();
	const auto onGround = [&island](const glm::vec3& p) { return std::abs(p.y - island.GetHeightAt({ p.x, p.z })); };

	// Villagers walked from where the level put them to their goals, on the ground.
	std::size_t villagers = 0;
	registry.View<components::Villager, components::Transform>().Each(
	    [&](auto entity, components::Villager&, components::Transform& transform)
	    {
		    ++villagers;
		    ASSERT_EQ(walks.count(entity), 1u);
		    const auto& [from, goal] = walks.at(entity);
		    const glm::vec2 now(transform.position.x, transform.position.z);
		    EXPECT_GT(glm::distance(from, goal), k_Walk - 1e-3f) << "an open way from " << from.x << "," << from.y;
		    EXPECT_LT(glm::distance(now, goal), 1e-3f) << now.x << "," << now.y << " for " << goal.x << "," << goal.y;
		    EXPECT_LT(onGround(transform.position), 0.05f) << now.x << "," << now.y;
	    });
	EXPECT_EQ(villagers, level.Count("CREATE_VILLAGER_POS"));
	EXPECT_EQ(walks.size(), villagers);

	// The challenge's statue stepped east one unit each half second, set on the
	// ground by its native; its helper script made a second statue, turned and scaled.
	const auto& statue = manifest.at("challenge").at("statue");
	const glm::vec3 statueStart(statue.at("start")[0], statue.at("start")[1], statue.at("start")[2]);
	const float step = statue.at("stepX");
	const float sleep = statue.at("sleepSeconds");
	const auto& helper = manifest.at("challenge").at("helperStatue");
	const glm::vec3 helperAt(helper.at("position")[0], helper.at("position")[1], helper.at("position")[2]);
	std::optional<glm::vec3> statueNow;
	std::optional<components::Transform> helperNow;
	registry.View<components::MobileStatic, components::Transform>().Each(
	    [&](auto, components::MobileStatic&, components::Transform& transform)
	    {
		    const auto& p = transform.position;
		    if (std::abs(p.z - statueStart.z) < 1e-3f && p.x > statueStart.x + 0.5f && p.x < statueStart.x + 1000.0f)
		    {
			    statueNow = p;
		    }
		    if (glm::distance(p, helperAt) < 1e-2f)
		    {
			    helperNow = transform;
		    }
	    });
	ASSERT_TRUE(statueNow) << "the statue left " << statueStart.x << "," << statueStart.z;
	const float steps = (statueNow->x - statueStart.x) / step;
	EXPECT_NEAR(steps, std::round(steps), 1e-3f);
	// Ten ticks make a second of the script's sleep.
	EXPECT_LE(steps, static_cast<float>(turns) / (sleep * 10.0f) + 1.0f) << turns << " turns";
	EXPECT_LT(onGround(*statueNow), 1e-2f);
	ASSERT_TRUE(helperNow) << "the helper's statue";
	EXPECT_NEAR(helperNow->scale.x, static_cast<float>(helper.at("scale")), 1e-4f);

	// The last frame: trace a grid of pixels through the camera that drew it and
	// compare what each class of pixel shows.
	const auto image = ReadPng(shot);
	ASSERT_EQ(image.width, k_Width);
	ASSERT_EQ(image.height, k_Height);
	const auto& camera = Locator::camera.value();
	std::map<Seen, std::vector<glm::ivec3>> seen;
	for (int y = 4; y < k_Height; y += 8)
	{
		for (int x = 4; x < k_Width; x += 8)
		{
			const auto what = Trace(camera, island, static_cast<float>(x), static_cast<float>(y));
			// Only pixels whose neighbours see the same, away from every edge.
			bool inside = true;
			for (const auto& [dx, dy] : { std::pair { -4, 0 }, { 4, 0 }, { 0, -4 }, { 0, 4 } })
			{
				inside =
				    inside && Trace(camera, island, static_cast<float>(x + dx), static_cast<float>(y + dy)) == what;
			}
			if (inside)
			{
				seen[what].push_back(image.At(x, y));
			}
		}
	}
	for (const auto what : { Seen::Terrain, Seen::Water, Seen::Sky })
	{
		ASSERT_GE(seen[what].size(), 8u) << "the camera sees " << static_cast<int>(what);
	}
	const auto terrain = Median(seen[Seen::Terrain]);
	const auto water = Median(seen[Seen::Water]);
	const auto sky = Median(seen[Seen::Sky]);
	const auto describe = [&]
	{
		return ::testing::Message() << "terrain " << terrain.r << "," << terrain.g << "," << terrain.b << " water "
		                            << water.r << "," << water.g << "," << water.b << " sky " << sky.r << "," << sky.g
		                            << "," << sky.b;
	};
	for (const auto& colour : { terrain, water, sky })
	{
		EXPECT_GT(Distance(colour, k_Clear), 24) << describe();
	}
	EXPECT_GT(Distance(terrain, water), 24) << describe();
	EXPECT_GT(Distance(terrain, sky), 24) << describe();
	EXPECT_GT(Distance(water, sky), 24) << describe();
	EXPECT_GT(water.b, water.r) << describe();

	engine.reset(); // closes the sound device and flushes the log

	// Nothing went wrong on the way.
	for (const auto& line : LogLines(log))
	{
		EXPECT_EQ(line.find("] [error] ["), std::string::npos) << line;
		EXPECT_EQ(line.find("] [critical] ["), std::string::npos) << line;
	}
	const auto text = velmorand::testing::ReadText(log);
	EXPECT_NE(text.find("Screenshot (320x240) saved at " + shot.string()), std::string::npos);

	// The flight's sound reached the device.
	SF_INFO info {};
	SNDFILE* file = sf_open(recording.c_str(), SFM_READ, &info);
	ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
	std::vector<int16_t> pcm(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
	pcm.resize(static_cast<size_t>(sf_readf_short(file, pcm.data(), info.frames)) * static_cast<size_t>(info.channels));
	sf_close(file);
	EXPECT_GT(info.frames, 44100 / 2) << "the device ran for the whole game";
	const auto loudest =
	    std::max_element(pcm.begin(), pcm.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
	ASSERT_NE(loudest, pcm.end());
	EXPECT_GT(std::abs(*loudest), 1000) << "the recording is silent";
}
