#include "QuitRequest.h"

#include <SDL.h>

namespace velmorand
{
namespace
{
// Written by the signal handler, so a lock-free atomic and nothing else.
std::atomic<int> s_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal)
{
	s_signal.store(signal, std::memory_order_relaxed);
}

// Catches the signal unless the process was started with it ignored (a background
// job, nohup) or something else handles it already, as SDL's own handlers would.
using SignalAction = struct sigaction;

bool Catch(int signal, SignalAction& previous)
{
	if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
	{
		return false;
	}
	SignalAction action {};
	action.sa_handler = OnSignal;
	sigemptyset(&action.sa_mask);
	// A quit asked for in the middle of a read or wait must not fail it.
	action.sa_flags = SA_RESETHAND | SA_RESTART;
	return sigaction(signal, &action, nullptr) == 0;
}
} // namespace

QuitRequest::QuitRequest()
{
	s_signal = 0;
	// SDL would turn the signals into its quit event only when its events are pumped,
	// which a long turn or level load does not do.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	_caughtInt = Catch(SIGINT, _previousInt);
	_caughtTerm = Catch(SIGTERM, _previousTerm);
}

QuitRequest::~QuitRequest()
{
	if (_watching)
	{
		SDL_DelEventWatch(Watch, this);
	}
	if (_caughtInt)
	{
		sigaction(SIGINT, &_previousInt, nullptr);
	}
	if (_caughtTerm)
	{
		sigaction(SIGTERM, &_previousTerm, nullptr);
	}
}

void QuitRequest::WatchEvents(uint32_t windowId)
{
	_windowId = windowId;
	if (!_watching)
	{
		SDL_AddEventWatch(Watch, this);
		_watching = true;
	}
}

int QuitRequest::Watch(void* self, SDL_Event* event)
{
	auto& quit = *static_cast<QuitRequest*>(self);
	const bool closed = event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
	                    quit._windowId != 0 && event->window.windowID == quit._windowId;
	if (event->type == SDL_QUIT || closed)
	{
		quit._requested = true;
	}
	return 0;
}

bool QuitRequest::Asked() const
{
	return _requested || s_signal.load(std::memory_order_relaxed) != 0;
}

bool QuitRequest::Check()
{
	if (!Asked() && _watching && SDL_WasInit(SDL_INIT_VIDEO) != 0)
	{
		const auto now = std::chrono::steady_clock::now();
		if (now - _lastPump >= PumpInterval)
		{
			_lastPump = now;
			SDL_PumpEvents();
		}
	}
	return Asked();
}

int QuitRequest::Signal() const
{
	return s_signal.load(std::memory_order_relaxed);
}

} // namespace velmorand
