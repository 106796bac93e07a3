// Every form of the global operator new counts its size and takes the memory from
// malloc; every operator delete gives it back to free, so the sanitizers see one
// consistent pair whichever form was used.
#include "AllocatedBytes.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Grows with each request and is not lowered by delete, so callers take the difference of two
// readings. It is constant-initialised, so allocations made while other globals are constructed
// count too.
std::atomic<std::size_t> g_Allocated { 0 };

// Returns null on failure, which the nothrow forms pass on as it is. An alignment of 0, or one
// malloc meets anyway, goes to malloc.
void* Allocate(std::size_t size, std::size_t alignment = 0) noexcept
{
	// Counted before the size is adjusted: the total holds what callers asked for, without
	// padding, and also requests that then fail.
	g_Allocated.fetch_add(size, std::memory_order_relaxed);
	if (size == 0)
	{
		// malloc(0) may return null, which AllocateOrThrow would take for a lack of memory.
		size = 1;
	}
	// For 100 bytes aligned to 64, 163 / 64 * 64 gives 128. Memory from aligned_alloc goes back
	// through free like the rest.
	if (alignment > alignof(std::max_align_t))
	{
		// aligned_alloc wants a size that is a multiple of the alignment.
		return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
	}
	return std::malloc(size);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0)
{
	void* memory = Allocate(size, alignment);
	if (memory == nullptr)
	{
		throw std::bad_alloc();
	}
	return memory;
}

} // namespace

namespace velmorand::testing
{

std::size_t AllocatedBytes()
{
	// Relaxed order gives an exact count but orders no other memory between threads.
	return g_Allocated.load(std::memory_order_relaxed);
}

} // namespace velmorand::testing

void* operator new(std::size_t size)
{
	return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
	return AllocateOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
	return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
	return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
	return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
	return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
	return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory) noexcept
{
	std::free(memory);
}
// The size is not needed, as free finds the block by its address.
void operator delete(void* memory, std::size_t) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
	std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
	std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
	std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
	std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
	std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
	std::free(memory);
}
