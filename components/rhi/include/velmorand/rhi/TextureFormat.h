#pragma once
// Texel formats and the size calculation of textures.

#include <cstdint>

namespace velmorand::rhi
{

enum class TextureFormat : uint8_t
{
	BC1, // DXT1
	BC2, // DXT3
	BC3, // DXT5

	Unknown, // compressed formats above, plain colour formats below

	R8,
	R8I,
	R8U,
	R8S,
	R16I,
	R16U,
	R16F,
	R16S,
	R32I,
	R32U,
	R32F,
	RG8,
	RG8I,
	RG8U,
	RG8S,
	RG16,
	RG16F,
	RG16S,
	RG32I,
	RG32U,
	RG32F,
	RGB8,
	RGB8I,
	RGB8U,
	RGB9E5,
	BGRA8,
	RGBA8,
	RGBA8I,
	RGBA8U,
	RGBA8S,
	RGBA16,
	RGBA16F,
	RGBA16I,
	RGBA16U,
	RGBA16S,
	RGBA32I,
	RGBA32U,
	RGBA32F,
	B5G6R5,  // red in bits 11-15, blue in bits 0-4
	R5G6B5,  // red in bits 0-4, blue in bits 11-15
	BGRA4,   // blue 0-3, green 4-7, red 8-11, alpha 12-15
	RGBA4,   // red 0-3, green 4-7, blue 8-11, alpha 12-15
	BGR5A1,  // blue 0-4, green 5-9, red 10-14, alpha 15
	RGB5A1,  // red 0-4, green 5-9, blue 10-14, alpha 15
	RGB10A2, // red 0-9, green 10-19, blue 20-29, alpha 30-31

	UnknownDepth, // colour formats above, depth formats below

	D16,
	D24,
	D24S8,

	Count
};

struct TextureInfo
{
	TextureFormat format = TextureFormat::Unknown;
	uint32_t storageSize = 0;
	uint16_t width = 0;
	uint16_t height = 0;
	uint16_t depth = 0;
	uint16_t numLayers = 0;
	uint8_t numMips = 0;
	uint8_t bitsPerPixel = 0;
	bool cubeMap = false;
};

[[nodiscard]] uint8_t getBitsPerPixel(TextureFormat format);
[[nodiscard]] bool isCompressed(TextureFormat format);
[[nodiscard]] bool isDepth(TextureFormat format);
[[nodiscard]] const char* getName(TextureFormat format);

// Fills info with the storage a texture of that shape needs (all layers, and all
// mips when hasMips).
void calcTextureSize(TextureInfo& info, uint16_t width, uint16_t height, uint16_t depth, bool cubeMap, bool hasMips,
                     uint16_t numLayers, TextureFormat format);

} // namespace velmorand::rhi
