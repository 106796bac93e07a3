#include "QuitRequest.h"

#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fmt/format.h>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>
#include <velmorand/output/NewFiles.h>

namespace velmorand
{
namespace
{
struct CaughtSignal
{
	int number;
	const char* name;
};
constexpr std::array<CaughtSignal, 3> k_Caught {
	{ { SIGINT, "SIGINT" }, { SIGTERM, "SIGTERM" }, { SIGHUP, "SIGHUP" } }
};

using SignalAction = struct sigaction;

// Written by the signal handler, so lock-free atomics and nothing else.
std::atomic<int> s_signal = 0;
// When the first signal came, in nanoseconds of the monotonic clock; 0 until then.
std::atomic<int64_t> s_firstSignalAt = 0;
// Set once by CatchForTheProcess, on the main thread before any game.
bool s_forTheProcess = false;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);
// Posted by the handler on the first signal once the end's watch stands: sem_post is
// async-signal-safe.
sem_t s_endSignalled;
std::atomic<bool> s_endWatched = false;
// Never destroyed: the watch may still run while main's return destroys the statics.
template <typename Type> union Kept
{
	Kept() : value() {}
	~Kept() {}
	Type value;
};
// Held by whoever ends the process after a quit, and by a change of the end work.
Kept<std::timed_mutex> s_endMutex;
Kept<QuitRequest::EndWork> s_endWork;
// The status the run ends with as far as the main thread knows it: the least the
// watch ends the process with.
std::atomic<int> s_knownStatus = 0;

constexpr int64_t k_RepeatNanoseconds =
    std::chrono::duration_cast<std::chrono::nanoseconds>(QuitRequest::RepeatInterval).count();

// clock_gettime is async-signal-safe; std::chrono's clocks are not promised to be.
int64_t MonotonicNanoseconds()
{
	timespec now {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnSignal(int signal)
{
	const int savedErrno = errno;
	const int64_t now = std::max<int64_t>(MonotonicNanoseconds(), 1);
	int none = 0;
	if (s_signal.compare_exchange_strong(none, signal))
	{
		s_firstSignalAt.store(now);
		if (s_endWatched.load())
		{
			sem_post(&s_endSignalled);
		}
	}
	else if (const int64_t first = s_firstSignalAt.load(); first != 0 && now - first >= k_RepeatNanoseconds)
	{
		// The quit the first one asked for was not obeyed in time: the game is stuck
		// where nothing checks, so this one ends it as it ends a program that does not
		// catch it. A file it was writing beside its target goes with it.
		output::RemoveNewFiles();
		SignalAction byDefault {};
		byDefault.sa_handler = SIG_DFL;
		sigemptyset(&byDefault.sa_mask);
		sigaction(signal, &byDefault, nullptr);
		raise(signal); // delivered once this handler returns
	}
	errno = savedErrno;
}

// Catches the signal unless the process was started with it ignored (a background
// job, nohup) or something else handles it already, as SDL's own handlers would.
bool Catch(int signal, SignalAction& previous)
{
	if (sigaction(signal, nullptr, &previous) != 0)
	{
		return false;
	}
	if (previous.sa_handler == OnSignal)
	{
		// Left by an earlier game of this process, whose quit it was.
		previous.sa_handler = SIG_DFL;
	}
	else if (previous.sa_handler != SIG_DFL)
	{
		return false;
	}
	SignalAction action {};
	action.sa_handler = OnSignal;
	sigemptyset(&action.sa_mask);
	// A quit asked for in the middle of a read or wait must not fail it. The handler
	// stays installed: a repeated signal must not end the game by the default action.
	action.sa_flags = SA_RESTART;
	return sigaction(signal, &action, nullptr) == 0;
}

// Standard output and error written out, but never waited for: one whose lock a
// stuck thread holds, or whose reader takes nothing, is left as it is.
void FlushStandardStreams()
{
	for (FILE* stream : { stdout, stderr })
	{
		pollfd entry { ::fileno(stream), POLLOUT, 0 };
		if (ftrylockfile(stream) != 0)
		{
			continue;
		}
		if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0)
		{
			fflush_unlocked(stream);
		}
		funlockfile(stream);
	}
}

[[noreturn]] void WatchForTheEnd()
{
	while (sem_wait(&s_endSignalled) != 0)
	{
	}
	const QuitRequest::Clock::time_point signalled { std::chrono::nanoseconds(s_firstSignalAt.load()) };
	std::this_thread::sleep_until(signalled + QuitRequest::EndGrace);
	// The main thread did not end the process in its grace: it waits where no quit
	// reaches it, and this thread ends the process for it.
	const auto deadline = signalled + QuitRequest::EndWithin;
	int status = 0;
	if (s_endMutex.value.try_lock_until(deadline))
	{
		if (s_endWork.value)
		{
			try
			{
				status = s_endWork.value(deadline);
			}
			catch (...)
			{
				// What could not be said is lost; the process still ends.
			}
		}
	}
	// The status the main thread noted counts too; it is all there is where the lock
	// could not be had: the main thread is in EndProcess, stuck where no deadline
	// reaches (a flush into a full pipe).
	status = std::max(status, s_knownStatus.load());
	// Last: the end work's own outputs are whole by now.
	output::RemoveNewFiles();
	FlushStandardStreams();
	std::_Exit(status);
}
} // namespace

void QuitRequest::CatchForTheProcess()
{
	if (s_forTheProcess)
	{
		return;
	}
	s_forTheProcess = true;
	for (const auto& caught : k_Caught)
	{
		SignalAction previous {};
		(void)Catch(caught.number, previous);
	}
}

bool QuitRequest::EndsTheProcess()
{
	return s_forTheProcess;
}

void QuitRequest::WatchTheEnd()
{
	if (s_endWatched.load() || sem_init(&s_endSignalled, 0, 0) != 0)
	{
		return;
	}
	// The signals go to the other threads: the handler posts to this one.
	sigset_t all;
	sigset_t previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	try
	{
		std::thread(WatchForTheEnd).detach();
		s_endWatched = true;
	}
	catch (const std::exception&)
	{
		// No thread to spare: a repeated signal still ends a game that does not end.
	}
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	if (s_endWatched.load() && s_signal.load() != 0)
	{
		sem_post(&s_endSignalled); // came before the watch stood
	}
}

void QuitRequest::SetEndWork(EndWork work)
{
	const std::lock_guard lock(s_endMutex.value);
	s_endWork.value = std::move(work);
}

void QuitRequest::NoteStatus(int status)
{
	s_knownStatus = status;
}

void QuitRequest::EndProcess(int status)
{
	NoteStatus(status);
	// Never in the middle of the watch's end: it ends the process itself.
	s_endMutex.value.lock();
	std::cout.flush();
	std::cerr.flush();
	std::fflush(nullptr);
	std::_Exit(status);
}

QuitRequest::QuitRequest()
{
	static_assert(k_Caught.size() == CaughtSignals);
	// SDL would turn the signals into its quit event only when its events are pumped,
	// which a long turn or level load does not do.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (s_forTheProcess)
	{
		// Caught already, for the whole process.
		return;
	}
	s_signal = 0;
	s_firstSignalAt = 0;
	for (std::size_t i = 0; i < k_Caught.size(); ++i)
	{
		_caught[i] = Catch(k_Caught[i].number, _previous[i]);
	}
}

QuitRequest::~QuitRequest()
{
	if (_watching)
	{
		SDL_DelEventWatch(Watch, this);
	}
	// After a quit by a signal the handler stays to the end of the process: a repeat
	// of it must not end the process by the default action while it exits.
	if (s_signal.load() != 0)
	{
		return;
	}
	for (std::size_t i = 0; i < k_Caught.size(); ++i)
	{
		if (_caught[i])
		{
			sigaction(k_Caught[i].number, &_previous[i], nullptr);
		}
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

std::string QuitRequest::SignalName(int signal)
{
	for (const auto& caught : k_Caught)
	{
		if (caught.number == signal)
		{
			return caught.name;
		}
	}
	return fmt::format("signal {}", signal);
}

} // namespace velmorand
