#pragma once
// The engine's texture formats and wrap modes, and their rendering-layer forms.

#include <cstdint>
#include <velmorand/rhi/TextureFormat.h>

namespace velmorand::graphics
{

enum class TextureFormat : uint8_t
{
	BlockCompression1,
	BlockCompression2,
	BlockCompression3,
	Depth24Stencil8,
	Depth16,
	Depth24,
	R16F,
	R16I,
	R16SNorm,
	R16UI,
	R32F,
	R32I,
	R32UI,
	R8,
	R8I,
	R8SNorm,
	R8UI,
	RG16,
	RG16F,
	RG16SNorm,
	RG32F,
	RG32I,
	RG32UI,
	RG8,
	RG8I,
	RG8SNorm,
	RG8UI,
	RGB10A2,
	B5G6R5,
	R5G6B5,
	BGR5A1,
	RGB5A1,
	RGB8,
	RGB8I,
	RGB8UI,
	RGB9E5,
	RGBA8,
	RGBA8I,
	RGBA8UI,
	RGBA8SNorm,
	BGRA8,
	RGBA16,
	RGBA16F,
	RGBA16I,
	RGBA16UI,
	RGBA16SNorm,
	RGBA32F,
	RGBA32I,
	RGBA32UI,
	BGRA4,
	RGBA4,
};

enum class Wrapping : uint8_t
{
	ClampEdge = 0,
	ClampBorder = 1,
	Repeat = 2,
	MirroredRepeat = 3,
};

// The layer's format of an engine format; a value above RGBA4 is a programming
// error and gives Unknown.
[[nodiscard]] rhi::TextureFormat GetBgfxTextureFormat(TextureFormat format);

// Sampler flags of a wrap mode and filter.
[[nodiscard]] uint64_t GetSamplerFlags(Wrapping wrapping, bool linearFiltering);

} // namespace velmorand::graphics
