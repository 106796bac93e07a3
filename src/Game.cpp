// The game's life and its frame loop: the services made and ended around it, the
// run from the start level to the last frame, a frame's update and draw, the hand,
// the screenshots asked for and the end of the run.

#include "Game.h"

#include "3D/LandIslandInterface.h"
#include "3D/OceanInterface.h"
#include "3D/SkyInterface.h"
#include "Audio/AudioManagerInterface.h"
#include "CHLApi/NativeSupport.h"
#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "Common/Log.h"
#include "Common/LogSink.h"
#include "Common/Loggers.h"
#include "Common/NotEnoughMemory.h"
#include "Common/Profiler.h"
#include "Common/RunLines.h"
#include "Debug/DebugGuiInterface.h"
#include "Debug/GuiSettings.h"
#include "ECS/Components/Transform.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "ECS/Systems/PhysicsMemory.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "EngineConfig.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/RendererInterface.h"
#include "Input/GameActionInterface.h"
#include "Locator.h"
#include "OutputPaths.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <velmorand/LoadWork.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{

Game* Game::Instance = nullptr;

namespace
{
// Before main, so that the physics library has never allocated from another allocator.
[[maybe_unused]] const bool k_PhysicsUsesProgramMemory = (physics::UseProgramAllocator(), true);

// What a game's end left standing after a quit goes with the process (its quick end),
// or, when the process exits without that, here in full and in order: registered as the
// game ends, so that it runs before every static object goes, while SDL still stands.
void EndWhatWasLeft()
{
	try
	{
		ShutDownServices();
	}
	catch (...)
	{
		// Memory ran out: the process is ending, and the system takes the rest.
	}
	SDL_Quit();
}

// Where the quit line is said from, whichever thread says it.
spdlog::source_loc QuitLineSource()
{
	return { __FILE__, __LINE__, SPDLOG_FUNCTION };
}
} // namespace

bool IsGameTurnDue(float gameSpeedMultiplier, std::chrono::nanoseconds sinceLastTurn)
{
	const float interval = gameSpeedMultiplier * 100.0f * 1000000.0f;
	return !(interval > static_cast<float>(sinceLastTurn.count()));
}

Game::Game(Arguments&& args)
    : _gamePath(args.gamePath), _startLevel(args.startLevel),
      _logFile(LogsToFile(args.logFile) ? args.logFile : std::string()), _requestScreenshot(args.requestScreenshot),
      _commandLineScreenshot(args.requestScreenshot)
{
	Locator::camera.emplace(glm::vec3(0.0f));
	try
	{
		_log = SetUpLoggers(args, { __FILE__, __LINE__, SPDLOG_FUNCTION }, [this] { return _quit.Asked(); });
	}
	catch (...)
	{
		// The loggers made so far ask this game for a quit: they go before it does.
		spdlog::shutdown();
		throw;
	}
	try
	{
		Instance = this;
		// The debug interface's own files are held to the screenshot's rules.
		SetOutputJudge([this](const std::filesystem::path& output)
		               { return ScreenshotOutputProblem(output, _gamePath, _startLevel, _logFile); });
		// Every reader and loader asks it as it goes, so a quit ends a load inside its file.
		load::SetQuitCheck([this] { return _quit.Check(); });
		// A quit the main thread does not end in time (a long frame, a wait in a library).
		QuitRequest::SetEndWork([this, logger = Log("game")](QuitRequest::Clock::time_point deadline)
		                        { return EndForTheWatch(*logger, deadline); });
		// The game's end may outlast a quit's deadline (its log's last words into a full
		// pipe): the watch then ends the process with the log's failure, touching
		// nothing of the game.
		_endWorkAfter = [log = std::weak_ptr(_log)](QuitRequest::Clock::time_point)
		{
			const auto held = log.lock();
			return held && held->Failed() ? 1 : 0;
		};

		auto& config = Locator::engineConfig.emplace();
		config.numFramesToSimulate = args.numFramesToSimulate;
		config.rendererType = args.rendererType;
		config.windowResolution = { static_cast<uint16_t>(args.windowWidth), static_cast<uint16_t>(args.windowHeight) };
		config.displayMode = args.displayMode;
		config.vsync = args.vsync;
		config.guiScale = args.guiScale;
	}
	catch (...)
	{
		try
		{
			throw;
		}
		catch (const std::bad_alloc&)
		{
			// In the log while it is open; main says it on standard error.
			LogNotEnoughMemory(load::NotEnoughMemory("start-up"));
		}
		catch (...)
		{
		}
		QuitRequest::SetEndWork({});
		load::SetQuitCheck({});
		Instance = nullptr;
		EndLoggers(*_log);
		throw;
	}
}

Game::~Game()
{
	load::SetQuitCheck({});
	// A quit ends the process: freeing what it built may take seconds (millions of
	// meshes' parts), so only what has effects outside the process is done, and the
	// rest is left to the system. A game inside a larger program (the tests) frees it all.
	std::function<bool()> leaveTheRest;
	if (QuitRequest::EndsTheProcess())
	{
		leaveTheRest = [this] { return _quit.Asked(); };
	}
	s_leftToTheSystem = !ShutDownServices(leaveTheRest);
	// The debug interface's settings, also from a GUI a quit left standing.
	debug::gui::SaveKeptSettings();
	// A signal during the teardown is a quit too, said last.
	SayQuit();
	QuitRequest::SetEndWork(std::move(_endWorkAfter));
	SetOutputJudge({});
	// What is left still needs SDL: the window, the GL context its GPU objects live in.
	if (!s_leftToTheSystem)
	{
		SDL_Quit();
	}
	else
	{
		// As SDL_Quit would, the desktop's own display mode back.
		if (Locator::windowing && Locator::windowing.value().GetWindow() != nullptr)
		{
			SDL_SetWindowFullscreen(Locator::windowing.value().GetWindow(), 0);
		}
		if (static bool registered = false; !registered)
		{
			registered = std::atexit(EndWhatWasLeft) == 0;
		}
	}
	EndLoggers(*_log);
	// A pointer to a destroyed game must not be followed.
	if (Instance == this)
	{
		Instance = nullptr;
	}
}

bool Game::Run()
{
	try
	{
		return load::NamingStep("the frame loop", [this] { return RunFromStartLevel(); });
	}
	catch (const load::NotEnoughMemory& error)
	{
		SayNotEnoughMemory(error);
		return false;
	}
}

bool Game::RunFromStartLevel()
{
	WatchQuitEvents(); // the window may have been replaced since start-up
	// A quit asked for during start-up or the level's load ends the run as any quit does.
	if (_quit.Check())
	{
		return EndRun();
	}
	if (!LoadMap(_startLevel))
	{
		return StartUpFailed(fmt::format("Could not find script {}", _startLevel.string()));
	}
	if (_quit.Check())
	{
		return EndRun();
	}
	// The loop then runs on without island, physics or level services.
	if (!_levelLoadedLandscape)
	{
		SPDLOG_LOGGER_WARN(Log("game"), "The level {} loads no landscape", _startLevel.string());
	}

	if (!StartChallenge())
	{
		return _startUpError.empty() ? EndRun() : false;
	}

	if (Locator::ecsMap)
	{
		Locator::ecsMap.value().Rebuild();
	}

	auto& config = Locator::engineConfig.value();
	auto& renderer = Locator::renderer.value();
	if (Locator::windowing)
	{
		const auto size = glm::u16vec2(Locator::windowing.value().GetSize());
		renderer.ConfigureView(graphics::RenderViewId::Main, size, ClearColour);
	}
	if (Locator::ocean)
	{
		const auto& reflection = Locator::ocean.value().GetReflectionFramebuffer();
		renderer.ConfigureView(graphics::RenderViewId::Reflection, { reflection.GetWidth(), reflection.GetHeight() },
		                       ClearColour);
	}
	// A start level that loads no landscape leaves the placeholder island, which has
	// no footprint target.
	if (config.drawIsland && HasLandscape())
	{
		const auto& footprint = Locator::landIsland.value().GetFootprintFramebuffer();
		renderer.ConfigureView(graphics::RenderViewId::Footprint, { footprint.GetWidth(), footprint.GetHeight() }, 0);
	}
	if (Locator::sky)
	{
		Locator::sky.value().SetTime(config.timeOfDay);
	}

	_frameCount = 0;
	// A frame, a turn or a draw may say a line again and again: each is said once and
	// counted, the counts said at the run's end.
	CountRunLines();
	const auto start = std::chrono::steady_clock::now();
	auto& profiler = Locator::profiler.value();
	while (Update())
	{
		const auto sceneTime =
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
		{
			const Profiler::Scope scope(profiler, Profiler::Stage::SceneDraw);
			DrawScene(sceneTime);
		}
		{
			const Profiler::Scope scope(profiler, Profiler::Stage::GuiDraw);
			if (_requestScreenshot && _requestScreenshot->first == _frameCount)
			{
				SPDLOG_LOGGER_INFO(Log("game"), "Requesting a screenshot at frame {}...", _frameCount);
				renderer.RequestScreenshot(_requestScreenshot->second);
			}
			else if (Locator::debugGui)
			{
				Locator::debugGui.value().Draw();
			}
		}
		{
			const Profiler::Scope scope(profiler, Profiler::Stage::RendererFrame);
			renderer.Frame();
		}
		NoteScreenshotOutcomes(renderer.TakeScreenshotOutcomes());
		if (_requestScreenshot && _requestScreenshot->first <= _frameCount)
		{
			_requestScreenshot.reset();
		}
		++_frameCount;
	}
	return EndRun();
}

void Game::WatchQuitEvents()
{
	// A window's close and SDL's quit are seen as they arrive, also inside start-up, a
	// long turn or a level load.
	if (SDL_WasInit(SDL_INIT_EVENTS) != 0)
	{
		_quit.WatchEvents(Locator::windowing ? Locator::windowing.value().GetWindowId() : 0);
	}
}

bool Game::EndRun()
{
	// The lines the frame loop and the scripts caused again and again, each counted
	// once; the scripts' counts stay last before the quit's line.
	SayRunLines();
	chlapi::SayRepeatedLines();
	SayQuit();
	const auto& config = Locator::engineConfig.value();
	if (_commandLineScreenshot && !_commandLineScreenshotAnswered)
	{
		const auto& [frame, path] = *_commandLineScreenshot;
		const std::string why = config.rendererType == rhi::RendererType::Noop ? "the Noop renderer draws nothing"
		                        : frame >= _frameCount ? fmt::format("the run ended after {} frames", _frameCount)
		                                               : "the renderer did not take it";
		_screenshotFailure =
		    fmt::format("Screenshot of frame {} not taken: {}; nothing was written at {}", frame, why, path.string());
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", _screenshotFailure);
	}
	return true;
}

void Game::SayQuit()
{
	if (const int signal = _quit.Signal(); signal != 0 && !_quitSaid.exchange(true))
	{
		Log("game")->log(QuitLineSource(), spdlog::level::info, "Quitting on {}", QuitRequest::SignalName(signal));
		spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
	}
}

int Game::EndForTheWatch(const spdlog::logger& logger, QuitRequest::Clock::time_point deadline)
{
	// Whatever the main thread holds: the settings' keep and the log's sink are waited
	// for until the deadline at most, and nothing else of the game is touched.
	if (const auto failure = debug::gui::WriteKeptSettings(deadline);
	    !failure.empty() && logger.should_log(spdlog::level::warn))
	{
		_log->WriteLast(spdlog::details::log_msg(QuitLineSource(), "game", spdlog::level::warn, failure), deadline);
	}
	if (const int signal = _quit.Signal();
	    signal != 0 && logger.should_log(spdlog::level::info) && !_quitSaid.exchange(true))
	{
		const auto text = "Quitting on " + QuitRequest::SignalName(signal);
		_log->WriteLast(spdlog::details::log_msg(QuitLineSource(), "game", spdlog::level::info, text), deadline);
	}
	return _log->Failed() ? 1 : 0;
}

void Game::NoteScreenshotOutcomes(const std::vector<graphics::ScreenshotOutcome>& outcomes)
{
	for (const auto& outcome : outcomes)
	{
		// A screenshot the GUI asks for is only logged.
		if (_commandLineScreenshot && !_commandLineScreenshotAnswered &&
		    outcome.path == _commandLineScreenshot->second.string())
		{
			_commandLineScreenshotAnswered = true;
			_screenshotFailure = outcome.failure;
		}
	}
}

void Game::DrawScene(std::chrono::milliseconds sceneTime) const
{
	const auto& config = Locator::engineConfig.value();
	graphics::DrawSceneDesc desc {};
	desc.camera = Locator::camera.get().get();
	desc.frameBuffer = nullptr;
	desc.entities = Locator::ecsRegistry.get().get();
	desc.time = static_cast<uint32_t>(sceneTime.count());
	desc.timeOfDay = config.timeOfDay;
	desc.bumpMapStrength = config.bumpMapStrength;
	desc.smallBumpMapStrength = config.smallBumpMapStrength;
	desc.viewId = graphics::RenderViewId::Main;
	desc.drawSky = config.drawSky;
	desc.drawWater = config.drawWater;
	desc.drawIsland = config.drawIsland;
	desc.drawEntities = config.drawEntities;
	desc.drawSprites = config.drawSprites;
	desc.drawTestModel = config.drawTestModel;
	desc.drawDebugCross = config.drawDebugCross;
	desc.drawBoundingBoxes = config.drawBoundingBoxes;
	desc.cullBack = false;
	desc.wireframe = config.wireframe;
	Locator::renderer.value().DrawScene(desc);
}

bool Game::Update()
{
	// A quit ends the loop before the world steps: a level load it stopped has left
	// the level's bodies unregistered.
	if (_quit.Asked())
	{
		return false;
	}
	auto& profiler = Locator::profiler.value();
	auto& config = Locator::engineConfig.value();
	auto& camera = Locator::camera.value();

	profiler.Frame();
	const auto previousStart = profiler.GetFrame(profiler.GetPreviousFrameIndex()).frameStart;
	const auto currentStart = profiler.GetFrame(profiler.GetCurrentFrameIndex()).frameStart;
	const std::chrono::microseconds deltaTime(previousStart == 0 ? 0 : (currentStart - previousStart) / 10);

	if (Locator::debugGui)
	{
		Locator::debugGui.value().SetScale(config.guiScale);
	}

	{
		const Profiler::Scope scope(profiler, Profiler::Stage::PhysicsUpdate);
		if (_frameCount > 0 && Locator::dynamicsSystem)
		{
			auto& dynamics = Locator::dynamicsSystem.value();
			dynamics.Update(deltaTime);
			dynamics.UpdatePhysicsTransforms();
		}
	}

	{
		const Profiler::Scope scope(profiler, Profiler::Stage::SdlInput);
		const bool guiHasInput = Locator::debugGui && Locator::debugGui.value().StealsFocus();
		if (!guiHasInput && Locator::gameAction)
		{
			Locator::gameAction.value().Frame();
		}
		SDL_Event event;
		while (SDL_PollEvent(&event) != 0)
		{
			Locator::eventManager.value().GetQueue<SDL_Event>().Emit(event);
		}
		camera.HandleActions(deltaTime);
	}

	if (!config.running || _quit.Asked())
	{
		return false;
	}

	{
		const Profiler::Scope scope(profiler, Profiler::Stage::GuiLoop);
		// A level the GUI loaded may have stopped half-way on a quit: no turn runs on it.
		if ((Locator::debugGui && Locator::debugGui.value().Loop()) || _quit.Asked())
		{
			return false;
		}
	}

	camera.Update(deltaTime);
	if (Locator::cameraBookmarkSystem)
	{
		Locator::cameraBookmarkSystem.value().Update(deltaTime);
	}

	{
		const Profiler::Scope scope(profiler, Profiler::Stage::GameLogic);
		if (!_paused)
		{
			const auto now = std::chrono::steady_clock::now();
			const auto sinceLastTurn = std::chrono::duration_cast<std::chrono::nanoseconds>(now - _lastGameTurnTime);
			if (IsGameTurnDue(_gameSpeedMultiplier, sinceLastTurn))
			{
				if (Locator::ecsMap)
				{
					Locator::ecsMap.value().Rebuild();
				}
				{
					const Profiler::Scope pathfinding(profiler, Profiler::Stage::PathfindingUpdate);
					if (Locator::pathfindingSystem)
					{
						Locator::pathfindingSystem.value().Update();
					}
				}
				{
					const Profiler::Scope livingActions(profiler, Profiler::Stage::LivingActionUpdate);
					if (Locator::livingActionSystem)
					{
						Locator::livingActionSystem.value().Update();
					}
				}
				Locator::cvvm.value().RunTick(AllScriptTypes);
				_lastGameTurnTime = now;
				_lastGameTurnDuration = sinceLastTurn;
				++_turnCount;
			}
		}
	}

	{
		const Profiler::Scope uniforms(profiler, Profiler::Stage::UpdateUniforms);
		UpdateHand();
		const Profiler::Scope entities(profiler, Profiler::Stage::UpdateEntities);
		if (config.drawEntities && Locator::renderingSystem)
		{
			Locator::renderingSystem.value().PrepareDraw(config.drawBoundingBoxes, config.drawFootpaths,
			                                             config.drawStreams);
		}
	}

	{
		const Profiler::Scope scope(profiler, Profiler::Stage::UpdateAudio);
		if (Locator::audioManager)
		{
			Locator::audioManager.value().Update();
		}
	}

	// A quit asked for during the turn ends the loop before another frame is drawn.
	return !_quit.Asked() && !(config.numFramesToSimulate != 0 && _frameCount >= config.numFramesToSimulate);
}

void Game::UpdateHand()
{
	auto& camera = Locator::camera.value();
	glm::vec3 position(0.0f);
	glm::mat3 rotation(0.0f);
	const glm::ivec2 size = Locator::windowing ? Locator::windowing.value().GetSize() : glm::ivec2(0);
	if (size.x > 0 && size.y > 0)
	{
		const glm::vec2 screen(static_cast<float>(_mousePosition.x) / static_cast<float>(size.x),
		                       static_cast<float>(_mousePosition.y) / static_cast<float>(size.y));
		glm::vec3 origin;
		glm::vec3 direction;
		camera.DeprojectScreenToWorld(screen, origin, direction, Camera::Interpolation::Current);
		const auto isNan = [](const glm::vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); };
		if (!isNan(origin) && !isNan(direction))
		{
			std::optional<std::pair<ecs::components::Transform, ecs::systems::RigidBodyTag>> hit;
			if (Locator::dynamicsSystem)
			{
				hit = Locator::dynamicsSystem.value().RayCastClosestHit(origin, direction, 1e10f);
			}
			if (hit)
			{
				position = hit->first.position;
				rotation = hit->first.rotation;
			}
			else if (std::abs(direction.y) > std::numeric_limits<float>::epsilon())
			{
				// The water plane y = 0.
				const float distance = -origin.y / direction.y;
				if (distance > 0.0f)
				{
					position = origin + direction * distance;
					rotation = glm::mat3(1.0f);
				}
			}
		}
		const glm::vec3 scale(50.0f);
		_handTransform = glm::translate(glm::mat4(1.0f), position) * glm::mat4(rotation);
		_handTransform[0] *= scale.x;
		_handTransform[1] *= scale.y;
		_handTransform[2] *= scale.z;

		const auto focus = camera.GetFocus(Camera::Interpolation::Target);
		Locator::renderer.value().UpdateDebugCrossUniforms(glm::translate(glm::mat4(1.0f), focus));
	}

	if (_handGripping || !Locator::handSystem || !Locator::ecsRegistry)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	const auto hand = Locator::handSystem.value().GetPlayerHands()[0];
	auto* transform = registry.TryGet<ecs::components::Transform>(hand);
	if (transform == nullptr)
	{
		return;
	}
	const float yaw = camera.GetRotation().y;
	const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
	                       glm::rotate(glm::mat4(1.0f), 1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));
	transform->position = position + rotation * glm::vec3(0.0f, 1.5f, 0.0f);
	transform->rotation = rotation * glm::mat3(turn);
	registry.SetDirty();
}

void Game::RequestScreenshot(const std::filesystem::path& path)
{
	// Held to the command line's checks: a picture never lands on a file the game
	// reads, nor on the log. Refused as a screenshot that cannot be written is said, at
	// the size it would have had.
	if (const auto problem = ScreenshotOutputProblem(path, _gamePath, _startLevel, _logFile); !problem.empty())
	{
		const rhi::Stats* stats = rhi::getStats();
		SPDLOG_LOGGER_ERROR(Log("graphics"), "{}",
		                    graphics::ScreenshotFailure(stats != nullptr ? stats->width : 0,
		                                                stats != nullptr ? stats->height : 0, path.string(), problem));
		return;
	}
	_requestScreenshot = std::make_pair(_frameCount, path);
}

void Game::SetTime(float time)
{
	if (Locator::sky)
	{
		Locator::sky.value().SetTime(time);
	}
}

} // namespace velmorand
