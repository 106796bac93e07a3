#pragma once
// The game made from a small generated game directory, for the suites that run it:
// Noop start-up with the renderer and GUI swapped for recorders, and challenge images
// run through real turns.

#include "Common/EventManager.h"
#include "Debug/DebugGuiInterface.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Locator.h"
#include "Recorders.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velmorand::testing
{

// Lets turns run from the first frame on: the start level pauses the clock again.
struct UnpauseEveryFrame : debug::gui::DebugGuiInterface
{
	Game& game;
	explicit UnpauseEveryFrame(Game& g) : game(g) {}
	bool StealsFocus() const override { return false; }
	void SetScale(float) override {}
	bool ProcessEvent(const SDL_Event&) override { return false; }
	bool Loop() override
	{
		game.SetPaused(false);
		game.SetGameSpeed(0.0f);
		return false;
	}
	void Draw() override {}
};

class GameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		unsetenv("DISPLAY"); // message boxes must not wait for a user
		std::filesystem::create_directories(_dir / "game/Scripts/Quests");
		WriteText(_dir / "game/Scripts/Land1.txt", "");
		WriteText(_dir / "game/Scripts/Quests/challenge.chl", "");
		// The packs, fixed meshes, sky and info.dat start-up requires.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", (_dir / "game").string() }).exitCode, 0);
		DefaultArguments();
	}
	// Noop start-up of the generated game, logging everything to LogPath; a game started
	// takes the arguments, so a test that starts another sets them again.
	void DefaultArguments()
	{
		_args = Arguments {};
		_args.gamePath = (_dir / "game").string();
		_args.startLevel = "Land1.txt";
		_args.rendererType = rhi::RendererType::Noop;
		_args.windowWidth = 640;
		_args.windowHeight = 480;
		_args.guiScale = 1.5f;
		_args.logFile = LogPath().string();
		_args.logLevels.fill(spdlog::level::trace);
	}
	void TearDown() override { _game.reset(); }

	std::filesystem::path LogPath() const { return _dir / "velmorand.log"; }
	std::string LogText()
	{
		_game.reset(); // the loggers are flushed when the game goes
		return ReadText(LogPath());
	}

	Game& Make()
	{
		_game = std::make_unique<Game>(std::move(_args));
		return *_game;
	}

	// Noop start-up, then the renderer and GUI swapped for recorders.
	Game& Start()
	{
		auto& game = Make();
		EXPECT_TRUE(game.Initialize());
		_renderer = &Locator::renderer.emplace<RecordingRenderer>();
		_gui = &Locator::debugGui.emplace<RecordingGui>();
		return game;
	}

	// The image as the challenge, then `frames` frames with a turn in every one.
	Game& RunChallengeTurns(const CVVMImageBuilder& image, uint32_t frames)
	{
		WriteBytes(_dir / "game/Scripts/Quests/challenge.chl", image.Build());
		_args.numFramesToSimulate = frames;
		auto& game = Start();
		Config().running = true;
		Locator::debugGui.emplace<UnpauseEveryFrame>(game);
		EXPECT_TRUE(game.Run());
		return game;
	}

	void Emit(const SDL_Event& event) { Locator::eventManager.value().GetQueue<SDL_Event>().Emit(event); }
	EngineConfig& Config() { return Locator::engineConfig.value(); }

	TempDir _dir;
	Arguments _args;
	std::unique_ptr<Game> _game;
	RecordingRenderer* _renderer = nullptr;
	RecordingGui* _gui = nullptr;
};

} // namespace velmorand::testing
