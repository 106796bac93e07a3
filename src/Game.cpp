#include "Game.h"

#include "3D/LandIslandInterface.h"
#include "3D/OceanInterface.h"
#include "3D/SkyInterface.h"
#include "3D/TempleInteriorInterface.h"
#include "3D/UnloadedIsland.h"
#include "Audio/AudioManagerInterface.h"
#include "CHLApi/CHLApi.h"
#include "CHLApi/NativeSupport.h"
#include "CVScriptX/Script.h"
#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "Common/Loggers.h"
#include "Common/Profiler.h"
#include "Common/StringUtils.h"
#include "Debug/DebugGuiInterface.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Archetypes/PlayerArchetype.h"
#include "ECS/Components/Transform.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "ECS/Systems/PlayerSystemInterface.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "EngineConfig.h"
#include "FileSystem/FileSystemInterface.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/RendererInterface.h"
#include "Input/GameActionInterface.h"
#include "Locator.h"
#include "OutputPaths.h"
#include "Parsers/InfoFile.h"
#include "Resources/StartUpLoading.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <iostream>
#include <limits>
#include <set>
#include <stdexcept>
#include <velmorand/LoadBounds.h>
#include <velmorand/LoadWork.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/cvvm/CVVMFile.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{
namespace
{
constexpr uint32_t k_AllScriptTypes = 0xFFFFFFFF;
bool IsLandscapeLoaded()
{
	return Locator::landIsland && dynamic_cast<const UnloadedIsland*>(&Locator::landIsland.value()) == nullptr;
}

// "<level>:<line>: <command>: <reason>"; an error between statements has no command,
// and a reason that already begins with its command does not name it twice.
std::string LevelErrorText(const std::filesystem::path& level, const cvscriptx::Script::Location& where,
                           std::string_view reason)
{
	if (where.command.empty() || reason.starts_with(where.command + ": "))
	{
		return fmt::format("{}:{}: {}", level.string(), where.line, reason);
	}
	return fmt::format("{}:{}: {}: {}", level.string(), where.line, where.command, reason);
}
} // namespace

Game* Game::Instance = nullptr;

bool IsGameTurnDue(float gameSpeedMultiplier, std::chrono::nanoseconds sinceLastTurn)
{
	const float interval = gameSpeedMultiplier * 100.0f * 1000000.0f;
	return !(interval > static_cast<float>(sinceLastTurn.count()));
}

StartLevelLocation ResolveStartLevel(const std::filesystem::path& startLevel,
                                     const filesystem::FileSystemInterface& fileSystem)
{
	if (startLevel.is_relative())
	{
		return { fileSystem.GetScriptsPath(false) / startLevel, std::nullopt };
	}
	return { startLevel, StartLevelSearchPath(startLevel) };
}

Game::Game(Arguments&& args)
    : _gamePath(args.gamePath), _startLevel(args.startLevel),
      _logFile(LogsToFile(args.logFile) ? args.logFile : std::string()), _requestScreenshot(args.requestScreenshot),
      _commandLineScreenshot(args.requestScreenshot)
{
	Locator::camera.emplace(glm::vec3(0.0f));
	_log = SetUpLoggers(args, { __FILE__, __LINE__, SPDLOG_FUNCTION }, [this] { return _quit.Asked(); });
	Instance = this;
	// Every reader and loader asks it as it goes, so a quit ends a load inside its file.
	load::SetQuitCheck([this] { return _quit.Check(); });

	auto& config = Locator::engineConfig.emplace();
	config.numFramesToSimulate = args.numFramesToSimulate;
	config.rendererType = args.rendererType;
	config.windowResolution = { static_cast<uint16_t>(args.windowWidth), static_cast<uint16_t>(args.windowHeight) };
	config.displayMode = args.displayMode;
	config.vsync = args.vsync;
	config.guiScale = args.guiScale;
}

Game::~Game()
{
	load::SetQuitCheck({});
	ShutDownServices();
	SDL_Quit();
	EndLoggers(*_log);
	// A pointer to a destroyed game must not be followed.
	if (Instance == this)
	{
		Instance = nullptr;
	}
}

bool Game::Initialize()
{
	try
	{
		return InitializeAndLoad();
	}
	catch (const load::Interrupted&)
	{
		// A quit inside a file's load: the rest is not loaded, and Run ends at once.
		return true;
	}
	catch (const load::NotEnoughMemory& error)
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "{}", error.what());
		return StartUpFailed(error.what());
	}
}

bool Game::InitializeAndLoad()
{
	// A quit that came while the log was being opened: Run ends at once.
	if (_quit.Check())
	{
		return true;
	}
	auto& config = Locator::engineConfig.value();
	if (config.rendererType != rhi::RendererType::Noop)
	{
		// The rendering layer serves every renderer type but Noop through OpenGL,
		// so the window must be one OpenGL can draw into.
		uint32_t extraFlags = 0;
		if (rhi::SupportedRendererType(config.rendererType) == rhi::RendererType::OpenGL)
		{
			extraFlags = SDL_WINDOW_OPENGL;
		}
		InitializeWindow("velmorand", config.windowResolution.x, config.windowResolution.y, config.displayMode,
		                 extraFlags);
	}

	if (!InitializeEngine(config.rendererType, config.vsync))
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "Failed to initialize engine services.");
		return StartUpFailed("Failed to initialize engine services.");
	}

	RegisterEventHandler();
	WatchQuitEvents();

	auto& fileSystem = Locator::fileSystem.value();
	if (!fileSystem.IsPathValid(_gamePath))
	{
		SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Game Path missing",
		                         "Game path was not supplied, use the -g command parameter to set it.", nullptr);
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to find the GameDir.");
		return StartUpFailed(_gamePath.empty() ? "Failed to find the GameDir: no game path was given, use -g to set it."
		                                       : "Failed to find the GameDir: " + _gamePath.string());
	}
	// A file would pass as a game path and fail later on the first folder looked into.
	std::error_code error;
	if (!std::filesystem::is_directory(_gamePath, error))
	{
		const auto reason = fmt::format("Failed to find the GameDir: {} is not a directory", _gamePath.string());
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", reason);
		return StartUpFailed(reason);
	}
	fileSystem.SetGamePath(_gamePath);

	auto location = ResolveStartLevel(_startLevel, fileSystem);
	_startLevel = std::move(location.startLevel);
	if (location.additionalPath)
	{
		fileSystem.AddAdditionalPath(*location.additionalPath);
	}

	if (!InitializeGame())
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "Failed to initialize game services.");
		return StartUpFailed("Failed to initialize game services.");
	}

	// A quit is obeyed between the files, and Run then ends at once.
	const auto quitting = [this] { return _quit.Check(); };
	std::string resourcesError;
	if (!LoadGameResources(&resourcesError, quitting))
	{
		return StartUpFailed(std::move(resourcesError));
	}
	if (quitting())
	{
		return true;
	}
	std::string infoError;
	auto info = InfoFile::LoadFromFile(fileSystem.GetScriptsPath() / "info.dat", &infoError);
	if (!info)
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to load game info data.");
		return StartUpFailed(fmt::format("Failed to load game info data: {}: {}",
		                                 (fileSystem.GetScriptsPath(true) / "info.dat").string(), infoError));
	}
	Locator::infoConstants.set(std::move(info));
	LoadRawTextures(quitting);
	return true;
}

bool Game::StartUpFailed(std::string reason)
{
	_startUpError = std::move(reason);
	return false;
}

bool Game::LoadMap(const std::filesystem::path& path)
{
	try
	{
		return LoadMapUntilQuit(path);
	}
	catch (const load::Interrupted&)
	{
		// The game is about to end: the rest of the level is not worth building.
		SPDLOG_LOGGER_INFO(Log("game"), "The load of {} stopped: a quit was asked for", path.string());
		return true;
	}
}

bool Game::LoadMapUntilQuit(const std::filesystem::path& path)
{
	auto& fileSystem = Locator::fileSystem.value();
	if (!fileSystem.Exists(path))
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Could not find script {}", path.string());
		return false;
	}
	std::string source = [&]
	{
		const auto bytes = fileSystem.ReadAll(path);
		return std::string(bytes.begin(), bytes.end());
	}();

	// The old level's sounds stop before its entities go: a source left behind
	// without its emitter could never be stopped.
	if (Locator::audioManager)
	{
		Locator::audioManager.value().Stop();
	}
	// The temple interior hides the island and holds the camera: the new level is to
	// be seen from outside.
	if (Locator::templeInterior && Locator::templeInterior.value().Active())
	{
		Locator::templeInterior.value().Deactivate();
	}

	Locator::ecsRegistry.value().Reset();
	Locator::handSystem.value().Initialize();

	auto& config = Locator::engineConfig.value();
	const float aspect = Locator::windowing ? Locator::windowing.value().GetAspectRatio() : 1.0f;
	Locator::camera.value().SetProjectionMatrixPerspective(config.cameraXFov, aspect, config.cameraNearClip,
	                                                       config.cameraFarClip);

	{
		// Only the level's own script may replace the level services.
		struct LoadingScope
		{
			bool& flag;
			explicit LoadingScope(bool& f) : flag(f) { flag = true; }
			~LoadingScope() { flag = false; }
			LoadingScope(const LoadingScope&) = delete;
			LoadingScope& operator=(const LoadingScope&) = delete;
		} scope(_loadingLevel);
		_levelLoadedLandscape = false;
		_levelLandscapes = 0;
		_landscapePlayer = registry::null;
		cvscriptx::Script script;
		script.SetInterruptCheck([this] { return _quit.Check(); });
		// A level of a million lines that each log the same complaint says it once,
		// with the count, whichever part of the game its commands reach.
		FileLines lines(path);
		const FileLinesScope linesScope(lines);
		try
		{
			script.Load(std::move(source));
		}
		catch (const load::Ended&)
		{
			throw;
		}
		catch (const std::exception& error)
		{
			// Whatever raised it, the user is told the level's line and command.
			const auto message = LevelErrorText(path, script.ErrorLocation(), error.what());
			SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
			throw std::runtime_error(message);
		}
		if (script.InterruptedAtLine() != 0)
		{
			// The game is about to end: the rest of the level is not worth building.
			SPDLOG_LOGGER_INFO(Log("game"), "The load of {} stopped before line {}: a quit was asked for",
			                   path.string(), script.InterruptedAtLine());
			return true;
		}
	}

	// The footpaths go by the level's name, whatever landscape it loaded. Their
	// heights come from the island: with none loaded there is nothing to place them on.
	// Named after the level's file, so looked for where its landscape is: in the game
	// directory, then in the start level's own folder.
	const auto footpathName =
	    (fileSystem.GetLandscapePath(false) / fmt::format("{}.fot", ToLower(path.stem().string()))).string();
	std::filesystem::path footpathPath;
	try
	{
		footpathPath = fileSystem.ResolveDataPath(footpathName);
	}
	catch (const std::exception& error)
	{
		// A file that is there but cannot be reached (a link loop) is no missing file.
		const auto message = fmt::format("{}: footpath file {}", path.string(), error.what());
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
		throw std::runtime_error(message);
	}
	if (!fileSystem.Exists(footpathPath))
	{
		SPDLOG_LOGGER_WARN(Log("game"), "The map at {} does not come with a footpath file. Expected {}", path.string(),
		                   filesystem::PlacesText(fileSystem.DataPathCandidates(footpathName)));
	}
	else if (!IsLandscapeLoaded())
	{
		SPDLOG_LOGGER_WARN(Log("game"), "The map at {} loads no landscape, so its footpath file {} is skipped",
		                   path.string(), footpathPath.string());
	}
	else
	{
		try
		{
			ecs::archetypes::FootpathArchetype::CreateFromFile(footpathPath);
		}
		catch (const load::Ended&)
		{
			throw;
		}
		catch (const std::exception& error)
		{
			const auto message =
			    fmt::format("{}: footpath file {}: {}", path.string(), footpathPath.string(), error.what());
			SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
			throw std::runtime_error(message);
		}
	}

	// Every level's bodies, also those of a level loaded while the game runs.
	if (Locator::dynamicsSystem)
	{
		Locator::dynamicsSystem.value().RegisterRigidBodies();
	}

	_lastGameTurnTime = std::chrono::steady_clock::now();
	_lastGameTurnDuration = std::chrono::nanoseconds::zero();
	_gameSpeedMultiplier = 1.0f;
	_turnCount = 0;
	_paused = true;
	return true;
}

void Game::LoadLandscape(const std::filesystem::path& path)
{
	// The level names it: it is looked for in the game directory, then in the start
	// level's own folder, and nowhere else.
	// A level of a thousand landscape lines would load a landscape a thousand times.
	if (_levelLandscapes == load::MaxLevelLandscapes)
	{
		throw std::runtime_error(fmt::format("a level loads at most {} landscapes", load::MaxLevelLandscapes));
	}
	++_levelLandscapes;
	auto& fileSystem = Locator::fileSystem.value();
	const auto resolved = fileSystem.FindDataFile(path.string());
	// A second landscape in one level replaces the first one's bookmarks and player,
	// once its own services stand.
	std::array<registry::Entity, ecs::systems::CameraBookmarkSystemInterface::NumberOfBookmarks> oldBookmarks {};
	oldBookmarks.fill(registry::null);
	if (_levelLoadedLandscape && Locator::cameraBookmarkSystem)
	{
		oldBookmarks = Locator::cameraBookmarkSystem.value().GetBookmarks();
	}
	filesystem::ReadNamingFile(resolved, [&resolved] { InitializeLevel(resolved); });

	auto& registry = Locator::ecsRegistry.value();
	for (const auto entity : oldBookmarks)
	{
		if (registry.Valid(entity))
		{
			registry.SetDirty();
			registry.Destroy(entity);
		}
	}
	if (registry.Valid(_landscapePlayer))
	{
		registry.Destroy(_landscapePlayer);
	}

	auto& players = Locator::playerSystem.value();
	_landscapePlayer = ecs::archetypes::PlayerArchetype::Create(0);
	players.AddPlayer(_landscapePlayer);
	Locator::cameraBookmarkSystem.value().Initialize();
	Locator::dynamicsSystem.value().RegisterIslandRigidBodies(Locator::landIsland.value());
	players.RebuildPlayerList();
	_levelLoadedLandscape = true;
}

bool Game::LoadChallenge(const std::filesystem::path& challengePath)
{
	auto& fileSystem = Locator::fileSystem.value();
	auto& vm = Locator::cvvm.value();
	const auto fullChallengePath = fileSystem.GetGamePath() / challengePath;
	// Read here rather than through LoadFromBuffer, so that a refusal can say why.
	cvvm::CVVMFile image;
	{
		// The bytes go once read: the machine takes the image's lists, not a copy.
		const auto bytes = fileSystem.ReadAll(challengePath);
		if (image.ReadFromBuffer(bytes) == cvvm::ReadResult::Interrupted)
		{
			return false;
		}
	}
	const std::string reason =
	    image.valid ? std::string("it holds the saved state of a running machine") : image.failure;
	const auto result = vm.Load(std::move(image));
	if (result == cvvm::CVVM::LoadInterrupted)
	{
		return false;
	}
	if (result != 0)
	{
		const auto message =
		    fmt::format("Challenge file at {} could not be loaded: {}", fullChallengePath.string(), reason);
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
		// The run goes on without its challenge; the log may be a file the user
		// never opens, so say it once where they look.
		std::cerr << message << std::endl;
	}
	return true;
}

bool Game::Run()
{
	WatchQuitEvents(); // the window may have been replaced since start-up
	// A quit asked for during start-up or the level's load ends the run as any quit does.
	if (_quit.Check())
	{
		return EndRun();
	}
	try
	{
		if (!LoadMap(_startLevel))
		{
			return StartUpFailed(fmt::format("Could not find script {}", _startLevel.string()));
		}
	}
	catch (const load::NotEnoughMemory& error)
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "{}", error.what());
		return StartUpFailed(error.what());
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

	auto& fileSystem = Locator::fileSystem.value();
	const auto challengePath = fileSystem.GetQuestsPath(false) / "challenge.chl";
	const auto fullChallengePath = fileSystem.GetGamePath() / challengePath;
	if (!fileSystem.Exists(challengePath))
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Challenge file not found at {}", fullChallengePath.string());
		return StartUpFailed(fmt::format("Challenge file not found at {}", fullChallengePath.string()));
	}

	auto& vm = Locator::cvvm.value();
	chlapi::ForgetScriptState();
	// The machine's errors stay silent but for its refusals of what passes a limit, each
	// logged once per script and kind: a script that meets one every tick logs it once.
	vm.Initialise(Locator::chlApi.value().GetFunctions(), {}, {}, {},
	              [&vm, logged = std::set<std::pair<uint32_t, cvvm::CVVM::RefusalKind>>()](
	                  cvvm::ErrorCode, const std::string&, uint32_t) mutable
	              {
		              const auto* refusal = vm.GetRefusal();
		              if (refusal != nullptr && logged.insert({ refusal->scriptId, refusal->kind }).second)
		              {
			              SPDLOG_LOGGER_WARN(Log("scripting"), "{}", vm.RefusalMessage(*refusal));
		              }
	              },
	              {}, {});
	vm.SetInterruptCheck([this] { return _quit.Check(); });
	try
	{
		const bool loaded = load::NamingFile(fullChallengePath, [&] { return LoadChallenge(challengePath); });
		if (!loaded)
		{
			return EndRun();
		}
		if (vm.StartScript("LandControlAll", k_AllScriptTypes) == 0)
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Script LandControlAll was not started");
		}
	}
	catch (const load::NotEnoughMemory& error)
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "{}", error.what());
		return StartUpFailed(error.what());
	}
	catch (const std::runtime_error& error)
	{
		// A challenge that cannot be read is said where a damaged one is: the run goes
		// on without it.
		const auto message =
		    fmt::format("Failed to read challenge file at {}: {}", fullChallengePath.string(), error.what());
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
		std::cerr << message << std::endl;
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
	if (config.drawIsland && IsLandscapeLoaded())
	{
		const auto& footprint = Locator::landIsland.value().GetFootprintFramebuffer();
		renderer.ConfigureView(graphics::RenderViewId::Footprint, { footprint.GetWidth(), footprint.GetHeight() }, 0);
	}
	if (Locator::sky)
	{
		Locator::sky.value().SetTime(config.timeOfDay);
	}

	_frameCount = 0;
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
	// The lines scripts caused again and again, each counted once.
	chlapi::SayRepeatedLines();
	if (const int signal = _quit.Signal(); signal != 0)
	{
		SPDLOG_LOGGER_INFO(Log("game"), "Quitting on {}", QuitRequest::SignalName(signal));
		// Whoever sent it may not wait long for the rest of the shutdown.
		spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
	}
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
				Locator::cvvm.value().RunTick(k_AllScriptTypes);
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
