// The game program's malloc and its kin, for every allocation of the process (the
// libraries' own: the GL driver and its shader compiler, the sound library, SDL, zlib,
// the debug interface and its font rasteriser): each forwards to the next definition
// (Next.h), and one that fails for a real request ends the process at once with the
// step or file being loaded named (EndForMemory), since no library can be trusted to go
// on from a null pointer. Linked into the game program alone: the tools and the test
// programs keep the C library's.

#include "Common/NotEnoughMemory.h"
#include "Process/Next.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace
{
using velmorand::process::Next;

using Malloc = void*(std::size_t);
using Free = void(void*);
using Calloc = void*(std::size_t, std::size_t);
using Realloc = void*(void*, std::size_t);
using Memalign = void*(std::size_t, std::size_t);
using PosixMemalign = int(void**, std::size_t, std::size_t);
using Valloc = void*(std::size_t);
using UsableSize = std::size_t(void*);

constinit Next<Malloc> g_malloc { "malloc" };
constinit Next<Free> g_free { "free" };
constinit Next<Calloc> g_calloc { "calloc" };
constinit Next<Realloc> g_realloc { "realloc" };
constinit Next<Memalign> g_memalign { "memalign" };
constinit Next<PosixMemalign> g_posixMemalign { "posix_memalign" };
constinit Next<Memalign> g_alignedAlloc { "aligned_alloc" };
constinit Next<Valloc> g_valloc { "valloc" };
constinit Next<Valloc> g_pvalloc { "pvalloc" };
constinit Next<UsableSize> g_usableSize { "malloc_usable_size" };
constinit std::atomic<bool> g_found = false;

// The next allocator's calls that dlsym itself may make, found together at the first,
// before any block is given out, so that each is given back to the allocator that gave
// it; false while dlsym finds them (its own allocations are then served early).
bool Found()
{
	if (__builtin_expect(g_found.load(std::memory_order_acquire), 1))
	{
		return true;
	}
	if (velmorand::process::Looking())
	{
		return false;
	}
	g_malloc();
	g_free();
	g_calloc();
	g_realloc();
	g_found.store(true, std::memory_order_release);
	return true;
}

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
} // namespace

extern "C"
{

	void* malloc(std::size_t size)
	{
		if (!Found())
		{
			return EarlyAllocate(size);
		}
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(g_malloc()(size));
	}

	void free(void* memory)
	{
		if (memory == nullptr || Early(memory) || !Found())
		{
			return;
		}
		g_free()(memory);
	}

	void* calloc(std::size_t count, std::size_t size)
	{
		const bool found = Found();
		std::size_t total = 0;
		if (__builtin_mul_overflow(count, size, &total) || total > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		if (!found)
		{
			return std::memset(EarlyAllocate(total), 0, total);
		}
		return Checked(g_calloc()(count, size));
	}

	void* realloc(void* memory, std::size_t size)
	{
		if (Early(memory) || !Found())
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
		void* moved = g_realloc()(memory, size);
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
		return Checked(g_memalign()(alignment, size));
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
		const int result = g_posixMemalign()(memory, alignment, size);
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
		return Checked(g_alignedAlloc()(alignment, size));
	}

	void* valloc(std::size_t size)
	{
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(g_valloc()(size));
	}

	void* pvalloc(std::size_t size)
	{
		if (size > k_Largest)
		{
			errno = ENOMEM;
			return nullptr;
		}
		return Checked(g_pvalloc()(size));
	}

	std::size_t malloc_usable_size(void* memory)
	{
		if (memory == nullptr)
		{
			return 0;
		}
		if (Early(memory))
		{
			return EarlySize(memory);
		}
		return g_usableSize()(memory);
	}

} // extern "C"
