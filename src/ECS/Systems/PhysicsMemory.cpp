#include "ECS/Systems/PhysicsMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <cstddef>
#include <new>

namespace velmorand::physics
{
namespace
{
void* Allocate(std::size_t size)
{
	return ::operator new(size);
}

void Free(void* memory)
{
	::operator delete(memory);
}
} // namespace

void UseProgramAllocator()
{
	// The library's aligned allocations are made from these too, with the alignment
	// it asks for.
	btAlignedAllocSetCustom(&Allocate, &Free);
}

} // namespace velmorand::physics
