// Start-up: the window and the engine's services, the game path and the start
// level's place, the game's services and every file the game reads before its first
// level.

#include "Common/Log.h"
#include "Common/NotEnoughMemory.h"
#include "EngineConfig.h"
#include "FileSystem/FileSystemInterface.h"
#include "Game.h"
#include "Locator.h"
#include "OutputPaths.h"
#include "Parsers/InfoFile.h"
#include "Resources/StartUpLoading.h"
#include "Windowing/ErrorMessageBox.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{

StartLevelLocation ResolveStartLevel(const std::filesystem::path& startLevel,
                                     const filesystem::FileSystemInterface& fileSystem)
{
	if (startLevel.is_relative())
	{
		return { fileSystem.GetScriptsPath(false) / startLevel, std::nullopt };
	}
	return { startLevel, StartLevelSearchPath(startLevel) };
}

bool Game::Initialize()
{
	try
	{
		return load::NamingStep("start-up", [this] { return InitializeAndLoad(); });
	}
	catch (const load::Interrupted&)
	{
		// A quit inside a file's load: the rest is not loaded, and Run ends at once.
		return true;
	}
	catch (const load::NotEnoughMemory& error)
	{
		// Said here, where the log is, and nothing kept: keeping it could need memory.
		SayNotEnoughMemory(error);
		return false;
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
		ShowErrorMessageBox("Game Path missing", "Game path was not supplied, use the -g command parameter to set it.");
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

	// What the game's files store bounds what they may build: known before the first
	// is loaded, so that the first file is judged as the last is.
	const auto quitting = [this] { return _quit.Check(); };
	fileSystem.MeasureGame(quitting);
	if (quitting())
	{
		return true;
	}
	if (!InitializeGame())
	{
		SPDLOG_LOGGER_CRITICAL(Log("game"), "Failed to initialize game services.");
		return StartUpFailed("Failed to initialize game services.");
	}

	// A quit is obeyed between the files, and Run then ends at once.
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

} // namespace velmorand
