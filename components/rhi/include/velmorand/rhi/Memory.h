#pragma once
// Bytes handed to the layer. The call that receives a Memory consumes it before it
// returns: referenced bytes need only live until then.

#include <cstdint>

namespace velmorand::rhi
{

struct Memory
{
	uint8_t* data = nullptr;
	uint32_t size = 0;
};

using ReleaseFn = void (*)(void* ptr, void* userData);

// Layer-owned storage of that size, to be filled by the caller.
[[nodiscard]] const Memory* alloc(uint32_t size);
// Layer-owned copy of the bytes.
[[nodiscard]] const Memory* copy(const void* data, uint32_t size);
// The caller's bytes, not copied; releaseFn (when given) runs once the layer is done.
[[nodiscard]] const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn = nullptr,
                                    void* userData = nullptr);

} // namespace velmorand::rhi
