// Preloaded into a program by a test (LD_PRELOAD): the first write whose bytes hold the
// text in VELMORAND_SIGNAL_AT_WRITE sends SIGTERM to the program before it returns, so
// that the signal arrives at a known point of the run, in the thread that wrote (the
// kernel hands a signal a process sends itself to the sending thread when it can take
// it). Every write is the system's own. With VELMORAND_SIGNAL_AT_EXIT set, SIGTERM is
// sent as the process exits instead, after main and the program's static destructors
// (a handler registered before the program's own runs after them); with
// VELMORAND_SIGNAL_AT_SIGNAL set to a signal's number, as the program first sets what
// that signal does with signal() (main does so for SIGXFSZ as it begins).

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size)
{
	using Write = ssize_t (*)(int, const void*, size_t);
	static const auto system = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
	static std::atomic<bool> sent = false;
	const ssize_t written = system(descriptor, bytes, size);
	const char* text = std::getenv("VELMORAND_SIGNAL_AT_WRITE");
	if (written > 0 && text != nullptr && *text != '\0' && !sent.load() &&
	    memmem(bytes, static_cast<size_t>(written), text, std::strlen(text)) != nullptr && !sent.exchange(true))
	{
		kill(getpid(), SIGTERM);
	}
	return written;
}

namespace
{
void SignalAtExit()
{
	kill(getpid(), SIGTERM);
}

__attribute__((constructor)) void ArmSignalAtExit()
{
	const char* atExit = std::getenv("VELMORAND_SIGNAL_AT_EXIT");
	if (atExit != nullptr && *atExit != '\0')
	{
		std::atexit(SignalAtExit);
	}
}
} // namespace

extern "C" sighandler_t signal(int number, sighandler_t handler)
{
	using Signal = sighandler_t (*)(int, sighandler_t);
	static const auto system = reinterpret_cast<Signal>(dlsym(RTLD_NEXT, "signal"));
	static std::atomic<bool> sent = false;
	const char* at = std::getenv("VELMORAND_SIGNAL_AT_SIGNAL");
	if (at != nullptr && std::atoi(at) == number && !sent.exchange(true))
	{
		kill(getpid(), SIGTERM);
	}
	return system(number, handler);
}
