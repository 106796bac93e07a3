#pragma once
// The LND landscape format: a header, low-resolution textures, block records,
// country and material records, the noise and bump maps, then whatever follows.
// The reader parses a stream into these sections; the adders and the writer are
// used only by the tools.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand::lnd
{

enum class LNDResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	FileTooSmall = 2,
	NonStandardBlockSize = 3,
	NonStandardMaterialSize = 4,
	NonStandardCountrySize = 5,
	BlocksBeyondFile = 6,
	MaterialsBeyondFile = 7,
	CountriesBeyondFile = 8,
	ExtraTexturesBeyondFile = 9,
	NotAtEndOfFile = 10,
	Interrupted = 11, // the host's quit check answered yes during the read
};

std::string_view ResultToStr(LNDResult result);

struct LNDHeader
{
	static constexpr uint32_t kBlockSize = 2520;
	static constexpr uint32_t kMaterialSize = 131074;
	static constexpr uint32_t kCountrySize = 3076;

	uint32_t blockCount; // one more than the number of block records
	// 32 x 32: the entry for column bx and row bz is at bx * 32 + bz; 0 for no
	// block, else the 1-based position of the block record.
	std::array<uint8_t, 32 * 32> lookUpTable;
	uint32_t materialCount;
	uint32_t countryCount;
	uint32_t blockSize;
	uint32_t materialSize;
	uint32_t countrySize;
	uint32_t lowResolutionCount;
};
static_assert(sizeof(LNDHeader) == 1052);

struct LNDLowResolutionTextureHeader
{
	uint32_t fullResolutionTexture;
	uint32_t material;
	uint32_t unknown;
	uint32_t index;
	uint32_t texelDataSize; // bytes of texel data after this header, plus 4
};
static_assert(sizeof(LNDLowResolutionTextureHeader) == 20);

struct LNDLowResolutionTexture
{
	LNDLowResolutionTextureHeader header;
	std::vector<uint8_t> texels;
};

struct LNDCellProperties
{
	uint8_t country : 4;
	uint8_t hasWater : 1;
	uint8_t coastLine : 1;
	uint8_t fullWater : 1;
	uint8_t split : 1; // the cell's quad is cut along the other diagonal
};
static_assert(sizeof(LNDCellProperties) == 1);

struct LNDCell
{
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t luminosity;
	uint8_t altitude;
	uint8_t saveColor;
	LNDCellProperties properties;
	uint8_t flags;
};
static_assert(sizeof(LNDCell) == 8);

struct LNDBlock
{
	static constexpr uint32_t kCellsPerSide = 17;
	// Cell (cx, cz) is cells[cx * 17 + cz].
	std::array<LNDCell, kCellsPerSide * kCellsPerSide> cells;
	uint32_t index;
	float mapX;
	float mapZ;
	uint32_t blockX;
	uint32_t blockZ;
	uint32_t clipped;
	uint32_t frameVisibility;
	uint32_t highestAltitude;
	uint32_t useSmallBump;
	uint32_t forceLowResTex;
	uint32_t meshLOD;
	uint32_t meshBlending;
	uint32_t textureBlending;
	uint32_t meshLODType;
	uint32_t fog;
	uint32_t texPointer;
	uint32_t matPointer;
	uint32_t drawSomething;
	uint32_t specMatBeforePtr;
	uint32_t specMatAfterPtr;
	std::array<float, 12> transformUVBefore; // four rows of three
	std::array<float, 12> transformUVAfter;
	uint32_t nextSortingPtr;
	float valueSorting;
	uint32_t lowResTexture;
	float fuLrs;
	float fvLrs;
	float iuLrs;
	float ivLrs;
	uint32_t smallTextUpdated;
};
static_assert(sizeof(LNDBlock) == LNDHeader::kBlockSize);
static_assert(offsetof(LNDBlock, index) == 2312 && offsetof(LNDBlock, transformUVBefore) == 2392);
static_assert(offsetof(LNDBlock, nextSortingPtr) == 2488 && offsetof(LNDBlock, smallTextUpdated) == 2516);

struct LNDMapMaterial
{
	uint32_t firstMaterialIndex;
	uint32_t secondMaterialIndex;
	uint32_t coefficient; // blend between the two materials
};
static_assert(sizeof(LNDMapMaterial) == 12);

struct LNDCountry
{
	uint32_t unknown;
	std::array<LNDMapMaterial, 256> materials; // picked by (altitude + noise) mod 256
};
static_assert(sizeof(LNDCountry) == LNDHeader::kCountrySize);

struct LNDMaterial
{
	static constexpr uint32_t kWidth = 256;
	static constexpr uint32_t kHeight = 256;
	uint16_t type;
	std::array<uint16_t, kWidth * kHeight> texels; // BGR5A1, row by row
};
static_assert(sizeof(LNDMaterial) == LNDHeader::kMaterialSize);

// The noise map and the bump map: 256 x 256 bytes each, row by row.
using LNDExtraTexture = std::array<uint8_t, 256 * 256>;

class LNDFile
{
public:
	LNDFile();
	virtual ~LNDFile();

	LNDResult ReadFile(std::istream& stream);
	// Reads a file already in memory; the bytes must outlive the call only.
	LNDResult OpenFromBuffer(std::span<const uint8_t> buffer);
	// Opens the path in binary mode; 1 when it does not open.
	LNDResult Open(const std::filesystem::path& path);

	// Writing, for the tools.
	void AddMaterial(const LNDMaterial& material);
	void AddCountry(const LNDCountry& country);
	// Sets the copy's index to its 1-based position in the list.
	void AddBlock(const LNDBlock& block);
	void AddLowResolutionTexture(const LNDLowResolutionTextureHeader& header, std::span<const uint8_t> texels);
	void SetNoiseMap(std::span<const uint8_t, 256 * 256> map);
	void SetBumpMap(std::span<const uint8_t, 256 * 256> map);
	// 0 when written, 1 when the path does not open for writing.
	LNDResult Write(const std::filesystem::path& path);

	[[nodiscard]] bool IsLoaded() const { return _isLoaded; }
	[[nodiscard]] const LNDHeader& GetHeader() const { return _header; }
	[[nodiscard]] uint32_t GetBlockCount() const { return _header.blockCount; }
	[[nodiscard]] const std::array<uint8_t, 32 * 32>& GetLookUpTable() const { return _header.lookUpTable; }
	[[nodiscard]] uint32_t GetMaterialCount() const { return _header.materialCount; }
	[[nodiscard]] uint32_t GetCountryCount() const { return _header.countryCount; }
	[[nodiscard]] uint32_t GetBlockSize() const { return _header.blockSize; }
	[[nodiscard]] uint32_t GetMaterialSize() const { return _header.materialSize; }
	[[nodiscard]] uint32_t GetCountrySize() const { return _header.countrySize; }
	[[nodiscard]] uint32_t GetLowResolutionCount() const { return _header.lowResolutionCount; }
	[[nodiscard]] const std::vector<LNDLowResolutionTexture>& GetLowResolutionTextures() const
	{
		return _lowResolutionTextures;
	}
	[[nodiscard]] const std::vector<LNDBlock>& GetBlocks() const { return _blocks; }
	[[nodiscard]] const std::vector<LNDCountry>& GetCountries() const { return _countries; }
	[[nodiscard]] const std::vector<LNDMaterial>& GetMaterials() const { return _materials; }
	[[nodiscard]] const LNDExtraTexture& GetNoiseMap() const { return _noiseMap; }
	[[nodiscard]] const LNDExtraTexture& GetBumpMap() const { return _bumpMap; }
	[[nodiscard]] const std::vector<uint8_t>& GetUnaccounted() const { return _unaccounted; }

private:
	bool _isLoaded { false };
	LNDHeader _header {};
	std::vector<LNDLowResolutionTexture> _lowResolutionTextures;
	std::vector<LNDBlock> _blocks;
	std::vector<LNDCountry> _countries;
	std::vector<LNDMaterial> _materials;
	// Held in the object itself, not on the heap.
	LNDExtraTexture _noiseMap {};
	LNDExtraTexture _bumpMap {};
	std::vector<uint8_t> _unaccounted;
};

} // namespace velmorand::lnd
