// A level's load: its script run line by line, the landscapes it names, its
// footpaths and bodies, and the challenge started once the start level stands.

#include "3D/LandIslandInterface.h"
#include "3D/TempleInteriorInterface.h"
#include "3D/UnloadedIsland.h"
#include "Audio/AudioManagerInterface.h"
#include "CHLApi/CHLApi.h"
#include "CHLApi/NativeSupport.h"
#include "CVScriptX/Script.h"
#include "Camera/Camera.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "Common/StringUtils.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Archetypes/PlayerArchetype.h"
#include "ECS/Archetypes/SettlementArchetypes.h"
#include "ECS/Components/Stream.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "ECS/Systems/PlayerSystemInterface.h"
#include "EngineConfig.h"
#include "FileSystem/FileSystemInterface.h"
#include "Game.h"
#include "Locator.h"
#include "Resources/StartUpLoading.h"
#include "Windowing/WindowingInterface.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <set>
#include <stdexcept>
#include <velmorand/LoadWork.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/cvvm/CVVMFile.h>

namespace velmorand
{
namespace
{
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

bool Game::HasLandscape()
{
	return Locator::landIsland && dynamic_cast<const UnloadedIsland*>(&Locator::landIsland.value()) == nullptr;
}

bool Game::LoadMap(const std::filesystem::path& path)
{
	try
	{
		return load::NamingFile(path, [&] { return BuildLevel(path); });
	}
	catch (const load::Interrupted&)
	{
		// The game is about to end: the rest of the level is not worth building.
		SPDLOG_LOGGER_INFO(Log("game"), "The load of {} stopped: a quit was asked for", path.string());
		return true;
	}
}

bool Game::BuildLevel(const std::filesystem::path& path)
{
	auto& fileSystem = Locator::fileSystem.value();
	if (!fileSystem.Exists(path))
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Could not find script {}", path.string());
		return false;
	}
	std::string source = fileSystem.ReadText(path);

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
		// A line whose object would pass the account, or find no entity index left, is
		// left out, as a file past the account is, and the level goes on; a million of
		// them say so once, with the count. So are the other refusals of an object (a
		// stream's point among too many, a storage pit whose mesh has no places for its
		// pots), each kind counted apart.
		script.SetRefusedObject(
		    [&](const std::function<cvscriptx::Script::Location()>& where, cvscriptx::Script::Refusal refusal,
		        const std::string& reason)
		    {
			    static constexpr std::array k_Refusals { "it would build more than a game's files may",
				                                         ecs::components::Stream::k_CrowdedText,
				                                         ecs::archetypes::k_PitPointsText };
			    const char* site = "the registry has no entity index left";
			    if (refusal != cvscriptx::Script::Refusal::NoEntityIndexLeft)
			    {
				    const auto* found =
				        std::find_if(k_Refusals.begin(), k_Refusals.end(),
				                     [&](const char* text) { return reason.find(text) != std::string::npos; });
				    site = found != k_Refusals.end() ? *found : k_Refusals.front();
			    }
			    if (lines.First(spdlog::level::err, site))
			    {
				    SPDLOG_LOGGER_ERROR(Log("game"), "{}", LevelErrorText(path, where(), reason));
			    }
		    });
		try
		{
			script.Load(std::move(source));
		}
		catch (const load::Ended&)
		{
			throw;
		}
		catch (const std::bad_alloc&)
		{
			throw; // the level's file is named where the level is loaded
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
	catch (const std::bad_alloc&)
	{
		throw;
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
	else if (!HasLandscape())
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
		catch (const std::bad_alloc&)
		{
			throw load::NotEnoughMemory(footpathPath);
		}
		catch (const registry::NoEntityIndexLeft&)
		{
			// The level's own objects took every index: it goes on without its footpaths.
			SPDLOG_LOGGER_ERROR(Log("game"),
			                    "{}: footpath file {}: the registry has no entity index left; no footpath is created",
			                    path.string(), footpathPath.string());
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

bool Game::StartChallenge()
{
	auto& fileSystem = Locator::fileSystem.value();
	const auto challengePath = fileSystem.GetQuestsPath(false) / "challenge.chl";
	const auto fullChallengePath = fileSystem.GetGamePath() / challengePath;
	if (!load::NamingFile(fullChallengePath, [&] { return fileSystem.Exists(challengePath); }))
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
			return false;
		}
		if (vm.StartScript("LandControlAll", AllScriptTypes) == 0)
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Script LandControlAll was not started");
		}
	}
	catch (const load::Interrupted&)
	{
		return false;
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
	return true;
}

} // namespace velmorand
