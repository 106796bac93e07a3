#pragma once
// The loaded landscape: the LND file's blocks, countries and maps, the terrain's
// textures and the footprint target. Built whole by the constructor; a failed
// load throws and leaves nothing behind.

#include "3D/LandBlock.h"
#include "3D/LandIslandInterface.h"
#include "Graphics/TableRoom.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>
#include <velmorand/LoadAccount.h>
#include <velmorand/lnd/LNDFile.h>

namespace velmorand
{

namespace load
{
// A landscape's blocks are named by one-byte look-up entries, its countries by four
// bits of a cell and its materials by one byte of a country's entry: what lies past
// these is never built.
inline constexpr std::size_t MaxLandscapeBlocks = 255;
inline constexpr std::size_t MaxLandscapeCountries = 16;
inline constexpr std::size_t MaxLandscapeMaterials = 256;
} // namespace load

class LandIsland final : public LandIslandInterface
{
public:
	static constexpr float k_HeightUnit = 0.67f;
	static constexpr float k_CellSize = 10.0f;
	static constexpr float k_BlockSize = 160.0f;

	explicit LandIsland(const std::filesystem::path& path);
	// Reads and checks the file, and builds nothing of it until Build: an island that
	// replaces another is refused, if it is, while the other still stands, and built
	// once that one has gone (with its charge and its GPU memory).
	struct Deferred
	{
	};
	LandIsland(const std::filesystem::path& path, Deferred);
	~LandIsland() override;

	// Charges what the island costs to its reserve of the load account; throws
	// std::runtime_error (logged, as for a damaged landscape) when that or what it takes
	// of the rendering layer's tables would not fit even once `replaced` has gone.
	// Needs no memory, so it is done while `replaced` stands.
	void CheckRoom(const LandIslandInterface* replaced);
	// Builds what the file read describes, checked and charged first unless CheckRoom
	// was; nothing after the first call.
	void Build();
	// What the island costs, charged to the load account.
	[[nodiscard]] uint64_t GetBuiltCost() const { return _cost.Bytes(); }

	[[nodiscard]] float GetHeightAt(glm::vec2 position) const override;
	[[nodiscard]] glm::vec3 GetNormalAt(glm::vec2 position) const override;
	[[nodiscard]] const lnd::LNDCell& GetCell(const std::pair<uint16_t, uint16_t>& coordinates) const override;
	void DumpTextures() const override;
	void DumpMaps() const override;
	[[nodiscard]] std::vector<LandBlock>& GetBlocks() override { return _blocks; }
	[[nodiscard]] const std::vector<LandBlock>& GetBlocks() const override { return _blocks; }
	[[nodiscard]] const std::vector<lnd::LNDCountry>& GetCountries() const override { return _countries; }
	[[nodiscard]] const graphics::Texture2D& GetAlbedoArray() const override { return *_materialArray; }
	[[nodiscard]] const graphics::Texture2D& GetBump() const override { return *_bumpMap; }
	[[nodiscard]] const graphics::Texture2D& GetHeightMap() const override { return *_heightMap; }
	[[nodiscard]] graphics::FrameBuffer& GetFootprintFramebuffer() const override { return *_footprintFrameBuffer; }
	[[nodiscard]] std::array<uint16_t, 4> GetIndexExtent() const override { return _indexExtent; }
	[[nodiscard]] glm::mat4 GetOrthoView() const override { return _orthoView; }
	[[nodiscard]] glm::mat4 GetOrthoProj() const override { return _orthoProj; }
	[[nodiscard]] glm::vec4 GetExtent() const override { return _extent; }
	[[nodiscard]] uint8_t GetNoise(uint8_t x, uint8_t z) const override { return _noise[x * 256u + z]; }

	// The altitude bytes of the island, one row per cell row along z, with the
	// block-index extent plus one cell on each axis.
	[[nodiscard]] std::vector<uint8_t> GetHeightMapBytes() const;
	[[nodiscard]] const graphics::Texture2D& GetNoiseMap() const { return *_noiseMap; }

	// The cell for positions without land: full water at altitude 0.
	static const lnd::LNDCell k_DefaultCell;

private:
	void Read(const std::filesystem::path& path);
	// Throws std::out_of_range "invalid vector subscript" when a block's corner cell
	// names a country the island lacks, as building the block would.
	void CheckCountries() const;
	// What building the island costs and makes of the tables.
	[[nodiscard]] uint64_t BuiltBytes() const;
	[[nodiscard]] graphics::TableUse Tables() const;
	[[noreturn]] void Refuse(const load::Refused& refusal) const;
	[[nodiscard]] const lnd::LNDCell& CellAtPosition(float x, float z) const;
	// Cell coordinates 0..511 on both axes.
	[[nodiscard]] const lnd::LNDCell& CellOfGrid(uint32_t x, uint32_t z) const
	{
		const lnd::LNDBlock* record = _blockRecords[(x / 16u) * 32u + z / 16u];
		return record != nullptr ? record->cells[(x % 16u) * lnd::LNDBlock::kCellsPerSide + z % 16u] : k_DefaultCell;
	}

	std::vector<LandBlock> _blocks;
	std::vector<lnd::LNDCountry> _countries;
	std::array<uint8_t, 1024> _blockIndex {};
	std::unique_ptr<graphics::Texture2D> _materialArray;
	std::unique_ptr<graphics::Texture2D> _heightMap;
	std::unique_ptr<graphics::Texture2D> _noiseMap;
	std::unique_ptr<graphics::Texture2D> _bumpMap;
	std::unique_ptr<graphics::FrameBuffer> _footprintFrameBuffer;
	glm::mat4 _orthoProj { 1.0f };
	glm::mat4 _orthoView { 1.0f };
	std::array<uint16_t, 4> _indexExtent {};
	glm::vec4 _extent { 0.0f };
	std::array<uint8_t, 256 * 256> _noise {};
	// The record each look-up entry names, or null: the look-ups' one indirection.
	std::array<const lnd::LNDBlock*, 1024> _blockRecords {};
	// Between the read and the build.
	std::filesystem::path _path;
	std::unique_ptr<lnd::LNDFile> _file;
	bool _checked = false;
	// Of the island's own reserves: one island stands at a time, beside the files.
	load::BuiltCost _cost { load::BuiltCost::Island {} };
	graphics::IslandTables _tables;
};

} // namespace velmorand
