/*
 * Translates the engine's texture formats and its wrap and filter choices into the rendering
 * layer's values. Both functions are pure lookups without state.
 */
#include "Graphics/TextureFormat.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <velmorand/rhi/Flags.h>

namespace velmorand::graphics
{

rhi::TextureFormat GetBgfxTextureFormat(TextureFormat format)
{
	using F = rhi::TextureFormat;
	// Indexed by the enum's value, so the entries must stand in the order of TextureFormat: BGRA4
	// is value 49 and finds the entry at index 49. A new format needs its entry at the same place
	// and a larger array size; a slot without an initializer would silently hold the zero value.
	static constexpr std::array<F, 51> kTable = {
		F::BC1,     F::BC2,     F::BC3,     F::D24S8,   F::D16,    F::D24,    F::R16F,    F::R16I,    F::R16S,
		F::R16U,    F::R32F,    F::R32I,    F::R32U,    F::R8,     F::R8I,    F::R8S,     F::R8U,     F::RG16,
		F::RG16F,   F::RG16S,   F::RG32F,   F::RG32I,   F::RG32U,  F::RG8,    F::RG8I,    F::RG8S,    F::RG8U,
		F::RGB10A2, F::B5G6R5,  F::R5G6B5,  F::BGR5A1,  F::RGB5A1, F::RGB8,   F::RGB8I,   F::RGB8U,   F::RGB9E5,
		F::RGBA8,   F::RGBA8I,  F::RGBA8U,  F::RGBA8S,  F::BGRA8,  F::RGBA16, F::RGBA16F, F::RGBA16I, F::RGBA16U,
		F::RGBA16S, F::RGBA32F, F::RGBA32I, F::RGBA32U, F::BGRA4,  F::RGBA4,
	};
	const auto index = static_cast<std::size_t>(format);
	assert(index < kTable.size());
	// Repeats the range test because assert vanishes when NDEBUG is defined.
	return index < kTable.size() ? kTable[index] : F::Unknown;
}

uint64_t GetSamplerFlags(Wrapping wrapping, bool linearFiltering)
{
	uint64_t flags = rhi::kSamplerNone;
	switch (wrapping)
	{
	case Wrapping::ClampEdge:
		flags = rhi::kSamplerUClamp | rhi::kSamplerVClamp;
		break;
	case Wrapping::ClampBorder:
		flags = rhi::kSamplerUBorder | rhi::kSamplerVBorder;
		break;
	case Wrapping::Repeat:
		break; // the layer repeats by default
	case Wrapping::MirroredRepeat:
		flags = rhi::kSamplerUMirror | rhi::kSamplerVMirror;
		break;
	}
	if (!linearFiltering)
	{
		// Added with OR after the switch, since its cases assign flags outright. Linear filtering
		// needs no bits.
		flags |= rhi::kSamplerMinPoint | rhi::kSamplerMagPoint | rhi::kSamplerMipPoint;
	}
	return flags;
}

} // namespace velmorand::graphics
