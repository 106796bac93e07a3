/*
 * Parses an LND landscape stream into the sections LNDFile keeps and turns result codes into text.
 * Opening from a path or from a memory buffer only prepares a stream; both then go through
 * ReadFile, which takes the sections in file order and checks each against the measured length
 * before reading it. The first check that fails ends the parse with its own result code. Sections
 * read up to then stay in the object, so callers must go by the result or the loaded flag.
 */
#include "velmorand/lnd/LNDFile.h"

#include "velmorand/ChargedRead.h"
#include "velmorand/FileInput.h"
#include "velmorand/MemoryStream.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace velmorand::lnd
{

namespace
{

// Reads `count` records, a section of tens of MB in charged pieces; false once a quit
// was asked for.
template <typename T> [[nodiscard]] bool ReadRecords(std::istream& stream, T* destination, uint64_t count)
{
	// Only an interruption gives false: a read that comes short still gives true, so callers
	// compare the section's size with the file's length first.
	return !load::ReadCharged(stream, reinterpret_cast<uint8_t*>(destination), count * sizeof(T)).interrupted;
}

} // namespace

std::string_view ResultToStr(LNDResult result)
{
	// The order must follow the values of LNDResult, since the value is the index:
	// BlocksBeyondFile is 6 and takes the seventh text.
	static constexpr std::array<std::string_view, 12> kTexts {
		"Success",
		"Could not open file.",
		"File too small to be a valid LND file.",
		"File has non standard block size.",
		"File has non standard material size.",
		"File has non standard country size.",
		"Blocks are beyond the end of the file.",
		"Materials are beyond the end of the file.",
		"Countries are beyond the end of the file.",
		"Extra Textures are beyond the end of the file.",
		"Parsing ended without reaching end of file.",
		"a quit was asked for",
	};
	const auto index = static_cast<size_t>(result);
	// A value past the table gives an empty view.
	return index < kTexts.size() ? kTexts[index] : std::string_view {};
}

LNDFile::LNDFile() = default;
LNDFile::~LNDFile() = default;

LNDResult LNDFile::Open(const std::filesystem::path& path)
{
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return LNDResult::OpenFailed;
	}
	return ReadFile(stream);
}

LNDResult LNDFile::OpenFromBuffer(std::span<const uint8_t> buffer)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream);
}

LNDResult LNDFile::ReadFile(std::istream& stream)
{
	stream.seekg(0, std::ios_base::end);
	if (stream.fail())
	{
		return LNDResult::FileTooSmall;
	}
	// Kept signed so that the -1 of a failed tellg falls below the header size and is refused,
	// instead of becoming a huge length.
	const auto measured = static_cast<int64_t>(stream.tellg());
	stream.seekg(0, std::ios_base::beg);
	if (measured < static_cast<int64_t>(sizeof(LNDHeader)) || stream.fail())
	{
		return LNDResult::FileTooSmall;
	}
	const auto size = static_cast<uint64_t>(measured);

	_header = {};
	if (!ReadRecords(stream, &_header, 1))
	{
		return LNDResult::Interrupted;
	}
	// Records are read straight into the structs, so a file with any other record size would put
	// every later field out of place.
	if (_header.blockSize != LNDHeader::kBlockSize)
	{
		return LNDResult::NonStandardBlockSize;
	}
	if (_header.materialSize != LNDHeader::kMaterialSize)
	{
		return LNDResult::NonStandardMaterialSize;
	}
	if (_header.countrySize != LNDHeader::kCountrySize)
	{
		return LNDResult::NonStandardCountrySize;
	}
	// Bytes consumed so far. It never passes size, which keeps the unsigned size - position below
	// from wrapping.
	uint64_t position = sizeof(LNDHeader);

	// Low-resolution textures: each header and its data must lie in the file, and
	// a texel data size below 4 (its own length field) cannot be right.
	for (uint32_t i = 0; i < _header.lowResolutionCount; ++i)
	{
		if (size - position < sizeof(LNDLowResolutionTextureHeader))
		{
			return LNDResult::FileTooSmall;
		}
		LNDLowResolutionTextureHeader header {};
		if (!ReadRecords(stream, &header, 1))
		{
			return LNDResult::Interrupted;
		}
		position += sizeof(header);
		// The test against 4 comes first because the subtraction after it would wrap; exactly 4 is
		// accepted and gives an empty texture.
		if (header.texelDataSize < 4 || header.texelDataSize - 4 > size - position)
		{
			return LNDResult::FileTooSmall;
		}
		auto& texture = _lowResolutionTextures.emplace_back();
		texture.header = header;
		texture.texels.resize(header.texelDataSize - 4);
		if (!ReadRecords(stream, texture.texels.data(), texture.texels.size()))
		{
			return LNDResult::Interrupted;
		}
		position += texture.texels.size();
	}

	// A block count of 0 claims minus one record: as an unsigned count that lies
	// beyond any file, which is what the test below reports.
	const uint64_t blockRecords = static_cast<uint32_t>(_header.blockCount - 1);
	// Computed in 64 bits: even 4294967295 records of 2520 bytes do not overflow, so the test
	// holds before anything is allocated.
	if (position + blockRecords * sizeof(LNDBlock) > size)
	{
		return LNDResult::BlocksBeyondFile;
	}
	_blocks.resize(blockRecords);
	if (!ReadRecords(stream, _blocks.data(), _blocks.size()))
	{
		return LNDResult::Interrupted;
	}
	position += blockRecords * sizeof(LNDBlock);

	// Countries come before materials in the file, although the header gives the material count
	// first.
	if (position + uint64_t { _header.countryCount } * sizeof(LNDCountry) > size)
	{
		return LNDResult::CountriesBeyondFile;
	}
	_countries.resize(_header.countryCount);
	if (!ReadRecords(stream, _countries.data(), _countries.size()))
	{
		return LNDResult::Interrupted;
	}
	position += _countries.size() * sizeof(LNDCountry);

	if (position + uint64_t { _header.materialCount } * sizeof(LNDMaterial) > size)
	{
		return LNDResult::MaterialsBeyondFile;
	}
	_materials.resize(_header.materialCount);
	if (!ReadRecords(stream, _materials.data(), _materials.size()))
	{
		return LNDResult::Interrupted;
	}
	position += _materials.size() * sizeof(LNDMaterial);

	if (position + _noiseMap.size() + _bumpMap.size() > size)
	{
		return LNDResult::ExtraTexturesBeyondFile;
	}
	if (!ReadRecords(stream, _noiseMap.data(), _noiseMap.size()) ||
	    !ReadRecords(stream, _bumpMap.data(), _bumpMap.size()))
	{
		return LNDResult::Interrupted;
	}
	position += _noiseMap.size() + _bumpMap.size();

	using Traits = std::istream::traits_type;
	// Bytes after the bump map are kept as they are, not refused; the second peek then confirms
	// that the measured length was the real end.
	if (!Traits::eq_int_type(stream.peek(), Traits::eof()))
	{
		_unaccounted.resize(size - position);
		if (!ReadRecords(stream, _unaccounted.data(), _unaccounted.size()))
		{
			return LNDResult::Interrupted;
		}
	}
	if (!Traits::eq_int_type(stream.peek(), Traits::eof()))
	{
		return LNDResult::NotAtEndOfFile;
	}
	_isLoaded = true;
	return LNDResult::Success;
}

} // namespace velmorand::lnd
