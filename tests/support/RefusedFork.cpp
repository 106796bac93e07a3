// Preloaded into a program by a test (LD_PRELOAD): every fork is refused as the system
// refuses one past its limit on processes (EAGAIN), after a line on standard error, so
// that a test sees a program that would start a process of itself.

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

extern "C" pid_t fork()
{
	static const char k_Line[] = "a fork was asked for\n";
	(void)!write(STDERR_FILENO, k_Line, sizeof(k_Line) - 1);
	errno = EAGAIN;
	return -1;
}
