#pragma once
// Quit requests that must be obeyed while the frame loop is away from its event
// poll, inside a long game turn or level load: SIGINT and SIGTERM, SDL's quit event
// and the close of the game's window, besides the quits the game's own event
// handling asks for.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>

union SDL_Event;

namespace velmorand
{

class QuitRequest
{
public:
	// Catches SIGINT and SIGTERM (those the process has not been told to ignore)
	// until destroyed. A second one of either ends the process as it would have
	// without the game, so a game stuck where nothing checks can still be stopped.
	QuitRequest();
	~QuitRequest();
	QuitRequest(const QuitRequest&) = delete;
	QuitRequest& operator=(const QuitRequest&) = delete;

	// Notes SDL's quit event and the close of the window with this id (0: none) as they
	// enter SDL's queue. Needs SDL's event subsystem; a second call changes the window.
	void WatchEvents(uint32_t windowId);
	// A quit the game's own handling of an event asked for.
	void Request() { _requested = true; }

	// True once a quit was asked for; looks only at what has arrived.
	[[nodiscard]] bool Asked() const;
	// As Asked, but first lets SDL gather its pending window events, at most every
	// PumpInterval, so that a window's close reaches the game inside a long turn or load.
	// Main thread only.
	[[nodiscard]] bool Check();
	// The signal that asked for the quit, or 0.
	[[nodiscard]] int Signal() const;

	static constexpr std::chrono::milliseconds PumpInterval { 50 };

private:
	static int Watch(void* self, SDL_Event* event);

	using SignalAction = struct sigaction;
	SignalAction _previousInt {};
	SignalAction _previousTerm {};
	bool _caughtInt = false;
	bool _caughtTerm = false;
	bool _watching = false;
	std::atomic<uint32_t> _windowId = 0;
	std::atomic<bool> _requested = false; // the watch may run on the thread that pushes an event
	std::chrono::steady_clock::time_point _lastPump {};
};

} // namespace velmorand
