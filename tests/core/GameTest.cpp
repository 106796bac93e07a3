#include "Game.h"

#include "3D/LandIslandInterface.h"
#include "Audio/AudioManagerInterface.h"
#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "Common/Log.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "GameFixture.h"
#include "Locator.h"
#include "Recorders.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <velmorand/cvvm/CVVM.h>

using namespace velmorand;
using velmorand::testing::ProgramPath;
using velmorand::testing::RunProgram;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;
using velmorand::testing::GameTest;
using velmorand::testing::UnpauseEveryFrame;

namespace
{
std::vector<std::pair<const char*, bool>> SlotStates()
{
	std::vector<std::pair<const char*, bool>> states;
	const auto add = [&](const auto& slot) { states.emplace_back(slot.name(), slot.has_value()); };
	add(Locator::camera);
	add(Locator::engineConfig);
	add(Locator::windowing);
	add(Locator::renderer);
	add(Locator::cameraBookmarkSystem);
	add(Locator::ecsRegistry);
	add(Locator::ecsMap);
	add(Locator::profiler);
	add(Locator::pathfindingSystem);
	add(Locator::livingActionSystem);
	add(Locator::cvvm);
	add(Locator::debugGui);
	add(Locator::dynamicsSystem);
	add(Locator::gameAction);
	add(Locator::eventManager);
	add(Locator::handSystem);
	add(Locator::renderingSystem);
	add(Locator::audioManager);
	add(Locator::fileSystem);
	add(Locator::resources);
	add(Locator::infoConstants);
	add(Locator::chlApi);
	add(Locator::ocean);
	add(Locator::landIsland);
	add(Locator::playerSystem);
	add(Locator::sky);
	add(Locator::templeInterior);
	add(Locator::randomNumberManager);
	add(Locator::townSystem);
	return states;
}

SDL_Event KeyDown(SDL_Keycode key, uint16_t mod = KMOD_NONE)
{
	SDL_Event event {};
	event.type = SDL_KEYDOWN;
	event.key.keysym.sym = key;
	event.key.keysym.mod = mod;
	return event;
}

SDL_Event OfType(uint32_t type)
{
	SDL_Event event {};
	event.type = type;
	return event;
}

SDL_Event MouseButton(uint32_t type, uint8_t button)
{
	SDL_Event event {};
	event.type = type;
	event.button.button = button;
	return event;
}

} // namespace

TEST_F(GameTest, ConstructionFillsCameraAndSettings)
{
	_args.windowWidth = 65535;
	_args.numFramesToSimulate = 7;
	_args.vsync = true;
	auto& game = Make();
	EXPECT_EQ(Game::Instance, &game);
	EXPECT_TRUE(game.IsPaused());
	EXPECT_EQ(game.GetFrameCount(), 0u);
	EXPECT_EQ(game.GetTurnCount(), 0u);
	EXPECT_EQ(Locator::camera.value().GetFocus(), glm::vec3(0.0f));
	const auto& config = Config();
	EXPECT_FALSE(config.running);
	EXPECT_EQ(config.windowResolution, glm::u16vec2(65535, 480));
	EXPECT_EQ(config.numFramesToSimulate, 7u);
	EXPECT_TRUE(config.vsync);
	EXPECT_FLOAT_EQ(config.guiScale, 1.5f);
	EXPECT_EQ(config.rendererType, rhi::RendererType::Noop);
	for (const auto name : LoggerNames)
	{
		ASSERT_NE(spdlog::get(std::string(name)), nullptr) << name;
	}
	_game.reset();
	EXPECT_EQ(Game::Instance, nullptr);
	EXPECT_EQ(spdlog::get("game"), nullptr);
}

TEST_F(GameTest, TheLogFileShowsInfoLinesWithinASecondWhileTheGameRuns)
{
	auto& game = Make();
	SPDLOG_LOGGER_INFO(Log("ai"), "a line below the flush-on level");
	// Well past the one-second flush, with room for a loaded machine.
	std::string text;
	for (int i = 0; i < 50 && text.find("a line below the flush-on level") == std::string::npos; ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		text = velmorand::testing::ReadText(LogPath());
	}
	EXPECT_NE(text.find("] [ai] [info] [GameTest.cpp:"), std::string::npos) << text;
	EXPECT_EQ(Game::Instance, &game) << "the game is still running";

	// The flusher stops with the loggers; the next game's lines are flushed again.
	_game.reset();
	_args.logFile = (_dir / "second.log").string();
	Make();
	SPDLOG_LOGGER_INFO(Log("game"), "the second game's line");
	text.clear();
	for (int i = 0; i < 50 && text.find("the second game's line") == std::string::npos; ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		text = velmorand::testing::ReadText(_dir / "second.log");
	}
	EXPECT_NE(text.find("the second game's line"), std::string::npos) << text;
}

TEST_F(GameTest, MissingGamePathFillsNoGameSlot)
{
	for (const auto& gamePath : { std::string(), (_dir / "absent").string() })
	{
		SetUp();
		_args.gamePath = gamePath;
		auto& game = Make();
		EXPECT_FALSE(game.Initialize());
		for (const auto& [name, filled] : SlotStates())
		{
			const std::string slot = name;
			const bool engineSlot = slot == "camera" || slot == "engineConfig" || slot == "renderer" ||
			                        slot == "profiler" || slot == "debugGui" || slot == "eventManager" ||
			                        slot == "fileSystem" || slot == "randomNumberManager" || slot == "audioManager" ||
			                        slot == "chlApi" || slot == "cvvm";
			EXPECT_EQ(filled, engineSlot) << slot;
		}
		EXPECT_NE(LogText().find("[game] [error] [GameStartUp.cpp:"), std::string::npos);
		EXPECT_NE(velmorand::testing::ReadText(LogPath()).find("Failed to find the GameDir."), std::string::npos);
	}
}

TEST_F(GameTest, ShutDownLeavesNoSlotFilled)
{
	Start();
	EXPECT_TRUE(Locator::landIsland.has_value());
	EXPECT_THROW((void)Locator::landIsland.value().GetHeightAt({ 0.0f, 0.0f }), std::runtime_error);
	_game.reset();
	for (const auto& [name, filled] : SlotStates())
	{
		EXPECT_FALSE(filled) << name;
	}
	const auto log = velmorand::testing::ReadText(LogPath());
	EXPECT_NE(log.find("EnTT version: 3.13.2"), std::string::npos);
	EXPECT_NE(log.find("GLM: version 1.0.1"), std::string::npos);
}

TEST(StartLevel, Resolution)
{
	filesystem::DefaultFileSystem fileSystem;
	struct Case
	{
		fs::path startLevel;
		fs::path expectedLevel;
		std::optional<fs::path> expectedAdditional;
	};
	const std::vector<Case> cases = {
		{ "Land1.txt", "Scripts/Land1.txt", std::nullopt },
		{ "Playgrounds/two.txt", "Scripts/Playgrounds/two.txt", std::nullopt },
		{ "/games/x/Scripts/Levels/a.txt", "/games/x/Scripts/Levels/a.txt", fs::path("/games/x") },
		{ "/games/x/Scripts/a.txt", "/games/x/Scripts/a.txt", fs::path("/games/x") },
		{ "/levels/mine/a.txt", "/levels/mine/a.txt", fs::path("/levels/mine") },
		{ "/Scripts/a.txt", "/Scripts/a.txt", fs::path("/") },
	};
	for (const auto& c : cases)
	{
		const auto location = ResolveStartLevel(c.startLevel, fileSystem);
		EXPECT_EQ(location.startLevel, c.expectedLevel) << c.startLevel;
		EXPECT_EQ(location.additionalPath, c.expectedAdditional) << c.startLevel;
	}
}

TEST(GameTurn, DuePredicate)
{
	using std::chrono::milliseconds;
	const std::vector<std::tuple<float, milliseconds, bool>> cases = {
		{ 1.0f, milliseconds(0), false },   { 1.0f, milliseconds(99), false }, { 1.0f, milliseconds(100), true },
		{ 2.0f, milliseconds(199), false }, { 2.0f, milliseconds(200), true }, { 0.5f, milliseconds(49), false },
		{ 0.5f, milliseconds(50), true },   { 0.0f, milliseconds(0), true },
	};
	for (const auto& [speed, elapsed, due] : cases)
	{
		EXPECT_EQ(IsGameTurnDue(speed, elapsed), due) << speed << " x " << elapsed.count() << " ms";
	}
}

TEST_F(GameTest, WindowlessRunEndsInTheFirstFrame)
{
	_args.numFramesToSimulate = 5;
	auto& game = Start();
	EXPECT_EQ(game.GetStartLevel(), fs::path("Scripts/Land1.txt"));
	EXPECT_TRUE(game.Run());
	EXPECT_EQ(game.GetFrameCount(), 0u);
	EXPECT_TRUE(_renderer->scenes.empty());
	EXPECT_EQ(_renderer->frames, 0);
}

TEST_F(GameTest, FrameLoopDrawsTheRequestedFramesWithTheScreenshotInPlaceOfTheGui)
{
	_args.numFramesToSimulate = 4;
	_args.requestScreenshot = std::make_pair(2u, fs::path("shot.png"));
	auto& game = Start();
	auto& dynamics = Locator::dynamicsSystem.emplace<velmorand::testing::RecordingDynamics>();
	Config().running = true;
	EXPECT_TRUE(game.Run());

	EXPECT_EQ(game.GetFrameCount(), 4u);
	EXPECT_EQ(_renderer->frames, 4);
	ASSERT_EQ(_renderer->scenes.size(), 4u);
	const auto& scene = _renderer->scenes.front();
	EXPECT_EQ(scene.viewId, graphics::RenderViewId::Main);
	EXPECT_EQ(scene.camera, &Locator::camera.value());
	EXPECT_EQ(scene.entities, &Locator::ecsRegistry.value());
	EXPECT_FALSE(scene.cullBack);
	EXPECT_TRUE(scene.drawTestModel);
	ASSERT_EQ(_renderer->screenshots.size(), 1u);
	EXPECT_EQ(_renderer->screenshots[0], std::make_pair(2, fs::path("shot.png")));
	EXPECT_FALSE(game.GetRequestedScreenshot().has_value());
	EXPECT_EQ(_gui->draws, 3);
	// Five updates: no physics step in the first, the last one in full.
	EXPECT_EQ(_gui->loops, 5);
	EXPECT_EQ(_gui->scales, std::vector<float>(5, 1.5f));
	EXPECT_EQ(dynamics.steps.size(), 4u);
	EXPECT_EQ(dynamics.transformCopies, 4);
	// The loaded entities' bodies join the world once, before the loop.
	EXPECT_EQ(dynamics.registrations, 1);
	// Paused: no turn ran.
	EXPECT_EQ(game.GetTurnCount(), 0u);
	EXPECT_NE(LogText().find("Requesting a screenshot at frame 2..."), std::string::npos);
}

TEST_F(GameTest, TurnsRunOnlyWhenUnpausedAndDue)
{
	_args.numFramesToSimulate = 3;
	auto& game = Start();
	Config().running = true;
	// Run loads the start level, which pauses again: unpause from the first GUI loop.
	Locator::debugGui.emplace<UnpauseEveryFrame>(game);
	EXPECT_TRUE(game.Run());
	EXPECT_EQ(game.GetTurnCount(), 4u);
	EXPECT_GT(game.GetLastGameTurnTime().time_since_epoch().count(), 0);
}

TEST_F(GameTest, RunStopsWithoutLevelOrChallenge)
{
	fs::remove(_dir / "game/Scripts/Quests/challenge.chl");
	auto& game = Start();
	EXPECT_FALSE(game.Run());
	fs::remove(_dir / "game/Scripts/Land1.txt");
	EXPECT_FALSE(game.Run());
	const auto log = LogText();
	EXPECT_NE(log.find("Challenge file not found at " + (_dir / "game/Scripts/Quests/challenge.chl").string()),
	          std::string::npos);
	EXPECT_NE(log.find("Could not find script Scripts/Land1.txt"), std::string::npos);
}

TEST_F(GameTest, EventHandling)
{
	auto& game = Start();
	auto& config = Config();
	struct Case
	{
		SDL_Event event;
		bool running;
	};
	const std::vector<Case> cases = {
		{ OfType(SDL_QUIT), false },     { KeyDown(SDLK_a), true },
		{ KeyDown(SDLK_ESCAPE), false }, { MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), true },
		{ OfType(SDL_USEREVENT), true },
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(game.ProcessEvents(c.event), c.running) << c.event.type;
	}
	EXPECT_FALSE(config.running) << "no event has reached the handler yet";
	Emit(KeyDown(SDLK_a));
	EXPECT_TRUE(config.running);

	// Without a window every close is another window's.
	SDL_Event close = OfType(SDL_WINDOWEVENT);
	close.window.event = SDL_WINDOWEVENT_CLOSE;
	close.window.windowID = 1;
	Emit(close);
	EXPECT_TRUE(config.running);

	EXPECT_TRUE(game.IsPaused());
	Emit(KeyDown(SDLK_p));
	EXPECT_FALSE(game.IsPaused());
	Emit(KeyDown(SDLK_p));
	EXPECT_TRUE(game.IsPaused());

	Emit(KeyDown(SDLK_F1));
	EXPECT_TRUE(_renderer->debug);
	Emit(KeyDown(SDLK_F1));
	EXPECT_FALSE(_renderer->debug);

	SDL_Event resize = OfType(SDL_WINDOWEVENT);
	resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
	resize.window.data1 = 800;
	resize.window.data2 = 70000; // cut to 16 bits
	Emit(resize);
	ASSERT_EQ(_renderer->resets.size(), 1u);
	EXPECT_EQ(_renderer->resets[0], glm::u16vec2(800, 70000 & 0xFFFF));
	ASSERT_EQ(_renderer->views.size(), 1u);
	EXPECT_EQ(_renderer->views[0].id, graphics::RenderViewId::Main);
	EXPECT_EQ(_renderer->views[0].clear, 0x274659ffu);

	// The GUI takes the event: neither the game nor the flag sees it.
	_gui->takeEvents = true;
	Emit(KeyDown(SDLK_p));
	Emit(OfType(SDL_QUIT));
	EXPECT_TRUE(game.IsPaused());
	EXPECT_TRUE(config.running);
	EXPECT_FALSE(game.IsQuitRequested());
	EXPECT_EQ(_gui->events, 9);
}

// An event that asks to quit ends the loop whatever follows it in the same frame: a tap
// of Esc whose release comes in the frame of its press, a close of the game's window or
// SDL's quit followed by other events.
TEST_F(GameTest, AQuitIsNotTakenBackByTheEventsAfterItInItsFrame)
{
	const Arguments args = _args;
	SDL_Event close = OfType(SDL_WINDOWEVENT);
	close.window.event = SDL_WINDOWEVENT_CLOSE;
	close.window.windowID = velmorand::testing::FakeWindow {}.id;
	SDL_Event release = KeyDown(SDLK_ESCAPE);
	release.type = SDL_KEYUP;
	const std::vector<std::pair<const char*, std::vector<SDL_Event>>> frames = {
		{ "Esc pressed and released", { KeyDown(SDLK_ESCAPE), release } },
		{ "window closed, then the mouse moved", { close, OfType(SDL_MOUSEMOTION), KeyDown(SDLK_a) } },
		{ "quit, then a key", { OfType(SDL_QUIT), KeyDown(SDLK_a) } },
	};
	for (const auto& [name, events] : frames)
	{
		SCOPED_TRACE(name);
		_args = args;
		auto& game = Start();
		Locator::windowing.emplace<velmorand::testing::FakeWindow>();
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
		Config().running = true;
		EXPECT_TRUE(game.Update()) << "a frame without events goes on";
		for (auto event : events)
		{
			ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
		}
		EXPECT_FALSE(game.Update());
		EXPECT_FALSE(Config().running);
		EXPECT_TRUE(game.IsQuitRequested());
		_game.reset();
	}
}

TEST_F(GameTest, HeldButtonsFollowPressAndRelease)
{
	auto& game = Start();
	Emit(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
	EXPECT_TRUE(game.IsHandGripping());
	Emit(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
	Emit(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
	EXPECT_TRUE(game.IsHandGripping());
	Emit(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE));
	EXPECT_FALSE(game.IsHandGripping());
	// A release whose press went elsewhere does not invert the state.
	Emit(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
	EXPECT_FALSE(game.IsHandGripping());
}

TEST_F(GameTest, BookmarkKeysStoreAndFlyBack)
{
	Start();
	auto& bookmarks = Locator::cameraBookmarkSystem.emplace<velmorand::testing::SimpleBookmarks>();
	auto& camera = Locator::camera.value();
	const glm::vec3 storedOrigin(10.0f, 20.0f, 30.0f);
	camera.SetOrigin(storedOrigin);
	Emit(KeyDown(SDLK_3, KMOD_LCTRL));
	auto& registry = Locator::ecsRegistry.value();
	ASSERT_NE(registry.TryGet<ecs::components::CameraBookmark>(bookmarks.entities[2]), nullptr);
	EXPECT_EQ(registry.Get<ecs::components::CameraBookmark>(bookmarks.entities[2]).savedOrigin, storedOrigin);

	// The camera model flies there: by the waypoint, then to the bookmark.
	const auto fly = [&camera]
	{
		for (int i = 0; i < 10; ++i)
		{
			camera.Update(std::chrono::microseconds(100000));
		}
	};
	camera.SetOrigin({ 1.0f, 20.0f, 3.0f }).SetFocus({ 4.0f, 5.0f, 6.0f });
	Emit(KeyDown(SDLK_5)); // never set: no flight
	fly();
	EXPECT_EQ(camera.GetOrigin(Camera::Interpolation::Target), glm::vec3(1.0f, 20.0f, 3.0f));
	Emit(KeyDown(SDLK_3));
	fly();
	EXPECT_EQ(camera.GetOrigin(Camera::Interpolation::Target), storedOrigin);
	// Looking at the hand's point when it was stored (the origin).
	const glm::vec3 view = glm::normalize(camera.GetFocus(Camera::Interpolation::Target) - storedOrigin);
	EXPECT_NEAR(glm::distance(view, glm::normalize(-storedOrigin)), 0.0f, 1e-5f);
}

TEST_F(GameTest, HandGoesToTheOriginWithoutAWindow)
{
	_args.numFramesToSimulate = 1;
	auto& game = Start();
	auto& hands = Locator::handSystem.emplace<velmorand::testing::FixedHands>();
	hands.initialPosition = { 5.0f, 5.0f, 5.0f }; // the hands the start level makes
	Config().running = true;
	EXPECT_TRUE(game.Run());
	auto& hand = Locator::ecsRegistry.value().Get<ecs::components::Transform>(hands.hands[0]);
	EXPECT_EQ(hand.position, glm::vec3(0.0f));
	EXPECT_EQ(hand.rotation, glm::mat3(0.0f));
	EXPECT_EQ(game.GetHandTransform(), glm::mat4(1.0f)); // untouched without a window
	EXPECT_TRUE(_renderer->debugCrossPoses.empty());

	// While gripping, the hand stays where it is.
	hand.position = { 7.0f, 0.0f, 0.0f };
	Emit(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
	Config().running = true;
	Config().numFramesToSimulate = 0;
	EXPECT_TRUE(game.Update());
	EXPECT_EQ(hand.position, glm::vec3(7.0f, 0.0f, 0.0f));
}

TEST_F(GameTest, WindowEvents)
{
	auto& game = Start();
	auto& window = Locator::windowing.emplace<velmorand::testing::FakeWindow>();
	auto& config = Config();

	SDL_Event close = OfType(SDL_WINDOWEVENT);
	close.window.event = SDL_WINDOWEVENT_CLOSE;
	close.window.windowID = window.id + 1;
	Emit(close);
	EXPECT_TRUE(config.running);

	Emit(KeyDown(SDLK_f));
	Emit(KeyDown(SDLK_f));
	EXPECT_EQ(window.modes, std::vector<windowing::DisplayMode>(2, windowing::DisplayMode::Fullscreen));

	// The hand follows the mouse ray onto the water plane, or onto what physics hits.
	window.size = { 200, 100 };
	auto& camera = Locator::camera.value();
	camera.SetOrigin({ 0.0f, 100.0f, 50.0f });
	camera.SetProjectionMatrixPerspective(70.0f, 2.0f, 1.0f, 65536.0f);
	config.running = true;
	EXPECT_TRUE(game.Update());
	const auto& onWater = game.GetHandTransform();
	EXPECT_NEAR(onWater[3].y, 0.0f, 1e-3f);
	EXPECT_LT(onWater[3].z, 0.0f); // the mouse at the top left looks beyond the focus
	EXPECT_NEAR(glm::length(glm::vec3(onWater[0])), 50.0f, 1e-3f);
	ASSERT_EQ(_renderer->debugCrossPoses.size(), 1u);
	// At the camera's target focus.
	EXPECT_EQ(_renderer->debugCrossPoses[0],
	          glm::translate(glm::mat4(1.0f), camera.GetFocus(Camera::Interpolation::Target)));

	auto& dynamics = Locator::dynamicsSystem.emplace<velmorand::testing::RecordingDynamics>();
	dynamics.hitAt = glm::vec3(1.0f, 2.0f, 3.0f);
	auto& hands = Locator::handSystem.emplace<velmorand::testing::FixedHands>();
	EXPECT_TRUE(game.Update());
	EXPECT_EQ(glm::vec3(game.GetHandTransform()[3]), glm::vec3(1.0f, 2.0f, 3.0f));
	const auto& hand = Locator::ecsRegistry.value().Get<ecs::components::Transform>(hands.hands[0]);
	EXPECT_EQ(hand.position, glm::vec3(1.0f, 3.5f, 3.0f));

	// The game's own window closing ends the game.
	close.window.windowID = window.id;
	Emit(close);
	EXPECT_FALSE(config.running);
	EXPECT_FALSE(game.Update());
}

namespace
{
// LandControlAll starts `workers` tasks that each count to 1000 and yield, turn after
// turn: together they spend the whole instruction budget of every tick.
velmorand::testing::CVVMImageBuilder BusyWorkersImage(uint32_t workers)
{
	using velmorand::cvvm::DataType;
	using velmorand::cvvm::Opcode;
	using velmorand::testing::Op;
	namespace mode = velmorand::cvvm::mode;
	velmorand::testing::CVVMImageBuilder b;
	constexpr uint32_t local = 1; // each script's only local
	const uint32_t start = b.Emit(Op(Opcode::PUSH, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, workers));
	b.Emit(Op(Opcode::LT, 0, DataType::INT));
	const uint32_t started = b.Emit(Op(Opcode::JZ, mode::Forward, DataType::NONE, 0u));
	b.Emit(Op(Opcode::RUN, mode::Async, DataType::NONE, 2u));
	b.Emit(Op(Opcode::PUSH, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 1u));
	b.Emit(Op(Opcode::ADD, 0, DataType::INT));
	b.Emit(Op(Opcode::POP, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::JMP, mode::Forward, DataType::NONE, start));
	b.code[started].data = velmorand::cvvm::VMValue(b.Emit(Op(Opcode::JMP, 0, DataType::NONE, b.Here())));

	const uint32_t work = b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 0u));
	b.Emit(Op(Opcode::POP, mode::Reference, DataType::NONE, local));
	const uint32_t count = b.Emit(Op(Opcode::PUSH, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 1000u));
	b.Emit(Op(Opcode::LT, 0, DataType::INT));
	const uint32_t counted = b.Emit(Op(Opcode::JZ, mode::Forward, DataType::NONE, 0u));
	b.Emit(Op(Opcode::PUSH, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 1u));
	b.Emit(Op(Opcode::ADD, 0, DataType::INT));
	b.Emit(Op(Opcode::POP, mode::Reference, DataType::NONE, local));
	b.Emit(Op(Opcode::JMP, mode::Forward, DataType::NONE, count));
	b.code[counted].data = velmorand::cvvm::VMValue(b.Emit(Op(Opcode::JMP, 0, DataType::NONE, work))); // yields
	b.AddScript("LandControlAll", start, { "started" });
	b.AddScript("Worker", work, { "n" });
	return b;
}

// Unpauses from the first frame on with a turn in every frame, and tells another thread
// when the first turn is about to begin.
struct UnpauseAndTell final : UnpauseEveryFrame
{
	std::atomic<bool>& turnBegins;
	UnpauseAndTell(Game& g, std::atomic<bool>& begins) : UnpauseEveryFrame(g), turnBegins(begins) {}
	bool Loop() override
	{
		UnpauseEveryFrame::Loop();
		turnBegins = true;
		return false;
	}
};
} // namespace

// SIGTERM, SIGINT and the window's close reach a game inside a long turn: the turn starts
// no further script run and the loop ends within a second, as on any quit.
TEST_F(GameTest, AQuitIsObeyedWithinASecondDuringALongTurn)
{
	velmorand::testing::WriteBytes(_dir / "game/Scripts/Quests/challenge.chl", BusyWorkersImage(4000).Build());
	const Arguments args = _args;
	const auto signal = [](int number) { return [number] { kill(getpid(), number); }; };
	const auto closeWindow = []
	{
		SDL_Event close {};
		close.type = SDL_WINDOWEVENT;
		close.window.event = SDL_WINDOWEVENT_CLOSE;
		close.window.windowID = velmorand::testing::FakeWindow {}.id;
		SDL_PushEvent(&close);
	};
	const std::vector<std::tuple<const char*, std::function<void()>, const char*>> quits = {
		{ "SIGTERM", signal(SIGTERM), "Quitting on SIGTERM" },
		{ "SIGINT", signal(SIGINT), "Quitting on SIGINT" },
		{ "window closed", closeWindow, nullptr },
	};
	using Clock = std::chrono::steady_clock;
	for (const auto& [name, ask, line] : quits)
	{
		SCOPED_TRACE(name);
		_args = args;
		auto& game = Start();
		Locator::windowing.emplace<velmorand::testing::FakeWindow>();
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
		Config().running = true;
		std::atomic<bool> turnBegins = false;
		Locator::debugGui.emplace<UnpauseAndTell>(game, turnBegins);
		std::atomic<Clock::rep> askedAt = 0;
		std::thread asker(
		    [&, &ask = ask]
		    {
			    while (!turnBegins)
			    {
				    std::this_thread::sleep_for(std::chrono::milliseconds(1));
			    }
			    // Into the turn, which takes a few hundred milliseconds here.
			    std::this_thread::sleep_for(std::chrono::milliseconds(10));
			    askedAt = Clock::now().time_since_epoch().count();
			    ask();
		    });
		alarm(120); // the kill timer: a quit that is not obeyed ends the test program
		EXPECT_TRUE(game.Run());
		const auto ended = Clock::now();
		alarm(0);
		asker.join();
		const auto took = ended - Clock::time_point(Clock::duration(askedAt.load()));
		EXPECT_LT(took, std::chrono::seconds(1))
		    << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
		// The first turn was cut short, and no frame was drawn after it.
		EXPECT_EQ(game.GetTurnCount(), 1u);
		EXPECT_LT(Locator::cvvm.value().GetExecutedInstructions(), cvvm::CVVM::MaxTickInstructions);
		EXPECT_EQ(game.GetFrameCount(), 0u);
		EXPECT_TRUE(game.IsQuitRequested());
		const auto log = LogText();
		if (line != nullptr)
		{
			EXPECT_NE(log.find(line), std::string::npos) << log;
		}
	}
}

// Start-up loads file after file, here thousands of broken temple meshes that are each
// logged and skipped: SDL's quit, which the close of the game's window also gives, stops
// it between two of them, and the run then ends before its first frame.
TEST_F(GameTest, SDLsQuitDuringStartUpIsObeyedBetweenTheFilesItLoads)
{
	constexpr std::size_t k_Meshes = 3000;
	for (std::size_t i = 0; i < k_Meshes; ++i)
	{
		velmorand::testing::WriteBytes(_dir / fmt::format("game/Data/Citadel/OutsideMeshes/cut{}.zzz", i),
		                               { 1, 2, 3, 4, 5, 6 });
	}
	const std::string skipped = ": Data is too large to inflate\n";
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
	std::atomic<bool> started = false;
	std::thread quitter(
	    [&]
	    {
		    while (!started || velmorand::testing::ReadText(LogPath()).find(skipped) == std::string::npos)
		    {
			    std::this_thread::sleep_for(std::chrono::milliseconds(1));
		    }
		    SDL_Event quit {};
		    quit.type = SDL_QUIT;
		    SDL_PushEvent(&quit);
	    });
	auto& game = Make();
	started = true;
	alarm(120); // the kill timer
	EXPECT_TRUE(game.Initialize());
	quitter.join();
	EXPECT_TRUE(game.IsQuitRequested());
	EXPECT_TRUE(game.Run());
	alarm(0);
	EXPECT_EQ(game.GetFrameCount(), 0u);
	const auto log = LogText();
	std::size_t skips = 0;
	for (auto at = log.find(skipped); at != std::string::npos; at = log.find(skipped, at + 1))
	{
		++skips;
	}
	EXPECT_GE(skips, 1u);
	EXPECT_LT(skips, k_Meshes);
	// Neither the start level nor the challenge was looked at.
	EXPECT_EQ(log.find("footpath file"), std::string::npos) << log;
}

namespace
{
// Unpaused with a turn in every frame; in its second loop the debug GUI loads a level
// as its menu does, just after a SIGTERM, so that the load stops at once.
struct LoadALevelOnAQuit final : UnpauseEveryFrame
{
	fs::path level;
	int loops = 0;
	LoadALevelOnAQuit(Game& g, fs::path l) : UnpauseEveryFrame(g), level(std::move(l)) {}
	bool Loop() override
	{
		UnpauseEveryFrame::Loop();
		if (++loops == 2)
		{
			raise(SIGTERM);
			EXPECT_TRUE(game.LoadMap(level));
		}
		return false;
	}
};
} // namespace

// A level load that a quit stops returns before the level's bodies join the world:
// neither the rest of its frame nor a later frame steps or ticks anything on it.
TEST_F(GameTest, AQuitThatStopsALevelLoadLeavesTheWorldUnstepped)
{
	velmorand::testing::WriteText(_dir / "game/Scripts/Land2.txt", "VERSION(2.0)\nVERSION(2.0)\n");
	_args.numFramesToSimulate = 5;
	auto& game = Start();
	auto& dynamics = Locator::dynamicsSystem.emplace<velmorand::testing::RecordingDynamics>();
	Config().running = true;
	Locator::debugGui.emplace<LoadALevelOnAQuit>(game, "Scripts/Land2.txt");
	EXPECT_TRUE(game.Run());
	// The start level's bodies only; the second frame's step came before its GUI loop.
	EXPECT_EQ(dynamics.registrations, 1);
	EXPECT_EQ(dynamics.steps.size(), 1u);
	EXPECT_EQ(game.GetTurnCount(), 1u);
	EXPECT_FALSE(game.Update());
	EXPECT_EQ(dynamics.steps.size(), 1u);
	EXPECT_EQ(dynamics.transformCopies, 1);
	EXPECT_NE(LogText().find("The load of Scripts/Land2.txt stopped before line 1: a quit was asked for"),
	          std::string::npos);
}
