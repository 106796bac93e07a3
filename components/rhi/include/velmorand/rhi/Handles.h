/*
 * Gives each kind of object its own small struct around a 16-bit index, so that the compiler
 * rejects a texture passed as a buffer and overloads such as destroy can tell them apart.
 */
#pragma once
// Every object of the layer is named by a 16-bit handle; 0xFFFF is "no handle".

#include <cstdint>

namespace velmorand::rhi
{

// Index 0 is an ordinary handle, so never test a handle against zero.
inline constexpr uint16_t kInvalidHandle = UINT16_MAX;

// A default-made handle is invalid, which lets Rhi.h use {} for "none given". isValid only
// compares with the sentinel: it cannot tell whether the object was destroyed since.
#define VELMORAND_RHI_HANDLE(Name)                                                                                     \
	struct Name                                                                                                        \
	{                                                                                                                  \
		uint16_t idx = kInvalidHandle;                                                                                 \
		friend bool operator==(Name, Name) = default;                                                                  \
	};                                                                                                                 \
	[[nodiscard]] constexpr bool isValid(Name handle)                                                                  \
	{                                                                                                                  \
		return handle.idx != kInvalidHandle;                                                                           \
	}

// Static and dynamic buffers are separate types, although both are just an index.
VELMORAND_RHI_HANDLE(VertexBufferHandle)
VELMORAND_RHI_HANDLE(DynamicVertexBufferHandle)
VELMORAND_RHI_HANDLE(IndexBufferHandle)
VELMORAND_RHI_HANDLE(DynamicIndexBufferHandle)
VELMORAND_RHI_HANDLE(VertexLayoutHandle)
VELMORAND_RHI_HANDLE(TextureHandle)
VELMORAND_RHI_HANDLE(FrameBufferHandle)
VELMORAND_RHI_HANDLE(UniformHandle)
VELMORAND_RHI_HANDLE(ShaderHandle)
VELMORAND_RHI_HANDLE(ProgramHandle)

#undef VELMORAND_RHI_HANDLE

using ViewId = uint16_t;

} // namespace velmorand::rhi
