// The game program's malloc and its kin, for every allocation of the process (the
// libraries' own: the GL driver and its shader compiler, the sound library, SDL, zlib,
// the debug interface and its font rasteriser): each forwards to the next definition
// (the C library's, or the sanitizers' runtime), and one that fails for a real request
// ends the process at once with the step or file being loaded named
// (EndForMemory), since no library can be trusted to go on from a null pointer. A
// thread that cannot be made for want of memory (its stack) ends it the same way, and
// one the system refuses (a limit on processes) ends it saying so: the GL driver would
// wait for ever for a thread it never got. An anonymous mapping refused for memory to
// the GL driver's code generator, which aborts when it cannot map its code, ends it as
// a failed allocation does (MappingMustBeHad); the C library's allocator and the loader
// map their own way, and a failed allocation of theirs is seen as such.
// Linked into the game program alone: the tools and the test programs keep the
// C library's.

#include "Common/NotEnoughMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using Malloc = void*(std::size_t);
using Free = void(void*);
using Calloc = void*(std::size_t, std::size_t);
using Realloc = void*(void*, std::size_t);
using Memalign = void*(std::size_t, std::size_t);
using PosixMemalign = int(void**, std::size_t, std::size_t);
using Valloc = void*(std::size_t);
using UsableSize = std::size_t(void*);
using Reallocarray = void*(void*, std::size_t, std::size_t);

using PthreadCreate = int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using Mmap = void*(void*, std::size_t, int, int, int, off_t);

struct Next
{
	Malloc* malloc = nullptr;
	Free* free = nullptr;
	Calloc* calloc = nullptr;
	Realloc* realloc = nullptr;
	Memalign* memalign = nullptr;
	PosixMemalign* posixMemalign = nullptr;
	Memalign* alignedAlloc = nullptr;
	Valloc* valloc = nullptr;
	Valloc* pvalloc = nullptr;
	UsableSize* usableSize = nullptr;
	PthreadCreate* pthreadCreate = nullptr;
};
Next g_next;
std::atomic<int> g_resolved = 0; // 0 not yet, 1 under way, 2 done

// What dlsym itself asks for while the next definitions are found: served from here,
// never freed.
alignas(std::max_align_t) char g_early[16 * 1024];
std::size_t g_earlyUsed = 0;

bool Early(const void* memory)
{
	return memory >= g_early && memory < g_early + sizeof(g_early);
}

void* EarlyAllocate(std::size_t size)
{
	constexpr std::size_t header = alignof(std::max_align_t);
	const std::size_t rounded = (size + header - 1) / header * header;
	if (rounded + header > sizeof(g_early) - g_earlyUsed)
	{
		velmorand::EndForMemory();
	}
	char* block = g_early + g_earlyUsed;
	g_earlyUsed += rounded + header;
	std::memcpy(block, &size, sizeof(size));
	return block + header;
}

std::size_t EarlySize(const void* memory)
{
	std::size_t size = 0;
	std::memcpy(&size, static_cast<const char*>(memory) - alignof(std::max_align_t), sizeof(size));
	return size;
}

template <typename Function> Function* Find(const char* name)
{
	return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

void Resolve()
{
	int none = 0;
	if (!g_resolved.compare_exchange_strong(none, 1))
	{
		// Another thread is finding them (only before any thread but the first runs).
		while (g_resolved.load() != 2)
		{
			sched_yield();
		}
		return;
	}
	Next next;
	next.malloc = Find<Malloc>("malloc");
	next.free = Find<Free>("free");
	next.calloc = Find<Calloc>("calloc");
	next.realloc = Find<Realloc>("realloc");
	next.memalign = Find<Memalign>("memalign");
	next.posixMemalign = Find<PosixMemalign>("posix_memalign");
	next.alignedAlloc = Find<Memalign>("aligned_alloc");
	next.valloc = Find<Valloc>("valloc");
	next.pvalloc = Find<Valloc>("pvalloc");
	next.usableSize = Find<UsableSize>("malloc_usable_size");
	next.pthreadCreate = Find<PthreadCreate>("pthread_create");
	g_next = next;
	g_resolved.store(2);
}

inline const Next& Forward()
{
	if (__builtin_expect(g_resolved.load(std::memory_order_acquire) != 2, 0))
	{
		if (g_resolved.load() == 1 && g_next.malloc == nullptr)
		{
			return g_next; // inside dlsym: the callers serve it early
		}
		Resolve();
	}
	return g_next;
}

// The next mmap, found apart from the others: the first mapping may come before any
// allocation. While dlsym finds it, a mapping it makes goes to the system itself.
std::atomic<Mmap*> g_nextMmap = nullptr;
std::atomic<bool> g_findingMmap = false;

void* SystemMmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
	const long result = ::syscall(SYS_mmap, address, length, protection, flags, file, offset);
	return result == -1 ? MAP_FAILED : reinterpret_cast<void*>(result);
}

Mmap* NextMmap()
{
	Mmap* next = g_nextMmap.load(std::memory_order_acquire);
	if (__builtin_expect(next != nullptr, 1))
	{
		return next;
	}
	bool idle = false;
	if (!g_findingMmap.compare_exchange_strong(idle, true))
	{
		return SystemMmap;
	}
	next = reinterpret_cast<Mmap*>(::dlsym(RTLD_NEXT, "mmap"));
	if (next == nullptr)
	{
		next = SystemMmap;
	}
	g_nextMmap.store(next, std::memory_order_release);
	g_findingMmap.store(false);
	return next;
}

// A mapping refused for memory ends the process only where its caller cannot go on: the
// GL driver's code generator (LLVM) aborts when a section of its code cannot be mapped,
// while the driver itself goes on without the heap of generated code it maps at its
// start. Anonymous, of memory to be had (a reservation of address space alone,
// inaccessible or unreserved, may be tried again smaller), at no address merely hinted
// at (the code generator asks near its last section first, then anywhere).
bool MappingMustBeHad(void* address, int protection, int flags, const void* caller)
{
	const bool anonymous = (flags & MAP_ANONYMOUS) != 0;
	const bool reservation = protection == PROT_NONE || (flags & MAP_NORESERVE) != 0;
	const bool hinted = address != nullptr && (flags & (MAP_FIXED | MAP_FIXED_NOREPLACE)) == 0;
	if (!anonymous || reservation || hinted)
	{
		return false;
	}
	Dl_info library {};
	if (::dladdr(caller, &library) == 0 || library.dli_fname == nullptr)
	{
		return false;
	}
	const char* slash = std::strrchr(library.dli_fname, '/');
	return std::strncmp(slash == nullptr ? library.dli_fname : slash + 1, "libLLVM", 7) == 0;
}

void* Mapped(void* address, std::size_t length, int protection, int flags, int file, off_t offset, const void* caller)
{
	void* mapped = NextMmap()(address, length, protection, flags, file, offset);
	if (__builtin_expect(mapped == MAP_FAILED, 0) && errno == ENOMEM)
	{
		// Its caller is told what the system said, whatever finding the caller said.
		const int refused = errno;
		if (MappingMustBeHad(address, protection, flags, caller))
		{
			velmorand::EndForMemory();
		}
		errno = refused;
	}
	return mapped;
}

// No request any allocator could meet (past what an object may span): refused as the C
// library refuses it, not the end of the process.
constexpr std::size_t k_Largest = PTRDIFF_MAX;

// What a failed real request comes to.
inline void* Checked(void* memory)
{
	if (__builtin_expect(memory == nullptr, 0))
	{
		velmorand::EndForMemory();
	}
	return memory;
}

inline bool PowerOfTwo(std::size_t value)
{
	return value != 0 && (value & (value - 1)) == 0;
}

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
	const int result = Forward().pthreadCreate(&trial, &small, Nothing, nullptr);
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
	void* stack = NextMmap()(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
	if (stack == MAP_FAILED)
	{
		return false;
	}
	::munmap(stack, size);
	return true;
}
} // namespace

extern "C"
{

	void* malloc(std::size_t size)
	{
		const Next& next = Forward();
		if (next.malloc == nullptr)
		{
			return EarlyAllocate(size);
		}
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(next.malloc(size));
	}

	void free(void* memory)
	{
		if (memory == nullptr || Early(memory))
		{
			return;
		}
		Forward().free(memory);
	}

	void* calloc(std::size_t count, std::size_t size)
	{
		const Next& next = Forward();
		std::size_t total = 0;
		if (__builtin_mul_overflow(count, size, &total) || total > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		if (next.calloc == nullptr)
		{
			return std::memset(EarlyAllocate(total), 0, total);
		}
		return Checked(next.calloc(count, size));
	}

	void* realloc(void* memory, std::size_t size)
	{
		const Next& next = Forward();
		if (Early(memory) || next.realloc == nullptr)
		{
			void* moved = malloc(size);
			if (memory != nullptr)
			{
				std::memcpy(moved, memory, std::min(size, EarlySize(memory)));
			}
			return moved;
		}
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		void* moved = next.realloc(memory, size);
		// Of size 0 it frees, and may say so with a null pointer.
		return size == 0 ? moved : Checked(moved);
	}

	void* reallocarray(void* memory, std::size_t count, std::size_t size)
	{
		std::size_t total = 0;
		if (__builtin_mul_overflow(count, size, &total))
		{
			errno = ENOMEM;
			return nullptr;
		}
		return realloc(memory, total);
	}

	void* memalign(std::size_t alignment, std::size_t size)
	{
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(Forward().memalign(alignment, size));
	}

	int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
	{
		if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0)
		{
			return EINVAL;
		}
		if (size > k_Largest)
		{
			return ENOMEM;
		}
		const int result = Forward().posixMemalign(memory, alignment, size);
		if (result == ENOMEM)
		{
			velmorand::EndForMemory();
		}
		return result;
	}

	void* aligned_alloc(std::size_t alignment, std::size_t size)
	{
		if (!PowerOfTwo(alignment))
		{
			errno = EINVAL;
			return nullptr;
		}
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(Forward().alignedAlloc(alignment, size));
	}

	void* valloc(std::size_t size)
	{
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(Forward().valloc(size));
	}

	void* pvalloc(std::size_t size)
	{
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(Forward().pvalloc(size));
	}

	std::size_t malloc_usable_size(void* memory)
	{
		if (memory == nullptr)
		{
			return 0;
		}
		return Early(memory) ? EarlySize(memory) : Forward().usableSize(memory);
	}

	int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument)
	{
		const int result = Forward().pthreadCreate(thread, attributes, run, argument);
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

	void* mmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
	{
		return Mapped(address, length, protection, flags, file, offset, __builtin_return_address(0));
	}

	// The same function under its other name, where off_t is 64 bits wide.
	static_assert(sizeof(off_t) == sizeof(off64_t));
	void* mmap64(void* address, std::size_t length, int protection, int flags, int file, off64_t offset)
	{
		return Mapped(address, length, protection, flags, file, offset, __builtin_return_address(0));
	}

} // extern "C"
