// Preloaded into a program by a test (LD_PRELOAD): an allocator that fails the Nth
// allocation the program makes, counted from its first one, before main, to its exit,
// in the manner of SQLite's fault injection. Every operator new counts; so does every
// allocation of the physics library, which must reach the program's operator new
// through its hook: one that does not (the library's own malloc) is failed here as
// malloc fails, with a null pointer.
//
//   VELMORAND_FAIL_AT=N       the Nth allocation fails (none when unset or 0)
//   VELMORAND_FAIL_AFTER=1    and every one after it too
//   VELMORAND_ALLOCATIONS=f   at the exit, "allocations A physics P unhooked U failed F"
//                             is written to the file f
//
// Built without the sanitizers; a sanitized program it is preloaded into is told not to
// insist that its runtime comes first (ASAN_OPTIONS=verify_asan_link_order=0).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace
{
std::atomic<uint64_t> g_allocations { 0 };
std::atomic<uint64_t> g_failed { 0 };
std::atomic<uint64_t> g_physics { 0 };
std::atomic<uint64_t> g_unhooked { 0 };
uint64_t g_failAt = 0;
bool g_failAfter = false;
thread_local bool t_inPhysics = false;
thread_local bool t_newInPhysics = false;

uint64_t Number(const char* name)
{
	const char* text = std::getenv(name);
	return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

__attribute__((constructor)) void ReadSettings()
{
	g_failAt = Number("VELMORAND_FAIL_AT");
	g_failAfter = Number("VELMORAND_FAIL_AFTER") != 0;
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
	    text, sizeof(text), "allocations %llu physics %llu unhooked %llu failed %llu\n",
	    static_cast<unsigned long long>(g_allocations.load()), static_cast<unsigned long long>(g_physics.load()),
	    static_cast<unsigned long long>(g_unhooked.load()), static_cast<unsigned long long>(g_failed.load()));
	const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd >= 0)
	{
		[[maybe_unused]] const auto written = ::write(fd, text, static_cast<std::size_t>(size));
		::close(fd);
	}
}

// Counts one allocation; true when it is to fail.
bool Fails()
{
	if (t_inPhysics)
	{
		t_newInPhysics = true;
	}
	const uint64_t number = ++g_allocations;
	const bool fails = g_failAt != 0 && (number == g_failAt || (g_failAfter && number > g_failAt));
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

using New = void*(std::size_t);
using NewNothrow = void*(std::size_t, const std::nothrow_t&);
using NewAligned = void*(std::size_t, std::align_val_t);
using NewAlignedNothrow = void*(std::size_t, std::align_val_t, const std::nothrow_t&);
} // namespace

void* operator new(std::size_t size)
{
	static New* const next = Next<New>("_Znwm");
	if (Fails())
	{
		throw std::bad_alloc();
	}
	return next(size);
}

void* operator new[](std::size_t size)
{
	static New* const next = Next<New>("_Znam");
	if (Fails())
	{
		throw std::bad_alloc();
	}
	return next(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
	static NewNothrow* const next = Next<NewNothrow>("_ZnwmRKSt9nothrow_t");
	return Fails() ? nullptr : next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
	static NewNothrow* const next = Next<NewNothrow>("_ZnamRKSt9nothrow_t");
	return Fails() ? nullptr : next(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
	static NewAligned* const next = Next<NewAligned>("_ZnwmSt11align_val_t");
	if (Fails())
	{
		throw std::bad_alloc();
	}
	return next(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
	static NewAligned* const next = Next<NewAligned>("_ZnamSt11align_val_t");
	if (Fails())
	{
		throw std::bad_alloc();
	}
	return next(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
	static NewAlignedNothrow* const next = Next<NewAlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
	return Fails() ? nullptr : next(size, alignment, tag);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
	static NewAlignedNothrow* const next = Next<NewAlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
	return Fails() ? nullptr : next(size, alignment, tag);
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
		// Taken from malloc behind the program's back: failed as malloc fails.
		++g_unhooked;
		if (Fails())
		{
			return nullptr;
		}
	}
	return memory;
}
