// The game program's pthread_create, for every thread of the process. A thread that
// cannot be made for want of memory (its stack) ends the process as a failed allocation
// does (EndForMemory), and one the system refuses (a limit on processes) ends it saying
// so (EndForRefusedThread): the GL driver would wait for ever for a thread it never
// got. Linked into the game program alone.

#include "Common/NotEnoughMemory.h"
#include "Process/Mappings.h"
#include "Process/Next.h"

#include <cerrno>
#include <cstddef>
#include <pthread.h>
#include <sys/mman.h>

namespace
{
using PthreadCreate = int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

constinit velmorand::process::Next<PthreadCreate> g_pthreadCreate { "pthread_create" };

void* Nothing(void*)
{
	return nullptr;
}

// The C library says EAGAIN both when the new thread's stack cannot be mapped and when
// the system refuses the thread itself (a limit on a user's processes, a container's
// on its tasks). Refused, not memory, when a thread of a small stack is refused too
// while a stack of the size asked for can be mapped: where memory is short, the one
// succeeds or the other fails, whatever another thread freed meanwhile.
bool SmallThreadRefused()
{
	pthread_attr_t small;
	if (pthread_attr_init(&small) != 0)
	{
		return false;
	}
	pthread_attr_setstacksize(&small, 256 * 1024);
	pthread_t trial {};
	const int result = g_pthreadCreate()(&trial, &small, Nothing, nullptr);
	pthread_attr_destroy(&small);
	if (result == 0)
	{
		pthread_join(trial, nullptr);
	}
	return result == EAGAIN;
}

bool StackCouldBeHad(const pthread_attr_t* attributes)
{
	std::size_t size = 0;
	if (attributes != nullptr)
	{
		if (pthread_attr_getstacksize(attributes, &size) != 0)
		{
			return false;
		}
	}
	else
	{
		pthread_attr_t defaults;
		if (pthread_getattr_default_np(&defaults) != 0)
		{
			return false;
		}
		const int known = pthread_attr_getstacksize(&defaults, &size);
		pthread_attr_destroy(&defaults);
		if (known != 0)
		{
			return false;
		}
	}
	void* stack = velmorand::process::MapNext(nullptr, size, PROT_READ | PROT_WRITE,
	                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
	if (stack == MAP_FAILED)
	{
		return false;
	}
	::munmap(stack, size);
	return true;
}
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument)
{
	const int result = g_pthreadCreate()(thread, attributes, run, argument);
	if (result == EAGAIN)
	{
		if (SmallThreadRefused() && StackCouldBeHad(attributes))
		{
			velmorand::EndForRefusedThread();
		}
		velmorand::EndForMemory();
	}
	return result;
}
