#pragma once
// The "CoRvAlIs" pack container: a magic and a run of named blocks. One reader
// serves the mesh pack, the animation pack, the sound packs and info.dat; what it
// extracts depends on the blocks a pack holds.

#include "velmorand/LoadAccount.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::pack
{

enum class PackResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	FileTooSmall = 2,
	NoSoundEntries = 3,
	UnrecognizedPackHeader = 4,
	UnrecognizedBlockHeader = 5,
	NotEvenlySplit = 6,
	DuplicateBlockName = 7,
	NoInfoBlock = 8,
	NoBodyBlock = 9,
	NoSampleTableBlock = 10,
	NoWaveDataBlock = 11,
	MissingTextureBlock = 12,
	TextureIdMismatch = 13,
	DuplicateTexture = 14,
	InvalidDdsHeader = 15,
	NoMeshesBlock = 16,
	UnrecognizedMeshBlockHeader = 17,
	NotImplemented = 18,
	Interrupted = 19,
};

std::string_view ResultToStr(PackResult result);

// Name and size that precede every block.
struct PackBlockHeader
{
	std::array<char, 32> name; // NUL-padded, not always NUL-terminated
	uint32_t size;
};
static_assert(sizeof(PackBlockHeader) == 36);

// Entry of the "INFO" block.
struct InfoBlockLookup
{
	uint32_t blockId; // texture id; its block is named by the id in lower-case hex
	uint32_t unknown;
};
static_assert(sizeof(InfoBlockLookup) == 8);

// Entry of the "Body" block.
struct BodyBlockLookup
{
	uint32_t offset; // position of the animation's 84-byte header within "Body"
	uint32_t unknown;
};
static_assert(sizeof(BodyBlockLookup) == 8);

// The 16 bytes that start every texture block.
struct TextureBlockHeader
{
	uint32_t size; // bytes of texture data after this header
	uint32_t id;
	uint32_t unknown1;
	uint32_t unknown2;
};
static_assert(sizeof(TextureBlockHeader) == 16);

struct DdsPixelFormat
{
	uint32_t size; // must be 32
	uint32_t flags;
	std::array<char, 4> fourCC;
	uint32_t rgbBitCount;
	uint32_t rBitMask;
	uint32_t gBitMask;
	uint32_t bBitMask;
	uint32_t aBitMask;
};
static_assert(sizeof(DdsPixelFormat) == 32);

// A DirectDraw Surface header without the four-byte "DDS " magic.
struct DdsHeader
{
	uint32_t size; // must be 124
	uint32_t flags;
	uint32_t height;
	uint32_t width;
	uint32_t pitchOrLinearSize;
	uint32_t depth;
	uint32_t mipMapCount;
	std::array<uint32_t, 11> reserved1;
	DdsPixelFormat pixelFormat;
	uint32_t caps;
	uint32_t caps2;
	uint32_t caps3;
	uint32_t caps4;
	uint32_t reserved2;
};
static_assert(sizeof(DdsHeader) == 124);
static_assert(offsetof(DdsHeader, pixelFormat) == 72);

// One compressed texture of a mesh pack.
struct PackTexture
{
	TextureBlockHeader header;
	DdsHeader ddsHeader;
	// The pixel data after the DDS header: a view into the pack's memory, as the
	// meshes are, valid as long as the pack.
	std::span<const uint8_t> ddsData;
};

// A 640-byte sample header of a sound pack; the bytes not named are carried unread.
struct AudioSampleHeader
{
	std::array<char, 260> name; // the sample's file path, up to the first NUL
	uint32_t unknown0;          // 260
	uint32_t unknown1;          // 264
	uint32_t length;            // 268: bytes of the sample in "CVAudioWaveData"
	uint32_t offset;            // 272: position of the sample in "CVAudioWaveData"
	std::array<uint32_t, 5> unknown2;
	uint32_t sampleRate; // 296
	std::array<uint32_t, 69> unknown3;
	uint32_t unknown4; // 576
	std::array<uint32_t, 7> unknown5;
	uint32_t pitch;    // 608
	uint32_t unknown6; // 612
	std::array<uint32_t, 3> unknown7;
	uint32_t unknown8; // 628
	std::array<uint32_t, 2> unknown9;

	// The name up to its first NUL, never beyond the field.
	[[nodiscard]] std::string_view Name() const { return { name.data(), strnlen(name.data(), name.size()) }; }
};
static_assert(sizeof(AudioSampleHeader) == 640);
static_assert(offsetof(AudioSampleHeader, length) == 268);
static_assert(offsetof(AudioSampleHeader, sampleRate) == 296);
static_assert(offsetof(AudioSampleHeader, unknown4) == 576);
static_assert(offsetof(AudioSampleHeader, pitch) == 608);
static_assert(offsetof(AudioSampleHeader, unknown8) == 628);

namespace detail
{
class PackMemory;
}

// A block of a pack: its name and its bytes, both views into the pack's memory.
struct PackBlock
{
	std::string_view name;
	std::span<const uint8_t> data;
};

// The blocks of a pack ordered by name. A pack may hold millions of tiny blocks, so
// each costs two views and no copy of its name.
class PackBlocks
{
public:
	using const_iterator = std::vector<PackBlock>::const_iterator;

	[[nodiscard]] const_iterator begin() const { return _blocks.begin(); }
	[[nodiscard]] const_iterator end() const { return _blocks.end(); }
	[[nodiscard]] size_t size() const { return _blocks.size(); }
	[[nodiscard]] bool empty() const { return _blocks.empty(); }
	[[nodiscard]] const_iterator find(std::string_view name) const;
	[[nodiscard]] bool contains(std::string_view name) const { return find(name) != end(); }
	// std::out_of_range when no block has the name.
	[[nodiscard]] std::span<const uint8_t> at(std::string_view name) const;

private:
	friend class PackFile;
	std::vector<PackBlock> _blocks;
};

// Blocks, meshes and sound samples are views into memory the pack owns (its mapped file, or the
// buffers its blocks were read into): they stay valid as long as the pack does.
class PackFile
{
public:
	PackFile();
	// A copy would point into the memory of the pack it came from; a move takes that memory along.
	PackFile(const PackFile&) = delete;
	PackFile& operator=(const PackFile&) = delete;
	PackFile(PackFile&& other) noexcept;
	PackFile& operator=(PackFile&& other) noexcept;
	virtual ~PackFile();

	// How much of a mapped pack is read: all of it (the mapping is filled at once), or
	// only what is looked at (a music pack's sample table, whose wave bytes are read
	// from the file as the track plays).
	enum class Reading : uint8_t
	{
		Whole,
		AsNeeded,
	};
	// Reads the pack at the path, mapped in place where the platform allows; 1 when it does not open.
	PackResult Open(const std::filesystem::path& path, Reading reading = Reading::Whole);
	// Reads the whole pack from the start of a binary stream.
	PackResult ReadFile(std::istream& stream);
	// Reads a pack already in memory; the bytes must outlive the call only.
	PackResult OpenFromBuffer(std::span<const uint8_t> buffer);

	// The result's text, followed for a sound entry outside the wave block by the
	// entry, its range and the block's size, so a report can say what is wrong where,
	// and after Open of a file that does not open by the system's reason.
	[[nodiscard]] std::string DescribeResult(PackResult result) const;

	[[nodiscard]] bool IsLoaded() const { return _isLoaded; }
	[[nodiscard]] bool HasBlock(const std::string& name) const;
	// The bytes of a block; std::out_of_range when no block has the name.
	[[nodiscard]] std::span<const uint8_t> GetBlock(const std::string& name) const;
	[[nodiscard]] const PackBlocks& GetBlocks() const { return _blocks; }
	[[nodiscard]] const std::vector<InfoBlockLookup>& GetInfoBlockLookup() const { return _infoBlockLookup; }
	[[nodiscard]] const std::vector<BodyBlockLookup>& GetBodyBlockLookup() const { return _bodyBlockLookup; }
	[[nodiscard]] const std::map<std::string, PackTexture>& GetTextures() const { return _textures; }
	[[nodiscard]] const std::vector<std::span<const uint8_t>>& GetMeshes() const { return _meshes; }
	[[nodiscard]] const std::vector<std::vector<uint8_t>>& GetAnimations() const { return _animations; }
	[[nodiscard]] const std::vector<AudioSampleHeader>& GetAudioSampleHeaders() const { return _audioSampleHeaders; }
	// Views into the wave data block, one per sample header.
	[[nodiscard]] const std::vector<std::span<const uint8_t>>& GetAudioSamplesData() const { return _audioSamplesData; }
	// Where a view into the blocks begins in the bytes the pack was read from (its
	// file, for Open); nothing for bytes outside them.
	[[nodiscard]] std::optional<uint64_t> OffsetInFile(std::span<const uint8_t> view) const;

private:
	// `inPlace` is the start of the bytes the stream reads when the blocks can stay
	// where they are; else each block is read into a buffer of its own.
	PackResult Read(std::istream& stream, const uint8_t* inPlace);
	// 1, with the reason the path does not open kept for DescribeResult.
	PackResult NotOpened(const std::filesystem::path& path);
	PackResult ReadBlocks(std::istream& stream, const uint8_t* inPlace);
	const uint8_t* ReadWhole(std::istream& stream, uint64_t size, uint64_t& got);
	PackResult OrderBlocks(size_t kept, PackResult failure);
	PackResult ResolveInfoBlock();
	PackResult ExtractTextures();
	PackResult ResolveMeshBlock();
	PackResult ResolveBodyBlock();
	PackResult ExtractAnimations();
	PackResult ResolveAudioSampleTable();
	PackResult ResolveAudioWaveData();

	bool _isLoaded { false };
	std::string _failureDetail; // what the last read's result code alone cannot say
	PackBlocks _blocks;
	std::vector<InfoBlockLookup> _infoBlockLookup;
	std::vector<BodyBlockLookup> _bodyBlockLookup;
	std::map<std::string, PackTexture> _textures;
	std::vector<std::span<const uint8_t>> _meshes;
	std::vector<std::vector<uint8_t>> _animations;
	std::vector<AudioSampleHeader> _audioSampleHeaders;
	std::vector<std::span<const uint8_t>> _audioSamplesData;
	std::vector<detail::PackMemory> _memory; // what the views above point into
	load::BuiltCost _fillCost;               // the zero-filled textures, charged to the game's account
};

} // namespace velmorand::pack
