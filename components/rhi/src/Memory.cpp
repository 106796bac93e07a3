// The layer's memory blocks: owned copies, and references to the caller's bytes
// released through the caller's function.

#include "Internal.h"

#include <cstring>
#include <memory>

namespace velmorand::rhi
{
using namespace detail;

// The storage is zero-filled and lives as long as the block, so data stays valid until release.
const Memory* alloc(uint32_t size)
{
	auto* mem = new MemoryBlock;
	mem->storage = std::make_unique<uint8_t[]>(size);
	mem->data = mem->storage.get();
	mem->size = size;
	return mem;
}

// With size 0 nothing is read, so data may then be null.
const Memory* copy(const void* data, uint32_t size)
{
	const Memory* mem = alloc(size);
	if (size != 0)
	{
		std::memcpy(mem->data, data, size);
	}
	return mem;
}

// No bytes are copied: data must outlive the block, and a null releaseFn leaves it untouched.
const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData)
{
	auto* mem = new MemoryBlock;
	mem->data = static_cast<uint8_t*>(const_cast<void*>(data));
	mem->size = size;
	mem->releaseFn = releaseFn;
	mem->userData = userData;
	return mem;
}

// The downcast requires a block made by the functions above.
void detail::release(const Memory* mem)
{
	if (mem == nullptr)
	{
		return;
	}
	const auto* block = static_cast<const MemoryBlock*>(mem);
	if (block->releaseFn != nullptr)
	{
		block->releaseFn(block->data, block->userData);
	}
	delete block;
}

} // namespace velmorand::rhi
