// Preloaded into a program by a test (LD_PRELOAD): its fsync of a file whose path holds
// the text in VELMORAND_HOLD_FSYNC waits ten seconds first, so that the test can signal
// the program while an output of known name is being written. Every other fsync, and
// every fsync without the variable, is the system's own.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int fsync(int descriptor)
{
	using Fsync = int (*)(int);
	static const auto system = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
	const char* part = std::getenv("VELMORAND_HOLD_FSYNC");
	char link[64];
	char path[4096];
	std::snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
	const ssize_t length = part != nullptr && *part != '\0' ? readlink(link, path, sizeof(path) - 1) : -1;
	if (length > 0)
	{
		path[length] = '\0';
		if (std::strstr(path, part) != nullptr)
		{
			// To the end of the ten seconds, whatever signal handler returns meanwhile.
			timespec until {};
			clock_gettime(CLOCK_MONOTONIC, &until);
			until.tv_sec += 10;
			while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
			{
			}
		}
	}
	return system(descriptor);
}
