#include "velmorand/pack/PackFile.h"

#include "PackMemory.h"
#include "velmorand/EchoText.h"
#include "velmorand/FileInput.h"
#include "velmorand/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <velmorand/ChargedRead.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadBounds.h>
#include <velmorand/LoadWork.h>

namespace velmorand::pack
{

namespace
{

constexpr std::array<char, 8> kMagic { 'C', 'o', 'R', 'v', 'A', 'l', 'I', 's' };
constexpr std::array<char, 4> kMeshMagic { 'M', 'K', 'J', 'C' };
// The largest texture side the rendering layer creates.
constexpr uint32_t kMaxTextureDimension = 16384;
// The header of an animation of the animation pack, in its Body block.
constexpr size_t kAnimationHeaderSize = 84;

// Reads raw bytes into a value that starts zeroed, so a short read leaves zeros.
template <typename T> void ReadInto(std::istream& stream, T& value)
{
	stream.read(reinterpret_cast<char*>(&value), sizeof(T));
}

// The measured size of a stream, leaving it at its start; -1 when it cannot be measured.
int64_t MeasureSize(std::istream& stream)
{
	stream.seekg(0, std::ios_base::end);
	if (stream.fail())
	{
		return -1;
	}
	const auto size = static_cast<int64_t>(stream.tellg());
	stream.seekg(0, std::ios_base::beg);
	return stream.fail() ? -1 : size;
}

// Bytes left between the read position and the end of a stream of the given size.
uint64_t Remaining(std::istream& stream, uint64_t size)
{
	const auto position = static_cast<int64_t>(stream.tellg());
	if (position < 0 || static_cast<uint64_t>(position) >= size)
	{
		return 0;
	}
	return size - static_cast<uint64_t>(position);
}

std::string TextureBlockName(uint32_t id)
{
	char name[16];
	std::snprintf(name, sizeof(name), "%x", id);
	return name;
}

// DXT1, BC1 and BC4 pack a 4 x 4 texel block into 8 bytes, every other code into 16.
uint32_t CompressedBlockSize(const std::array<char, 4>& fourCC)
{
	const std::string_view code(fourCC.data(), strnlen(fourCC.data(), fourCC.size()));
	return code == "DXT1" || code == "BC1" || code == "BC4" ? 8 : 16;
}

// Bytes of the first level of a block-compressed texture of the header's size and format.
uint64_t CompressedLength(const DdsHeader& header)
{
	const uint64_t blocksHigh = (static_cast<uint64_t>(header.height) + 3) / 4;
	const uint64_t blocksWide = (static_cast<uint64_t>(header.width) + 3) / 4;
	return blocksHigh * blocksWide * CompressedBlockSize(header.pixelFormat.fourCC);
}

// Short pixel data may be zero-filled up to a stated length no larger than the
// header's dimensions and format give, for dimensions the renderer can hold.
bool ZeroFillAllowed(const DdsHeader& header, uint64_t length)
{
	return header.width <= kMaxTextureDimension && header.height <= kMaxTextureDimension &&
	       length <= CompressedLength(header);
}

} // namespace

std::string_view ResultToStr(PackResult result)
{
	switch (result)
	{
	case PackResult::Success:
		return "Success";
	case PackResult::OpenFailed:
		return "Could not open file.";
	case PackResult::FileTooSmall:
		return "File too small to be a valid Pack file.";
	case PackResult::NoSoundEntries:
		return "There are no sound entries in block.";
	case PackResult::UnrecognizedPackHeader:
		return "Unrecognized Pack header.";
	case PackResult::UnrecognizedBlockHeader:
		return "Unrecognized Pack Block header.";
	case PackResult::NotEvenlySplit:
		return "File not evenly split into whole blocks.";
	case PackResult::DuplicateBlockName:
		return "Duplicate block name.";
	case PackResult::NoInfoBlock:
		return "No INFO block in pack.";
	case PackResult::NoBodyBlock:
		return "No Body block in pack.";
	case PackResult::NoSampleTableBlock:
		return "No CVAudioBankSampleTable block in pack.";
	case PackResult::NoWaveDataBlock:
		return "No CVAudioWaveData block in sad pack.";
	case PackResult::MissingTextureBlock:
		return "Required texture block missing.";
	case PackResult::TextureIdMismatch:
		return "Texture block id is not the same as block id.";
	case PackResult::DuplicateTexture:
		return "Duplicate texture extracted.";
	case PackResult::InvalidDdsHeader:
		return "Invalid DDS header sizes.";
	case PackResult::NoMeshesBlock:
		return "No MESHES block in pack.";
	case PackResult::UnrecognizedMeshBlockHeader:
		return "Unrecognized Mesh Block header.";
	case PackResult::NotImplemented:
		return "Function is not yet implemented.";
	case PackResult::Interrupted:
		return "a quit was asked for";
	}
	return "Function is not yet implemented.";
}

PackFile::PackFile() = default;
PackFile::PackFile(PackFile&& other) noexcept = default;
PackFile& PackFile::operator=(PackFile&& other) noexcept = default;
PackFile::~PackFile() = default;

PackResult PackFile::NotOpened(const std::filesystem::path& path)
{
	// The system says why, as after every reader's "Could not open file.".
	if (const auto reason = OpenFailureReason(path); !reason.empty())
	{
		_failureDetail = "(" + reason + ")";
	}
	return PackResult::OpenFailed;
}

PackResult PackFile::Open(const std::filesystem::path& path, Reading reading)
{
	_failureDetail.clear();
	if (!IsRegularFile(path))
	{
		return NotOpened(path);
	}
	if (auto mapped = detail::PackMemory::MapFile(path, reading == Reading::Whole))
	{
		const uint8_t* bytes = _memory.emplace_back(std::move(*mapped)).Data();
		imemstream stream(bytes, _memory.back().Size());
		return Read(stream, bytes);
	}
	// Where the file cannot be mapped it is read like any stream.
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return NotOpened(path);
	}
	return ReadFile(stream);
}

PackResult PackFile::OpenFromBuffer(std::span<const uint8_t> buffer)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream);
}

PackBlocks::const_iterator PackBlocks::find(std::string_view name) const
{
	const auto found = std::lower_bound(_blocks.begin(), _blocks.end(), name,
	                                    [](const PackBlock& block, std::string_view key) { return block.name < key; });
	return found != _blocks.end() && found->name == name ? found : _blocks.end();
}

std::span<const uint8_t> PackBlocks::at(std::string_view name) const
{
	const auto found = find(name);
	if (found == end())
	{
		throw std::out_of_range("no pack block named " + std::string(name));
	}
	return found->data;
}

bool PackFile::HasBlock(const std::string& name) const
{
	return _blocks.contains(name);
}

std::span<const uint8_t> PackFile::GetBlock(const std::string& name) const
{
	return _blocks.at(name);
}

std::optional<uint64_t> PackFile::OffsetInFile(std::span<const uint8_t> view) const
{
	// The first memory is the whole of what was read, mapped or copied; the blocks
	// are views into it.
	if (_memory.empty() || view.data() == nullptr)
	{
		return std::nullopt;
	}
	const auto start = reinterpret_cast<uintptr_t>(_memory.front().Data());
	const auto at = reinterpret_cast<uintptr_t>(view.data());
	const size_t size = _memory.front().Size();
	if (at < start || at - start > size || view.size() > size - (at - start))
	{
		return std::nullopt;
	}
	return static_cast<uint64_t>(at - start);
}

PackResult PackFile::ReadFile(std::istream& stream)
{
	return Read(stream, nullptr);
}

std::string PackFile::DescribeResult(PackResult result) const
{
	std::string text(ResultToStr(result));
	if (result != PackResult::Success && !_failureDetail.empty())
	{
		text += " " + _failureDetail;
	}
	return text;
}

PackResult PackFile::Read(std::istream& stream, const uint8_t* inPlace)
{
	_failureDetail.clear();
	if (auto result = ReadBlocks(stream, inPlace); result != PackResult::Success)
	{
		return result;
	}
	if (_blocks.contains("INFO"))
	{
		for (auto step : { &PackFile::ResolveInfoBlock, &PackFile::ExtractTextures, &PackFile::ResolveMeshBlock })
		{
			if (auto result = (this->*step)(); result != PackResult::Success)
			{
				return result;
			}
		}
	}
	if (_blocks.contains("Body"))
	{
		for (auto step : { &PackFile::ResolveBodyBlock, &PackFile::ExtractAnimations })
		{
			if (auto result = (this->*step)(); result != PackResult::Success)
			{
				return result;
			}
		}
	}
	if (_blocks.contains("CVAudioBankSampleTable"))
	{
		for (auto step : { &PackFile::ResolveAudioSampleTable, &PackFile::ResolveAudioWaveData })
		{
			if (auto result = (this->*step)(); result != PackResult::Success)
			{
				return result;
			}
		}
	}
	_isLoaded = true;
	return PackResult::Success;
}

// The stream's bytes in one buffer the pack keeps, read a chunk at a time so that a
// quit is asked as they come; nothing when a quit was asked for. A stream that ends
// before its measured size leaves the rest zero.
const uint8_t* PackFile::ReadWhole(std::istream& stream, uint64_t size, uint64_t& got)
{
	auto& memory = _memory.emplace_back(detail::PackMemory::Allocate(static_cast<size_t>(size)));
	const auto read = load::ReadCharged(stream, memory.Data(), size);
	got = read.got;
	if (read.interrupted)
	{
		return nullptr;
	}
	std::memset(memory.Data() + got, 0, static_cast<size_t>(size - got));
	return memory.Data();
}

PackResult PackFile::ReadBlocks(std::istream& stream, const uint8_t* inPlace)
{
	const int64_t measured = MeasureSize(stream);
	if (measured < 0)
	{
		return PackResult::FileTooSmall;
	}
	const auto size = static_cast<uint64_t>(measured);
	if (size < kMagic.size() + sizeof(PackBlockHeader))
	{
		return PackResult::FileTooSmall;
	}

	std::array<char, 8> magic {};
	ReadInto(stream, magic);
	if (magic != kMagic)
	{
		return PackResult::UnrecognizedPackHeader;
	}
	// The blocks stay where they are: in the mapped file, or in one buffer the whole
	// stream is read into, so a block costs its bytes and two views.
	const uint8_t* bytes = inPlace;
	uint64_t arrived = size; // a stream may end before the size it measured
	if (bytes == nullptr)
	{
		stream.seekg(0, std::ios_base::beg);
		bytes = ReadWhole(stream, size, arrived);
		if (bytes == nullptr)
		{
			return PackResult::Interrupted;
		}
	}

	// Once 36 bytes or fewer remain after a block, the rest is ignored.
	const uint64_t limit = size - sizeof(PackBlockHeader);
	uint64_t position = kMagic.size();
	auto& blocks = _blocks._blocks;
	// The blocks kept unless a duplicate name comes first, and what is wrong past them.
	size_t kept = SIZE_MAX;
	auto failure = PackResult::Success;
	while (position < limit)
	{
		if (load::Charge())
		{
			return PackResult::Interrupted;
		}
		PackBlockHeader header {};
		std::memcpy(&header, bytes + position, sizeof(header));
		position += sizeof(header);
		const std::string_view name(reinterpret_cast<const char*>(bytes + position - sizeof(header)),
		                            strnlen(header.name.data(), header.name.size()));
		if (header.size > size - position)
		{
			// Refused before its bytes are looked at.
			kept = blocks.size();
			failure = PackResult::NotEvenlySplit;
			blocks.push_back({ name, {} });
			break;
		}
		blocks.push_back({ name, { bytes + position, header.size } });
		position += header.size;
		if (position > arrived)
		{
			// The stream ended inside the block: it is kept, zero where it ended.
			kept = blocks.size();
			failure = PackResult::NotEvenlySplit;
			break;
		}
	}
	return OrderBlocks(std::min(kept, blocks.size()), failure);
}

// Orders the blocks read by name, keeping the first `kept` (and the failure past
// them) unless a duplicate name comes before, as a reading in order would tell it.
PackResult PackFile::OrderBlocks(size_t kept, PackResult failure)
{
	auto& blocks = _blocks._blocks;
	std::vector<uint32_t> order(blocks.size());
	for (uint32_t i = 0; i < order.size(); ++i)
	{
		order[i] = i;
	}
	const auto before = [&blocks](uint32_t a, uint32_t b)
	{ return blocks[a].name != blocks[b].name ? blocks[a].name < blocks[b].name : a < b; };
	// Sorted in runs that are then merged, so that a quit is asked while millions of
	// blocks are sorted; the order is total, so the result is a whole sort's. A run or
	// a merge weighs about a unit a block.
	constexpr size_t kRun = size_t { 1 } << 14;
	const auto at = [&order](size_t i)
	{ return order.begin() + static_cast<std::ptrdiff_t>(std::min(i, order.size())); };
	for (size_t start = 0; start < order.size(); start += kRun)
	{
		std::sort(at(start), at(start + kRun), before);
		if (load::Charge(static_cast<uint64_t>(at(start + kRun) - at(start))))
		{
			return PackResult::Interrupted;
		}
	}
	for (size_t width = kRun; width < order.size(); width *= 2)
	{
		for (size_t start = 0; start + width < order.size(); start += 2 * width)
		{
			std::inplace_merge(at(start), at(start + width), at(start + 2 * width), before);
			if (load::Charge(static_cast<uint64_t>(at(start + 2 * width) - at(start))))
			{
				return PackResult::Interrupted;
			}
		}
	}
	// Every block read lies at or before the failing one, so a duplicate name among
	// them is met first in order.
	std::optional<size_t> duplicate;
	for (size_t i = 1; i < order.size(); ++i)
	{
		if (blocks[order[i]].name == blocks[order[i - 1]].name)
		{
			duplicate = std::min<size_t>(duplicate.value_or(order[i]), order[i]);
		}
	}
	if (duplicate)
	{
		kept = *duplicate;
		failure = PackResult::DuplicateBlockName;
	}
	std::vector<PackBlock> ordered;
	ordered.reserve(kept);
	for (const uint32_t i : order)
	{
		if (i < kept)
		{
			ordered.push_back(blocks[i]);
		}
	}
	blocks = std::move(ordered);
	return failure;
}

PackResult PackFile::ResolveInfoBlock()
{
	const auto found = _blocks.find("INFO");
	if (found == _blocks.end())
	{
		return PackResult::NoInfoBlock;
	}
	const auto block = found->data;
	imemstream stream(block.data(), block.size());
	uint32_t count = 0;
	ReadInto(stream, count);
	if (static_cast<uint64_t>(count) * sizeof(InfoBlockLookup) > Remaining(stream, block.size()))
	{
		return PackResult::FileTooSmall;
	}
	if (load::Charge(load::BytesWork(static_cast<uint64_t>(count) * sizeof(InfoBlockLookup))))
	{
		return PackResult::Interrupted;
	}
	_infoBlockLookup.resize(count);
	stream.read(reinterpret_cast<char*>(_infoBlockLookup.data()),
	            static_cast<std::streamsize>(_infoBlockLookup.size() * sizeof(InfoBlockLookup)));
	return PackResult::Success;
}

PackResult PackFile::ExtractTextures()
{
	for (const auto& entry : _infoBlockLookup)
	{
		if (load::Charge())
		{
			return PackResult::Interrupted;
		}
		auto name = TextureBlockName(entry.blockId);
		const auto found = _blocks.find(name);
		if (found == _blocks.end())
		{
			return PackResult::MissingTextureBlock;
		}
		const auto& block = found->data;
		imemstream stream(block.data(), block.size());

		PackTexture texture {};
		ReadInto(stream, texture.header);
		if (texture.header.size > Remaining(stream, block.size()))
		{
			return PackResult::FileTooSmall;
		}
		// A size that passed the check lies within the block; a header cut short passes only with size 0.
		const auto buffer = texture.header.size == 0 ? std::span<const uint8_t> {}
		                                             : block.subspan(sizeof(TextureBlockHeader), texture.header.size);

		if (texture.header.id != entry.blockId)
		{
			return PackResult::TextureIdMismatch;
		}
		if (_textures.contains(name))
		{
			return PackResult::DuplicateTexture;
		}

		// A texture block shorter than the DDS header leaves the rest of it zero.
		if (!buffer.empty())
		{
			std::memcpy(&texture.ddsHeader, buffer.data(), std::min(buffer.size(), sizeof(DdsHeader)));
		}
		if (texture.ddsHeader.size != sizeof(DdsHeader) || texture.ddsHeader.pixelFormat.size != sizeof(DdsPixelFormat))
		{
			return PackResult::InvalidDdsHeader;
		}

		uint64_t length = texture.ddsHeader.pitchOrLinearSize;
		if (length == 0)
		{
			length = CompressedLength(texture.ddsHeader);
		}
		// Pixel data that ends early reads zero-filled, as stored packs may rely on, up to
		// what the header's dimensions and format give for a texture the renderer can
		// hold. What the zero-filled textures cost is charged to the game's account, so
		// that many short ones cannot add up to more than the game's files may build.
		const uint64_t available = buffer.size() > sizeof(DdsHeader) ? buffer.size() - sizeof(DdsHeader) : 0;
		if (length > available && !ZeroFillAllowed(texture.ddsHeader, length))
		{
			return PackResult::InvalidDdsHeader;
		}
		if (length > available && !_fillCost.TryAdd(length))
		{
			_failureDetail = load::OverBudget("Texture " + name + " of " + std::to_string(length) + " pixel bytes, " +
			                                  std::to_string(available) + " of them in the pack")
			                     .what();
			return PackResult::InvalidDdsHeader;
		}
		const auto pixels = buffer.subspan(std::min(buffer.size(), sizeof(DdsHeader)),
		                                   static_cast<size_t>(std::min(length, available)));
		if (length > available)
		{
			// Zero memory the fill does not touch: only the bytes copied in are made resident.
			auto& memory = _memory.emplace_back(detail::PackMemory::AllocateZeroed(static_cast<size_t>(length)));
			std::copy(pixels.begin(), pixels.end(), memory.Data());
			texture.ddsData = { memory.Data(), static_cast<size_t>(length) };
		}
		else
		{
			texture.ddsData = pixels;
		}
		_textures.emplace(std::move(name), texture);
	}
	return PackResult::Success;
}

PackResult PackFile::ResolveMeshBlock()
{
	const auto found = _blocks.find("MESHES");
	if (found == _blocks.end())
	{
		return PackResult::NoMeshesBlock;
	}
	const auto block = found->data;
	imemstream stream(block.data(), block.size());
	std::array<char, 4> magic {};
	ReadInto(stream, magic);
	if (magic != kMeshMagic)
	{
		return PackResult::UnrecognizedMeshBlockHeader;
	}
	uint32_t count = 0;
	ReadInto(stream, count);
	if (static_cast<uint64_t>(count) * sizeof(uint32_t) > Remaining(stream, block.size()))
	{
		return PackResult::UnrecognizedMeshBlockHeader;
	}
	std::vector<uint32_t> offsets(count);
	stream.read(reinterpret_cast<char*>(offsets.data()),
	            static_cast<std::streamsize>(offsets.size() * sizeof(uint32_t)));

	// Lengths come from consecutive offsets; decreasing ones, or one past the block,
	// would make a negative length.
	if (load::Charge(load::BytesWork(offsets.size() * sizeof(uint32_t))))
	{
		return PackResult::Interrupted;
	}
	for (uint32_t i = 0; i < count; ++i)
	{
		const uint64_t end = i + 1 < count ? offsets[i + 1] : block.size();
		if (offsets[i] > end)
		{
			return PackResult::UnrecognizedMeshBlockHeader;
		}
	}
	if (count == 0)
	{
		return PackResult::Success;
	}

	// The images lie back to back from the end of the table, whatever the first
	// offset says; they are views into the block where they fit in it.
	const uint64_t total = block.size() - offsets[0];
	auto images = block.subspan(8 + static_cast<size_t>(count) * sizeof(uint32_t));
	if (total > images.size())
	{
		// A first offset inside the table makes the images run past the end of the
		// block; what lies beyond it reads as zeros.
		auto& memory = _memory.emplace_back(detail::PackMemory::Allocate(total));
		std::memcpy(memory.Data(), images.data(), images.size());
		std::memset(memory.Data() + images.size(), 0, total - images.size());
		images = { memory.Data(), total };
	}
	_meshes.resize(count);
	uint64_t start = 0;
	for (uint32_t i = 0; i < count; ++i)
	{
		if (load::Charge())
		{
			return PackResult::Interrupted;
		}
		const uint64_t end = i + 1 < count ? offsets[i + 1] : block.size();
		_meshes[i] = images.subspan(start, end - offsets[i]);
		start += end - offsets[i];
	}
	return PackResult::Success;
}

PackResult PackFile::ResolveBodyBlock()
{
	const auto found = _blocks.find("Body");
	if (found == _blocks.end())
	{
		return PackResult::NoBodyBlock;
	}
	const auto& block = found->data;
	imemstream stream(block.data(), block.size());
	std::array<char, 4> magic {};
	ReadInto(stream, magic);
	if (magic != kMeshMagic)
	{
		return PackResult::UnrecognizedBlockHeader;
	}
	uint32_t count = 0;
	ReadInto(stream, count);
	// Every animation of a real pack has its own header in the block, after the table:
	// a count the block cannot hold that many of would let entries that name one
	// header again each make an animation.
	if (static_cast<uint64_t>(count) * (sizeof(BodyBlockLookup) + kAnimationHeaderSize) >
	    Remaining(stream, block.size()))
	{
		return PackResult::UnrecognizedBlockHeader;
	}
	_bodyBlockLookup.resize(count);
	stream.read(reinterpret_cast<char*>(_bodyBlockLookup.data()),
	            static_cast<std::streamsize>(_bodyBlockLookup.size() * sizeof(BodyBlockLookup)));
	return PackResult::Success;
}

PackResult PackFile::ExtractAnimations()
{
	constexpr size_t kHeaderSize = kAnimationHeaderSize;
	const auto& body = _blocks.at("Body");
	_animations.resize(_bodyBlockLookup.size());
	for (size_t n = 0; n < _bodyBlockLookup.size(); ++n)
	{
		const auto found = _blocks.find("Keldan" + std::to_string(n));
		if (found == _blocks.end())
		{
			return PackResult::MissingTextureBlock;
		}
		const auto& keldan = found->data;
		if (load::Charge(load::BytesWork(kHeaderSize + keldan.size())))
		{
			return PackResult::Interrupted;
		}
		auto& animation = _animations[n];
		animation.resize(kHeaderSize + keldan.size());
		// A header that starts near the end of "Body" keeps the zero fill for what is missing.
		const uint64_t offset = _bodyBlockLookup[n].offset;
		if (offset < body.size())
		{
			const auto count = std::min<uint64_t>(kHeaderSize, body.size() - offset);
			std::memcpy(animation.data(), body.data() + offset, count);
		}
		std::copy(keldan.begin(), keldan.end(), animation.begin() + kHeaderSize);
	}
	return PackResult::Success;
}

PackResult PackFile::ResolveAudioSampleTable()
{
	const auto found = _blocks.find("CVAudioBankSampleTable");
	if (found == _blocks.end())
	{
		return PackResult::NoSampleTableBlock;
	}
	const auto& block = found->data;
	imemstream stream(block.data(), block.size());
	const int64_t size = MeasureSize(stream);
	if (size < 4)
	{
		_failureDetail = "The sample table holds " + std::to_string(size) + " bytes, fewer than its 4-byte count.";
		return PackResult::FileTooSmall;
	}
	uint16_t count = 0;
	uint16_t unknown = 0;
	ReadInto(stream, count);
	ReadInto(stream, unknown);
	if (count == 0)
	{
		return PackResult::NoSoundEntries;
	}
	if (const uint64_t needed = 4 + static_cast<uint64_t>(count) * sizeof(AudioSampleHeader);
	    static_cast<uint64_t>(size) != needed)
	{
		_failureDetail = "The sample table holds " + std::to_string(size) + " bytes: its count of " +
		                 std::to_string(count) + " entries of " + std::to_string(sizeof(AudioSampleHeader)) +
		                 " bytes needs " + std::to_string(needed) + ".";
		return PackResult::FileTooSmall;
	}
	if (load::Charge(load::BytesWork(static_cast<uint64_t>(size))))
	{
		return PackResult::Interrupted;
	}
	_audioSampleHeaders.resize(count);
	stream.read(reinterpret_cast<char*>(_audioSampleHeaders.data()),
	            static_cast<std::streamsize>(_audioSampleHeaders.size() * sizeof(AudioSampleHeader)));
	return PackResult::Success;
}

PackResult PackFile::ResolveAudioWaveData()
{
	const auto found = _blocks.find("CVAudioWaveData");
	if (found == _blocks.end())
	{
		return PackResult::NoWaveDataBlock;
	}
	const auto& block = found->data;
	_audioSamplesData.resize(_audioSampleHeaders.size());
	for (size_t i = 0; i < _audioSampleHeaders.size(); ++i)
	{
		if (load::Charge())
		{
			return PackResult::Interrupted;
		}
		const auto& header = _audioSampleHeaders[i];
		const uint64_t end = static_cast<uint64_t>(header.offset) + header.length;
		if (header.offset > block.size() || end > block.size())
		{
			_failureDetail = "Sound entry " + std::to_string(i) + " (" + EchoText(header.Name()) + ") at offset " +
			                 std::to_string(header.offset) + " with size " + std::to_string(header.length) +
			                 " lies outside the wave block of " + std::to_string(block.size()) + " bytes.";
			return PackResult::FileTooSmall;
		}
		// A view, like the meshes: samples whose ranges overlap share the block's bytes.
		_audioSamplesData[i] = block.subspan(header.offset, header.length);
	}
	return PackResult::Success;
}

} // namespace velmorand::pack
