// The game program's setpriority, sched_setscheduler and pthread_setschedparam, for
// every thread of the process: a thread that asks to run below the game (the GL driver
// puts the thread that writes its shader cache at the least priority; SDL and the sound
// library may lower theirs) keeps the game's priority instead.
// After a quit the process ends at once and the system frees its memory on the thread
// that ends last, which is the one of least priority: on a busy machine that one ran
// so seldom that the end of a large process took seconds. Everything else is forwarded
// as it was asked. Linked into the game program beside its allocator, and into the test
// programs that stand in for the game.

#include "Process/Next.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using velmorand::process::Next;

using SetPriority = int(__priority_which_t, id_t, int);
using SetScheduler = int(pid_t, int, const sched_param*);
using SetSchedParam = int(pthread_t, int, const sched_param*);

constinit Next<SetPriority> g_setPriority { "setpriority" };
constinit Next<SetScheduler> g_setScheduler { "sched_setscheduler" };
constinit Next<SetSchedParam> g_setSchedParam { "pthread_setschedparam" };

// What a call whose next definition could not be found answers, as the system does.
int Missing()
{
	errno = ENOSYS;
	return -1;
}

// A thread of this process: the caller (0), or one whose id it shares.
bool OfThisProcess(id_t thread)
{
	return thread == 0 || ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(thread), 0) == 0;
}

// The policy that runs a thread only when nothing else would run.
bool Idle(int policy)
{
	return (policy & ~SCHED_RESET_ON_FORK) == SCHED_IDLE;
}

} // namespace

extern "C"
{

	int setpriority(__priority_which_t which, id_t who, int priority)
	{
		if (which == PRIO_PROCESS && OfThisProcess(who))
		{
			errno = 0;
			const int now = ::getpriority(PRIO_PROCESS, who);
			if (errno == 0 && priority > now)
			{
				return 0; // kept where it is
			}
		}
		SetPriority* next = g_setPriority();
		return next != nullptr ? next(which, who, priority) : Missing();
	}

	int sched_setscheduler(pid_t thread, int policy, const sched_param* parameters)
	{
		if (Idle(policy) && OfThisProcess(static_cast<id_t>(thread)))
		{
			return 0; // kept in the policy it has
		}
		SetScheduler* next = g_setScheduler();
		return next != nullptr ? next(thread, policy, parameters) : Missing();
	}

	int pthread_setschedparam(pthread_t thread, int policy, const sched_param* parameters)
	{
		if (Idle(policy))
		{
			return 0; // kept in the policy it has
		}
		SetSchedParam* next = g_setSchedParam();
		return next != nullptr ? next(thread, policy, parameters) : ENOSYS;
	}

} // extern "C"
