/*
 * Turns the enums of the rendering layer into names and sizes, computes texture storage, and
 * builds vertex layouts. The texture queries share one constant table, indexed by the format's
 * enum value, with out-of-range values falling back to its Unknown row. A vertex layout is built
 * in order: begin resets it, add and skip advance a running stride and hash, and end folds the
 * stride into the hash. Both name tables and the format table are sized by their enum's Count and
 * must keep the enum's order.
 */
#include <algorithm>
#include <array>
#include <cassert>
#include <velmorand/rhi/RendererType.h>
#include <velmorand/rhi/TextureFormat.h>
#include <velmorand/rhi/VertexLayout.h>

namespace velmorand::rhi
{

const char* GetRendererName(RendererType type)
{
	static constexpr std::array<const char*, static_cast<size_t>(RendererType::Count)> kNames = {
		"Noop", "Direct3D11", "Direct3D12", "Gnm", "Metal", "Nvn", "OpenGLES", "OpenGL", "Vulkan",
	};
	const auto index = static_cast<size_t>(type);
	return index < kNames.size() ? kNames[index] : "Unknown";
}

namespace
{
struct FormatDesc
{
	const char* name;
	uint8_t bitsPerPixel;
	uint8_t blockBytes; // bytes of a 4x4 block for compressed formats, else 0
};

// Rows stand in enum order, and the order carries meaning: block compressed formats come before
// Unknown, depth formats after UnknownDepth. The two unknown rows have zero sizes, so a texture of
// either gets a storage size of 0.
constexpr std::array<FormatDesc, static_cast<size_t>(TextureFormat::Count)> kFormats = { {
	{ "BC1", 4, 8 },       { "BC2", 8, 16 },      { "BC3", 8, 16 },     { "Unknown", 0, 0 },  { "R8", 8, 0 },
	{ "R8I", 8, 0 },       { "R8U", 8, 0 },       { "R8S", 8, 0 },      { "R16I", 16, 0 },    { "R16U", 16, 0 },
	{ "R16F", 16, 0 },     { "R16S", 16, 0 },     { "R32I", 32, 0 },    { "R32U", 32, 0 },    { "R32F", 32, 0 },
	{ "RG8", 16, 0 },      { "RG8I", 16, 0 },     { "RG8U", 16, 0 },    { "RG8S", 16, 0 },    { "RG16", 32, 0 },
	{ "RG16F", 32, 0 },    { "RG16S", 32, 0 },    { "RG32I", 64, 0 },   { "RG32U", 64, 0 },   { "RG32F", 64, 0 },
	{ "RGB8", 24, 0 },     { "RGB8I", 24, 0 },    { "RGB8U", 24, 0 },   { "RGB9E5", 32, 0 },  { "BGRA8", 32, 0 },
	{ "RGBA8", 32, 0 },    { "RGBA8I", 32, 0 },   { "RGBA8U", 32, 0 },  { "RGBA8S", 32, 0 },  { "RGBA16", 64, 0 },
	{ "RGBA16F", 64, 0 },  { "RGBA16I", 64, 0 },  { "RGBA16U", 64, 0 }, { "RGBA16S", 64, 0 }, { "RGBA32I", 128, 0 },
	{ "RGBA32U", 128, 0 }, { "RGBA32F", 128, 0 }, { "B5G6R5", 16, 0 },  { "R5G6B5", 16, 0 },  { "BGRA4", 16, 0 },
	{ "RGBA4", 16, 0 },    { "BGR5A1", 16, 0 },   { "RGB5A1", 16, 0 },  { "RGB10A2", 32, 0 }, { "UnknownDepth", 0, 0 },
	{ "D16", 16, 0 },      { "D24", 32, 0 },      { "D24S8", 32, 0 },
} };

const FormatDesc& Desc(TextureFormat format)
{
	const auto index = static_cast<size_t>(format);
	return kFormats[index < kFormats.size() ? index : static_cast<size_t>(TextureFormat::Unknown)];
}
} // namespace

uint8_t getBitsPerPixel(TextureFormat format)
{
	return Desc(format).bitsPerPixel;
}

bool isCompressed(TextureFormat format)
{
	// Holds only while every block compressed format is declared before Unknown.
	return format < TextureFormat::Unknown;
}

bool isDepth(TextureFormat format)
{
	return format > TextureFormat::UnknownDepth && format < TextureFormat::Count;
}

const char* getName(TextureFormat format)
{
	return Desc(format).name;
}

// Sums the mip levels of one side of one layer, then multiplies by sides and layers. RGBA8 at 4x4
// with mips gives 64 + 16 + 4 = 84 bytes in 3 levels; as a cube map, 504. Zero dimensions and a
// zero layer count are counted as 1.
void calcTextureSize(TextureInfo& info, uint16_t width, uint16_t height, uint16_t depth, bool cubeMap, bool hasMips,
                     uint16_t numLayers, TextureFormat format)
{
	const FormatDesc& desc = Desc(format);
	const uint32_t sides = cubeMap ? 6 : 1;
	const uint16_t layers = std::max<uint16_t>(numLayers, 1);
	uint32_t w = std::max<uint32_t>(width, 1);
	uint32_t h = std::max<uint32_t>(height, 1);
	uint32_t d = std::max<uint32_t>(depth, 1);
	uint8_t numMips = 0;
	uint64_t size = 0;
	do
	{
		uint64_t mipSize;
		if (desc.blockBytes != 0)
		{
			// Blocks are rounded up, so a level smaller than 4x4 still takes a whole block: BC1 at
			// 8x8 with mips is 32 + 8 + 8 + 8 = 56 bytes.
			mipSize = uint64_t { (w + 3) / 4 } * ((h + 3) / 4) * desc.blockBytes * d;
		}
		else
		{
			mipSize = uint64_t { w } * h * d * desc.bitsPerPixel / 8;
		}
		size += mipSize;
		++numMips;
		// The chain ends only when all three dimensions have reached 1, so an 8x1 texture has 4
		// levels.
		if (w == 1 && h == 1 && d == 1)
		{
			break;
		}
		w = std::max<uint32_t>(w / 2, 1);
		h = std::max<uint32_t>(h / 2, 1);
		d = std::max<uint32_t>(d / 2, 1);
	} while (hasMips);

	info.format = format;
	info.width = width;
	info.height = height;
	info.depth = depth;
	info.numMips = numMips;
	info.numLayers = layers;
	info.cubeMap = cubeMap;
	info.bitsPerPixel = desc.bitsPerPixel;
	// The sum is kept in 64 bits and capped here, so that a huge texture reports the largest
	// 32-bit value instead of wrapping to a small one.
	info.storageSize = static_cast<uint32_t>(std::min<uint64_t>(size * sides * layers, UINT32_MAX));
}

// Sizes are padded to multiples of 4 bytes: three Int16 elements take 8 bytes, not 6. The count
// must be 1 to 4.
uint8_t getAttribSize(AttribType type, uint8_t num)
{
	// Rows: Uint8, Uint10, Int16, Half, Float; columns: 1 to 4 elements.
	static constexpr uint8_t kSizes[static_cast<size_t>(AttribType::Count)][4] = {
		{ 4, 4, 4, 4 }, { 4, 4, 4, 4 }, { 4, 4, 8, 8 }, { 4, 4, 8, 8 }, { 4, 8, 12, 16 },
	};
	assert(type < AttribType::Count && num >= 1 && num <= 4);
	return kSizes[static_cast<size_t>(type)][num - 1];
}

VertexLayout& VertexLayout::begin(RendererType /*renderer*/)
{
	*this = VertexLayout {};
	// The start value and multiplier are those of 32-bit FNV-1a. Each later step depends on the
	// previous hash, so the order of the calls matters.
	_hash = 2166136261u;
	return *this;
}

VertexLayout& VertexLayout::add(Attrib attrib, uint8_t num, AttribType type, bool normalized, bool asInt)
{
	assert(attrib < Attrib::Count && type < AttribType::Count && num >= 1 && num <= 4);
	const auto index = static_cast<size_t>(attrib);
	_decl[index] = Decl { .num = num, .type = type, .normalized = normalized, .asInt = asInt };
	// The offset is the stride before this attribute is added: three floats and then four Uint8
	// get offsets 0 and 12, and leave a stride of 16.
	_offset[index] = _stride;
	_stride = static_cast<uint16_t>(_stride + getAttribSize(type, num));
	const uint8_t bytes[] = { static_cast<uint8_t>(attrib), num, static_cast<uint8_t>(type),
		                      static_cast<uint8_t>(normalized | (asInt << 1)) };
	for (uint8_t b : bytes)
	{
		_hash = (_hash ^ b) * 16777619u;
	}
	return *this;
}

VertexLayout& VertexLayout::skip(uint8_t bytes)
{
	_stride = static_cast<uint16_t>(_stride + bytes);
	// The top bit marks the byte as padding in the hash.
	_hash = (_hash ^ (0x80u | bytes)) * 16777619u;
	return *this;
}

void VertexLayout::end()
{
	// Low byte first, then high. Each call changes the hash again, so a layout is ended once.
	_hash = (_hash ^ (_stride & 0xff)) * 16777619u;
	_hash = (_hash ^ (_stride >> 8)) * 16777619u;
}

const char* getAttribName(Attrib attrib)
{
	static constexpr std::array<const char*, static_cast<size_t>(Attrib::Count)> kNames = {
		"a_position",  "a_normal",    "a_tangent",   "a_bitangent", "a_color0",    "a_color1",
		"a_color2",    "a_color3",    "a_indices",   "a_weight",    "a_texcoord0", "a_texcoord1",
		"a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7",
	};
	const auto index = static_cast<size_t>(attrib);
	return index < kNames.size() ? kNames[index] : "";
}

} // namespace velmorand::rhi
