#pragma once
// Quit requests that must be obeyed while the frame loop is away from its event
// poll, inside start-up, a long game turn or level load: SIGINT, SIGTERM and SIGHUP,
// SDL's quit event and the close of the game's window, besides the quits the game's
// own event handling asks for.

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;

namespace velmorand
{

class QuitRequest
{
public:
	// Catches SIGINT, SIGTERM and SIGHUP (those the process has not been told to
	// ignore) until destroyed, or to the end of the process once one of them asked for
	// a quit. Any of them within RepeatInterval of the first is part of the same quit:
	// a supervisor such as `timeout` signals the game and then its process group. One
	// that comes later ends the process as it would have ended without the game, so a
	// game stuck where nothing checks can still be stopped where no end's watch stands
	// (WatchTheEnd).
	QuitRequest();
	~QuitRequest();
	QuitRequest(const QuitRequest&) = delete;
	QuitRequest& operator=(const QuitRequest&) = delete;

	// Notes SDL's quit event and the close of the window with this id (0: none) as they
	// enter SDL's queue. Needs SDL's event subsystem; a second call changes the window.
	void WatchEvents(uint32_t windowId);
	// A quit the game's own handling of an event asked for.
	void Request() { _requested = true; }

	// Catches SIGINT, SIGTERM and SIGHUP (but those the process was told to ignore) for
	// the rest of the process: called first in main, so that no signal ends the program
	// by its default action before a game catches it or after it is gone. A signal
	// before the game is that game's quit; the game's own request then neither forgets
	// it nor gives the signals back. From then on a quit ends the process (EndProcess):
	// what only the process's memory holds is left to the system.
	static void CatchForTheProcess();
	// True once CatchForTheProcess ran.
	[[nodiscard]] static bool EndsTheProcess();
	// Ends the process with the status once the standard streams are written out,
	// running no destructor: after a quit, what the game built is freed by the system
	// at once, where freeing it object by object may take seconds. Waits while the
	// watch is ending the process; a watch that finds it here still flushing ends the
	// process with this status.
	[[noreturn]] static void EndProcess(int status);
	// The run's exit status as far as the main thread knows it (main, once it knows a
	// failure, and before it returns): a watch that ends the process gives no less.
	static void NoteStatus(int status);

	using Clock = std::chrono::steady_clock;
	// What the end of the process after a quit does on the thread that watches for one:
	// the last outputs and log line, none of it waiting past the deadline; the exit
	// status. Set by the game while it stands; once it has gone, its log's failure.
	using EndWork = std::function<int(Clock::time_point deadline)>;
	// Starts the thread that ends the process after a quit signal: the main thread has
	// EndGrace to end it, wherever it waits (a long frame, a library's wait); then
	// that thread does the end work and ends the process itself, with the new files
	// beside their targets removed, within EndWithin of the signal. After
	// CatchForTheProcess, in main alone: a program that goes on after a game does not
	// call it.
	static void WatchTheEnd();
	// Changes the end work; waits while the watch is doing it (the process then ends).
	static void SetEndWork(EndWork work);

	// True once a quit was asked for; looks only at what has arrived.
	[[nodiscard]] bool Asked() const;
	// As Asked, but first lets SDL gather its pending window events, at most every
	// PumpInterval, so that a window's close reaches the game inside a long turn or load.
	// Main thread only.
	[[nodiscard]] bool Check();
	// The signal that asked for the quit, or 0.
	[[nodiscard]] int Signal() const;
	// "SIGINT", "SIGTERM" or "SIGHUP"; "signal <number>" for any other.
	[[nodiscard]] static std::string SignalName(int signal);

	static constexpr std::chrono::milliseconds PumpInterval { 50 };
	// Longer than the game takes to obey a quit (a second at most) and to write its
	// last lines, and far longer than a supervisor takes to send its signal twice.
	static constexpr std::chrono::milliseconds RepeatInterval { 2000 };
	// Longer than the main thread takes to end a quit between frames; short enough that
	// a large process, its memory given back, is gone within a second on a busy machine.
	static constexpr std::chrono::milliseconds EndGrace { 300 };
	static constexpr std::chrono::milliseconds EndWithin { 600 };

private:
	static int Watch(void* self, SDL_Event* event);

	using SignalAction = struct sigaction;
	static constexpr std::size_t CaughtSignals = 3;
	std::array<SignalAction, CaughtSignals> _previous {};
	std::array<bool, CaughtSignals> _caught {};
	bool _watching = false;
	std::atomic<uint32_t> _windowId = 0;
	std::atomic<bool> _requested = false; // the watch may run on the thread that pushes an event
	std::chrono::steady_clock::time_point _lastPump {};
};

} // namespace velmorand
