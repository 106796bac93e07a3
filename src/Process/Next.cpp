#include "Process/Next.h"

#include <dlfcn.h>

namespace velmorand::process
{
namespace
{
// Of this thread: another thread's lookup leaves this one's calls to find their own.
thread_local bool t_looking = false;
} // namespace

void* FindNext(const char* name) noexcept
{
	t_looking = true;
	void* found = ::dlsym(RTLD_NEXT, name);
	t_looking = false;
	return found;
}

bool Looking() noexcept
{
	return t_looking;
}

} // namespace velmorand::process
