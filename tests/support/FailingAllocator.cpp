// Preloaded into a program by a test (LD_PRELOAD): an allocator that fails the Nth
// allocation the process makes, counted from its first one, before main, to its exit,
// in the manner of SQLite's fault injection (the loader's own first few, before the
// environment is set, are not counted). Every allocation counts once: operator new
// (which throws in the program's own code, and fails through malloc in a library's) and
// malloc and its kin (which return a null pointer), the C libraries' as well as the
// program's; an operator new that takes its memory from malloc counts as one. So does every allocation of the physics
// library, which must reach the program's operator new through its hook: one that does not (the library's own malloc)
// is counted as unhooked.
//
//   VELMORAND_FAIL_AT=N       the Nth allocation fails (none when unset or 0)
//   VELMORAND_FAIL_AFTER=1    and every one after it too
//   VELMORAND_FAIL_NEW_ONLY=1 of those, only the program's own code's operator new
//                             fails (the libraries' allocations are counted and met): a
//                             teardown then runs whole with no memory for the program's
//                             own objects
//   VELMORAND_FAIL_IN=zlib    of those, only the allocations zlib makes inside its
//                             inflate calls are counted and failed (the rest are met):
//                             a compressed file's inflate then gets no memory
//   VELMORAND_ALLOCATIONS=f   at the exit, "allocations A physics P unhooked U failed F
//                             malloc M" is written to the file f (M: those of malloc
//                             and its kin)
//
// Built without the sanitizers; a sanitized program it is preloaded into is told not to
// insist that its runtime comes first (ASAN_OPTIONS=verify_asan_link_order=0).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <new>
#include <unistd.h>
#include <zlib.h>

namespace
{
std::atomic<uint64_t> g_allocations { 0 };
std::atomic<uint64_t> g_failed { 0 };
std::atomic<uint64_t> g_physics { 0 };
std::atomic<uint64_t> g_unhooked { 0 };
std::atomic<uint64_t> g_malloc { 0 };
uint64_t g_failAt = 0;
bool g_failAfter = false;
bool g_failNewOnly = false;
bool g_failInZlib = false;
// Static TLS: the C library's own allocation for a thread's variables would come here.
#define VELMORAND_TLS thread_local __attribute__((tls_model("initial-exec")))
VELMORAND_TLS bool t_inPhysics = false;
VELMORAND_TLS bool t_newInPhysics = false;
// Inside an operator new, whose malloc (if it takes one) is not counted again.
VELMORAND_TLS bool t_inNew = false;
// The malloc a failed nothrow operator new makes fails too, uncounted.
VELMORAND_TLS bool t_failMalloc = false;
// Inside one of zlib's inflate calls.
VELMORAND_TLS bool t_inZlib = false;
std::atomic<uint64_t> g_zlibAllocations { 0 };

uint64_t Number(const char* name)
{
	const char* text = std::getenv(name);
	return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

// Read at the first allocation that can see the environment, from which on they are
// counted: the loader allocates before any constructor runs.
std::atomic<bool> g_settingsRead { false };

void ReadSettings()
{
	if (g_settingsRead.load(std::memory_order_acquire) || environ == nullptr)
	{
		return;
	}
	g_failAt = Number("VELMORAND_FAIL_AT");
	g_failAfter = Number("VELMORAND_FAIL_AFTER") != 0;
	g_failNewOnly = Number("VELMORAND_FAIL_NEW_ONLY") != 0;
	const char* in = std::getenv("VELMORAND_FAIL_IN");
	g_failInZlib = in != nullptr && std::strcmp(in, "zlib") == 0;
	g_settingsRead.store(true, std::memory_order_release);
}

__attribute__((destructor)) void WriteCounts()
{
	const char* file = std::getenv("VELMORAND_ALLOCATIONS");
	if (file == nullptr)
	{
		return;
	}
	char text[160];
	const int size = std::snprintf(
	    text, sizeof(text), "allocations %llu physics %llu unhooked %llu failed %llu malloc %llu\n",
	    static_cast<unsigned long long>(g_allocations.load()), static_cast<unsigned long long>(g_physics.load()),
	    static_cast<unsigned long long>(g_unhooked.load()), static_cast<unsigned long long>(g_failed.load()),
	    static_cast<unsigned long long>(g_malloc.load()));
	const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd >= 0)
	{
		[[maybe_unused]] const auto written = ::write(fd, text, static_cast<std::size_t>(size));
		::close(fd);
	}
}

// Whether the code at the address is the program's own (its executable), not a
// library's.
bool InTheProgram(const void* address)
{
	struct Range
	{
		uintptr_t first = 0;
		uintptr_t end = 0;
	};
	static const Range program = []
	{
		Range range;
		// The first object the loader lists is the program.
		dl_iterate_phdr(
		    [](dl_phdr_info* info, std::size_t, void* data)
		    {
			    auto& found = *static_cast<Range*>(data);
			    found.first = UINTPTR_MAX;
			    for (int i = 0; i < info->dlpi_phnum; ++i)
			    {
				    const auto& header = info->dlpi_phdr[i];
				    if (header.p_type == PT_LOAD)
				    {
					    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
					    found.first = std::min(found.first, start);
					    found.end = std::max(found.end, static_cast<uintptr_t>(start + header.p_memsz));
				    }
			    }
			    return 1;
		    },
		    &range);
		return range;
	}();
	const auto at = reinterpret_cast<uintptr_t>(address);
	return at >= program.first && at < program.end;
}

// Counts one allocation; true when it is to fail. `programsOwn`: an operator new the
// program's own code made, the only kind VELMORAND_FAIL_NEW_ONLY fails.
bool Fails(bool programsOwn)
{
	ReadSettings();
	if (!g_settingsRead.load(std::memory_order_relaxed))
	{
		return false; // the loader's, before the environment: not counted
	}
	const uint64_t number = ++g_allocations;
	if (g_failInZlib)
	{
		if (!t_inZlib)
		{
			return false;
		}
		const uint64_t inZlib = ++g_zlibAllocations;
		const bool fails = g_failAt != 0 && (inZlib == g_failAt || (g_failAfter && inZlib > g_failAt));
		g_failed += fails ? 1 : 0;
		return fails;
	}
	const bool fails =
	    g_failAt != 0 && (number == g_failAt || (g_failAfter && number > g_failAt)) && (programsOwn || !g_failNewOnly);
	if (fails)
	{
		++g_failed;
	}
	return fails;
}

template <typename Function> Function* Next(const char* name)
{
	static_assert(sizeof(Function*) == sizeof(void*));
	void* found = ::dlsym(RTLD_NEXT, name);
	if (found == nullptr)
	{
		static const char text[] = "failing_allocator: no allocator to forward to\n";
		[[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, sizeof(text) - 1);
		std::abort();
	}
	return reinterpret_cast<Function*>(found);
}

// Marks an operator new for as long as it runs.
class InNew
{
public:
	InNew() : _outer(t_inNew)
	{
		t_inNew = true;
		if (t_inPhysics)
		{
			t_newInPhysics = true;
		}
	}
	~InNew() { t_inNew = _outer; }
	InNew(const InNew&) = delete;
	InNew& operator=(const InNew&) = delete;

private:
	bool _outer;
};

// A nothrow operator new that fails: as the C++ library's fails, by the malloc it takes
// its memory from returning null, which the program's own malloc (where it has one)
// then sees.
void* FailedNothrow(std::size_t size)
{
	t_failMalloc = true;
	void* memory = ::malloc(size == 0 ? 1 : size);
	t_failMalloc = false;
	return memory;
}

// A throwing operator new that fails: the program's own code gets the bad_alloc it
// handles; a library's new fails as the C++ library's does, through the malloc it takes
// its memory from (which the game's own malloc then sees), and throws only where that
// malloc returns.
[[noreturn]] void FailedNew(std::size_t size, const void* caller)
{
	if (!InTheProgram(caller))
	{
		(void)FailedNothrow(size);
	}
	throw std::bad_alloc();
}

using New = void*(std::size_t);
using NewNothrow = void*(std::size_t, const std::nothrow_t&);
using NewAligned = void*(std::size_t, std::align_val_t);
using NewAlignedNothrow = void*(std::size_t, std::align_val_t, const std::nothrow_t&);
} // namespace

void* operator new(std::size_t size)
{
	static New* const next = Next<New>("_Znwm");
	const InNew inNew;
	if (const void* caller = __builtin_return_address(0); Fails(InTheProgram(caller)))
	{
		FailedNew(size, caller);
	}
	return next(size);
}

void* operator new[](std::size_t size)
{
	static New* const next = Next<New>("_Znam");
	const InNew inNew;
	if (const void* caller = __builtin_return_address(0); Fails(InTheProgram(caller)))
	{
		FailedNew(size, caller);
	}
	return next(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
	static NewNothrow* const next = Next<NewNothrow>("_ZnwmRKSt9nothrow_t");
	const InNew inNew;
	return Fails(InTheProgram(__builtin_return_address(0))) ? FailedNothrow(size) : next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
	static NewNothrow* const next = Next<NewNothrow>("_ZnamRKSt9nothrow_t");
	const InNew inNew;
	return Fails(InTheProgram(__builtin_return_address(0))) ? FailedNothrow(size) : next(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
	static NewAligned* const next = Next<NewAligned>("_ZnwmSt11align_val_t");
	const InNew inNew;
	if (const void* caller = __builtin_return_address(0); Fails(InTheProgram(caller)))
	{
		FailedNew(size, caller);
	}
	return next(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
	static NewAligned* const next = Next<NewAligned>("_ZnamSt11align_val_t");
	const InNew inNew;
	if (const void* caller = __builtin_return_address(0); Fails(InTheProgram(caller)))
	{
		FailedNew(size, caller);
	}
	return next(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
	static NewAlignedNothrow* const next = Next<NewAlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
	const InNew inNew;
	return Fails(InTheProgram(__builtin_return_address(0))) ? FailedNothrow(size) : next(size, alignment, tag);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
	static NewAlignedNothrow* const next = Next<NewAlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
	const InNew inNew;
	return Fails(InTheProgram(__builtin_return_address(0))) ? FailedNothrow(size) : next(size, alignment, tag);
}

// The physics library's one way to its memory (declared as its header declares it).
void* btAlignedAllocInternal(std::size_t size, int alignment);

void* btAlignedAllocInternal(std::size_t size, int alignment)
{
	using Alloc = void*(std::size_t, int);
	static Alloc* const next = Next<Alloc>("_Z22btAlignedAllocInternalmi");
	++g_physics;
	const bool outer = !t_inPhysics;
	t_inPhysics = true;
	t_newInPhysics = false;
	void* memory = nullptr;
	try
	{
		memory = next(size, alignment);
	}
	catch (...)
	{
		t_inPhysics = !outer;
		throw;
	}
	const bool hooked = t_newInPhysics;
	t_inPhysics = !outer;
	if (!hooked)
	{
		// Taken from malloc behind the program's back (counted, and failed, there).
		++g_unhooked;
	}
	return memory;
}

// malloc and its kin, for every allocation of the process that is not an operator new's.
namespace
{
using Malloc = void*(std::size_t);
using Free = void(void*);
using Calloc = void*(std::size_t, std::size_t);
using Realloc = void*(void*, std::size_t);
using Memalign = void*(std::size_t, std::size_t);
using PosixMemalign = int(void**, std::size_t, std::size_t);
using UsableSize = std::size_t(void*);

struct CNext
{
	Malloc* malloc = nullptr;
	Free* free = nullptr;
	Calloc* calloc = nullptr;
	Realloc* realloc = nullptr;
	Memalign* memalign = nullptr;
	PosixMemalign* posixMemalign = nullptr;
	Memalign* alignedAlloc = nullptr;
	Malloc* valloc = nullptr;
	Malloc* pvalloc = nullptr;
	UsableSize* usableSize = nullptr;
};
CNext g_cNext;
std::atomic<int> g_cResolved { 0 }; // 0 not yet, 1 under way, 2 done

// What dlsym asks for while the next definitions are found: served from here, never
// freed.
alignas(std::max_align_t) char g_early[16 * 1024];
std::size_t g_earlyUsed = 0;
constexpr std::size_t k_EarlyHeader = alignof(std::max_align_t);

bool Early(const void* memory)
{
	return memory >= g_early && memory < g_early + sizeof(g_early);
}

void* EarlyAllocate(std::size_t size)
{
	const std::size_t rounded = (size + k_EarlyHeader - 1) / k_EarlyHeader * k_EarlyHeader;
	if (rounded + k_EarlyHeader > sizeof(g_early) - g_earlyUsed)
	{
		return nullptr;
	}
	char* block = g_early + g_earlyUsed;
	g_earlyUsed += rounded + k_EarlyHeader;
	std::memcpy(block, &size, sizeof(size));
	return block + k_EarlyHeader;
}

std::size_t EarlySize(const void* memory)
{
	std::size_t size = 0;
	std::memcpy(&size, static_cast<const char*>(memory) - k_EarlyHeader, sizeof(size));
	return size;
}

template <typename Function> Function* Find(const char* name)
{
	return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// The next definitions; all null while they are being found (dlsym's own requests).
const CNext& CForward()
{
	if (__builtin_expect(g_cResolved.load(std::memory_order_acquire) == 2, 1))
	{
		return g_cNext;
	}
	int none = 0;
	if (g_cResolved.compare_exchange_strong(none, 1))
	{
		CNext next;
		next.malloc = Find<Malloc>("malloc");
		next.free = Find<Free>("free");
		next.calloc = Find<Calloc>("calloc");
		next.realloc = Find<Realloc>("realloc");
		next.memalign = Find<Memalign>("memalign");
		next.posixMemalign = Find<PosixMemalign>("posix_memalign");
		next.alignedAlloc = Find<Memalign>("aligned_alloc");
		next.valloc = Find<Malloc>("valloc");
		next.pvalloc = Find<Malloc>("pvalloc");
		next.usableSize = Find<UsableSize>("malloc_usable_size");
		g_cNext = next;
		g_cResolved.store(2);
	}
	return g_cNext;
}

// Counts one of malloc's kin (not inside an operator new); true when it is to fail.
bool CFails()
{
	if (t_failMalloc)
	{
		errno = ENOMEM;
		return true;
	}
	if (t_inNew)
	{
		return false;
	}
	++g_malloc;
	if (Fails(false))
	{
		errno = ENOMEM;
		return true;
	}
	return false;
}
} // namespace

extern "C"
{

	void* malloc(std::size_t size)
	{
		const CNext& next = CForward();
		if (next.malloc == nullptr)
		{
			return EarlyAllocate(size);
		}
		return CFails() ? nullptr : next.malloc(size);
	}

	void free(void* memory)
	{
		if (memory == nullptr || Early(memory))
		{
			return;
		}
		CForward().free(memory);
	}

	void* calloc(std::size_t count, std::size_t size)
	{
		const CNext& next = CForward();
		if (next.calloc == nullptr)
		{
			std::size_t total = 0;
			void* memory = __builtin_mul_overflow(count, size, &total) ? nullptr : EarlyAllocate(total);
			return memory == nullptr ? nullptr : std::memset(memory, 0, total);
		}
		return CFails() ? nullptr : next.calloc(count, size);
	}

	void* realloc(void* memory, std::size_t size)
	{
		const CNext& next = CForward();
		if (Early(memory) || next.realloc == nullptr)
		{
			void* moved = malloc(size);
			if (moved != nullptr && memory != nullptr)
			{
				std::memcpy(moved, memory, std::min(size, EarlySize(memory)));
			}
			return moved;
		}
		// Of size 0 it frees: no allocation.
		if (size != 0 && CFails())
		{
			return nullptr;
		}
		return next.realloc(memory, size);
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
		return CFails() ? nullptr : CForward().memalign(alignment, size);
	}

	int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
	{
		return CFails() ? ENOMEM : CForward().posixMemalign(memory, alignment, size);
	}

	void* aligned_alloc(std::size_t alignment, std::size_t size)
	{
		return CFails() ? nullptr : CForward().alignedAlloc(alignment, size);
	}

	void* valloc(std::size_t size)
	{
		return CFails() ? nullptr : CForward().valloc(size);
	}

	void* pvalloc(std::size_t size)
	{
		return CFails() ? nullptr : CForward().pvalloc(size);
	}

	std::size_t malloc_usable_size(void* memory)
	{
		if (memory == nullptr)
		{
			return 0;
		}
		return Early(memory) ? EarlySize(memory) : CForward().usableSize(memory);
	}

} // extern "C"

// zlib's inflate calls, marked while they run (VELMORAND_FAIL_IN=zlib).
namespace
{
class InZlib
{
public:
	InZlib() : _outer(t_inZlib) { t_inZlib = true; }
	~InZlib() { t_inZlib = _outer; }
	InZlib(const InZlib&) = delete;
	InZlib& operator=(const InZlib&) = delete;

private:
	bool _outer;
};
} // namespace

extern "C"
{

	int inflateInit_(z_streamp stream, const char* version, int size)
	{
		using Init = int(z_streamp, const char*, int);
		static Init* const next = Next<Init>("inflateInit_");
		const InZlib inZlib;
		return next(stream, version, size);
	}

	int inflateInit2_(z_streamp stream, int windowBits, const char* version, int size)
	{
		using Init = int(z_streamp, int, const char*, int);
		static Init* const next = Next<Init>("inflateInit2_");
		const InZlib inZlib;
		return next(stream, windowBits, version, size);
	}

	int inflate(z_streamp stream, int flush)
	{
		using Inflate = int(z_streamp, int);
		static Inflate* const next = Next<Inflate>("inflate");
		const InZlib inZlib;
		return next(stream, flush);
	}

} // extern "C"
