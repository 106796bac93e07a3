// The LND adders and writer, used only by the landscape tool.

#include "velmorand/lnd/LNDFile.h"

#include <algorithm>
#include <bit>
#include <fstream>

namespace velmorand::lnd
{

// Reader and writer both move whole structs as raw bytes, so on a big-endian machine every count
// and float would be swapped.
static_assert(std::endian::native == std::endian::little, "the records are written as they lie in memory");

// The adders fill only the lists; the counts in the header, and the getters that return them,
// change when Write runs.
void LNDFile::AddMaterial(const LNDMaterial& material)
{
	_materials.push_back(material);
}

void LNDFile::AddCountry(const LNDCountry& country)
{
	_countries.push_back(country);
}

void LNDFile::AddBlock(const LNDBlock& block)
{
	_blocks.push_back(block);
	_blocks.back().index = static_cast<uint32_t>(_blocks.size());
}

// Copies the texels. The index and texelDataSize of the given header need not be set, as Write
// replaces both.
void LNDFile::AddLowResolutionTexture(const LNDLowResolutionTextureHeader& header, std::span<const uint8_t> texels)
{
	_lowResolutionTextures.push_back({ header, std::vector<uint8_t>(texels.begin(), texels.end()) });
}

void LNDFile::SetNoiseMap(std::span<const uint8_t, 256 * 256> map)
{
	std::copy(map.begin(), map.end(), _noiseMap.begin());
}

void LNDFile::SetBumpMap(std::span<const uint8_t, 256 * 256> map)
{
	std::copy(map.begin(), map.end(), _bumpMap.begin());
}

LNDResult LNDFile::Write(const std::filesystem::path& path)
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	if (!stream.is_open())
	{
		return LNDResult::OpenFailed;
	}

	// The reader takes one off again: three blocks are stored as 4, and an empty list as 1, which
	// reads back as no records.
	_header.blockCount = static_cast<uint32_t>(_blocks.size() + 1);
	_header.lookUpTable.fill(1);
	_header.materialCount = static_cast<uint32_t>(_materials.size());
	_header.countryCount = static_cast<uint32_t>(_countries.size());
	_header.blockSize = LNDHeader::kBlockSize;
	_header.materialSize = LNDHeader::kMaterialSize;
	_header.countrySize = LNDHeader::kCountrySize;
	_header.lowResolutionCount = static_cast<uint32_t>(_lowResolutionTextures.size());

	// A later block at the same place wins; a place outside the 32 x 32 grid has no
	// entry to take and is left out of the table rather than written past it.
	for (const auto& block : _blocks)
	{
		const uint64_t place = (uint64_t { block.blockX } << 5) | block.blockZ;
		// Column 2, row 5 gives 2 * 32 + 5 = 69. The row needs its own test because a larger one
		// would land in another column: column 0, row 33 gives 33, the entry of column 1, row 1.
		if (block.blockZ < 32 && place < _header.lookUpTable.size())
		{
			_header.lookUpTable[place] = static_cast<uint8_t>(block.index);
		}
	}
	for (size_t i = 0; i < _blocks.size(); ++i)
	{
		_blocks[i].index = static_cast<uint32_t>(i + 1);
	}
	for (size_t i = 0; i < _lowResolutionTextures.size(); ++i)
	{
		auto& texture = _lowResolutionTextures[i];
		texture.header.index = static_cast<uint32_t>(i);
		// The stored size counts its own 4-byte field, so 100 texel bytes are stored as 104.
		// Texture indices start at 0, block indices at 1.
		texture.header.texelDataSize = static_cast<uint32_t>(texture.texels.size() + 4);
	}

	const auto write = [&stream](const void* data, size_t size)
	{ stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)); };
	// The header goes first, so its counts must be final by now. The sections after it must keep
	// the order ReadFile expects, since no offsets are stored.
	write(&_header, sizeof(_header));
	for (const auto& texture : _lowResolutionTextures)
	{
		write(&texture.header, sizeof(texture.header));
		write(texture.texels.data(), texture.texels.size());
	}
	write(_blocks.data(), _blocks.size() * sizeof(LNDBlock));
	write(_countries.data(), _countries.size() * sizeof(LNDCountry));
	write(_materials.data(), _materials.size() * sizeof(LNDMaterial));
	write(_noiseMap.data(), _noiseMap.size());
	write(_bumpMap.data(), _bumpMap.size());
	// Trailing bytes kept by an earlier read go back out at the end.
	write(_unaccounted.data(), _unaccounted.size());

	// A file that did not reach the disk whole (a full disk) is no success.
	stream.close();
	// Closing flushes the buffer, and an earlier failed write leaves the stream failed, so this
	// one test covers them all.
	return stream.fail() ? LNDResult::OpenFailed : LNDResult::Success;
}

} // namespace velmorand::lnd
