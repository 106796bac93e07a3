#pragma once
// The one object that holds the program's state between the services: the paths
// given at start-up, the frame and game-turn counters with the turn clock, the
// pause flag, the hand's transform and the pending screenshot request.

#include "Arguments.h"
#include "Graphics/ScreenshotOutcome.h"
#include "QuitRequest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <velmorand/registry/Entity.h>

union SDL_Event;

namespace spdlog
{
class logger;
}

namespace velmorand
{
struct EngineConfig;
class LogSink;

namespace filesystem
{
class FileSystemInterface;
}

namespace load
{
// A level names its one landscape; each more replaces the one before, loaded whole.
inline constexpr uint32_t MaxLevelLandscapes = 8;
} // namespace load

// True when a game turn is due: unless speed x 100 ms (in float nanoseconds) is
// greater than the time since the last turn.
bool IsGameTurnDue(float gameSpeedMultiplier, std::chrono::nanoseconds sinceLastTurn);

// Where the start level is looked for: a relative level lies in the game's
// "Scripts" folder; an absolute one adds a search path (the folder above its
// "Scripts" component, or its own folder when it has none).
struct StartLevelLocation
{
	std::filesystem::path startLevel;
	std::optional<std::filesystem::path> additionalPath;
};
StartLevelLocation ResolveStartLevel(const std::filesystem::path& startLevel,
                                     const filesystem::FileSystemInterface& fileSystem);

class Game
{
public:
	using ScreenshotRequest = std::pair<uint32_t, std::filesystem::path>;

	explicit Game(Arguments&& args);
	virtual ~Game();
	Game(const Game&) = delete;
	Game& operator=(const Game&) = delete;

	// Window, engine services, event handler, game path, start level, game services
	// and start-up data. False after a logged start-up failure; true with the rest
	// undone when a quit comes first, which Run then obeys.
	bool Initialize();
	// Loads the start level and runs the frame loop. False when the start level or
	// the challenge file cannot be found.
	bool Run();
	// One frame of simulation; false ends the loop.
	bool Update();
	// The scene into the main view as the engine's settings ask, at the given time
	// since the frame loop began; the frame loop's draw after each update.
	void DrawScene(std::chrono::milliseconds sceneTime) const;
	// The game's own handling of one SDL event; false when the program is to stop.
	bool ProcessEvents(const SDL_Event& event);

	// False when the level file cannot be found. Errors of the level's script, its
	// landscape or its footpath file leave as exceptions, with the world part-built.
	bool LoadMap(const std::filesystem::path& path);
	// The level services, player 0, the bookmarks and the island's bodies for a
	// landscape as the level names it. Only while LoadMap runs the level's script.
	void LoadLandscape(const std::filesystem::path& path);
	// True while LoadMap runs a level's script.
	[[nodiscard]] bool IsLoadingLevel() const { return _loadingLevel; }

	// A screenshot of the current frame, taken instead of the GUI draw; refused (and
	// logged) where the command line's screenshot would be.
	void RequestScreenshot(const std::filesystem::path& path);
	void SetTime(float time);

	[[nodiscard]] const std::filesystem::path& GetGamePath() const { return _gamePath; }
	[[nodiscard]] const std::filesystem::path& GetStartLevel() const { return _startLevel; }
	[[nodiscard]] uint32_t GetFrameCount() const { return _frameCount; }
	[[nodiscard]] uint32_t GetTurnCount() const { return _turnCount; }
	[[nodiscard]] bool IsPaused() const { return _paused; }
	void SetPaused(bool paused) { _paused = paused; }
	[[nodiscard]] float GetGameSpeed() const { return _gameSpeedMultiplier; }
	void SetGameSpeed(float multiplier) { _gameSpeedMultiplier = multiplier; }
	[[nodiscard]] std::chrono::nanoseconds GetLastGameTurnDuration() const { return _lastGameTurnDuration; }
	[[nodiscard]] std::chrono::steady_clock::time_point GetLastGameTurnTime() const { return _lastGameTurnTime; }
	[[nodiscard]] const glm::ivec2& GetMousePosition() const { return _mousePosition; }
	[[nodiscard]] const glm::mat4& GetHandTransform() const { return _handTransform; }
	[[nodiscard]] bool IsHandGripping() const { return _handGripping; }
	[[nodiscard]] const std::optional<ScreenshotRequest>& GetRequestedScreenshot() const { return _requestScreenshot; }
	// Why Initialize or Run gave up before the first frame, with the path it
	// concerns; empty when they did not. main prints it on standard error, since the
	// log may be a file the user never opens and a message box needs a display.
	[[nodiscard]] const std::string& GetStartUpError() const { return _startUpError; }
	// Why the screenshot the command line asked for was not written, naming its
	// path; empty when it was, or none was asked for. Scripts rely on that file, so
	// main fails the run with it.
	[[nodiscard]] const std::string& GetScreenshotFailure() const { return _screenshotFailure; }
	// True once a quit was asked for (an event, SIGINT, SIGTERM): the frame loop ends,
	// and a game turn or level load under way stops between runs or lines.
	[[nodiscard]] bool IsQuitRequested() const { return _quit.Asked(); }
	// The log, a file or standard output. Its last lines are written as the game
	// ends; main then asks it whether lines were lost.
	[[nodiscard]] const std::shared_ptr<LogSink>& GetLog() const { return _log; }

	static Game* Instance;
	// True once a game ended by a quit left what only the process's memory holds to
	// the system (QuitRequest::EndsTheProcess): main then ends the process at once.
	[[nodiscard]] static bool LeftToTheSystem() { return s_leftToTheSystem; }

private:
	static constexpr uint32_t ClearColour = 0x274659ff;
	static constexpr uint32_t AllScriptTypes = 0xFFFFFFFF;

	void UpdateHand();
	void RegisterEventHandler();
	// Initialize, but for a quit or a lack of memory inside a file's load.
	bool InitializeAndLoad();
	// LoadMap, but for a quit inside one of the level's files, which leaves as
	// load::Interrupted.
	bool BuildLevel(const std::filesystem::path& path);
	// Loads the challenge and starts its LandControlAll. False when the run is to end
	// now: with the start-up error kept, or on a quit.
	bool StartChallenge();
	// True once a level has loaded a landscape of its own, not the placeholder island.
	[[nodiscard]] static bool HasLandscape();
	// Reads the challenge image into the machine, saying why one is refused; false when
	// a quit was asked for during its read or load.
	bool LoadChallenge(const std::filesystem::path& challengePath);
	// Keeps the reason start-up ends (already logged) and returns false.
	bool StartUpFailed(std::string reason);
	// Takes what became of the command line's screenshot from the renderer's answers.
	void NoteScreenshotOutcomes(const std::vector<graphics::ScreenshotOutcome>& outcomes);
	// Lets the quit request see SDL's quit and the close of the game's window.
	void WatchQuitEvents();
	// The end of Run, after the frame loop or a quit before it: why the command line's
	// screenshot was not taken, and the signal that asked for the quit.
	// Run's work, from the start level's load to the last frame.
	bool RunFromStartLevel();
	bool EndRun();
	// The quit line, once, for a quit by a signal; flushed, since whoever sent it may not
	// wait long for the rest.
	void SayQuit();
	// The end of the process after a quit, on the thread that watches for it while the
	// main thread is stuck: the debug interface's settings, the quit line; the status.
	int EndForTheWatch(const spdlog::logger& logger, QuitRequest::Clock::time_point deadline);

	std::filesystem::path _gamePath;
	std::filesystem::path _startLevel;
	std::filesystem::path _logFile; // the log's file; empty for standard output
	std::chrono::steady_clock::time_point _lastGameTurnTime {};
	std::chrono::nanoseconds _lastGameTurnDuration { 0 };
	float _gameSpeedMultiplier = 1.0f;
	uint32_t _frameCount = 0;
	uint32_t _turnCount = 0;
	bool _paused = true;
	glm::ivec2 _mousePosition { 0, 0 };
	glm::mat4 _handTransform { 1.0f };
	bool _handGripping = false;
	bool _leftButtonHeld = false;
	bool _middleButtonHeld = false;
	std::optional<ScreenshotRequest> _requestScreenshot;
	bool _loadingLevel = false;
	bool _levelLoadedLandscape = false;
	uint32_t _levelLandscapes = 0; // loaded by the level being loaded
	// Player 0 as the level's last landscape created it.
	registry::Entity _landscapePlayer = registry::null;
	std::string _startUpError;
	std::optional<ScreenshotRequest> _commandLineScreenshot;
	bool _commandLineScreenshotAnswered = false;
	std::string _screenshotFailure;
	std::atomic<bool> _quitSaid = false; // by the main thread or the end's watch
	static inline bool s_leftToTheSystem = false;
	QuitRequest _quit;
	// Opened once the quit request is in place, so that a quit ends a wait for a FIFO
	// or a slow reader.
	std::shared_ptr<LogSink> _log;
	// The end work left once the game has gone: made with the game, since its end
	// has no memory to ask for.
	QuitRequest::EndWork _endWorkAfter;
};

} // namespace velmorand
