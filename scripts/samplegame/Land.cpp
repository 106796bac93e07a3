// The sample island: a block of open sea that every empty place of the look-up
// table falls back to, then a 4 x 4 grid of land blocks with a coast, hills and an
// inland lake, written with the LND writer; and the start level's footpath file.

#include "SampleGame.h"

#include "fixtures/FootpathBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <velmorand/lnd/LNDFile.h>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{
namespace
{
constexpr uint32_t kFirstBlock = 1; // the land blocks span block indices 1 to 4 on both axes
constexpr uint32_t kBlocksPerSide = 4;
constexpr float kCellSize = 10;

// Island shape in world units.
constexpr float kCentreX = 480;
constexpr float kCentreZ = 480;
constexpr float kRadius = 290;
constexpr float kLakeX = 600;
constexpr float kLakeZ = 600;
constexpr float kLakeRadius = 45;
constexpr float kHillX = 330;
constexpr float kHillZ = 560;
constexpr float kKnollX = 640; // a second, lower hill by the eastern shore
constexpr float kKnollZ = 360;

enum Material : uint32_t
{
	kSand = 0,
	kGrass = 1,
	kRock = 2,
};

constexpr uint8_t kHasWater = 0x10;
constexpr uint8_t kCoastLine = 0x20;
constexpr uint8_t kFullWater = 0x40;

// The cell's altitude byte and water flags at a world position of a cell corner.
struct CellShape
{
	uint8_t altitude;
	uint8_t flags;
};

CellShape ShapeAt(float x, float z)
{
	const float d = std::hypot(x - kCentreX, z - kCentreZ) / kRadius;
	if (d >= 1.0f)
	{
		return { 0, kHasWater | kFullWater };
	}
	const float lake = std::hypot(x - kLakeX, z - kLakeZ) / kLakeRadius;
	if (lake < 1.0f)
	{
		return { 0, kHasWater | kFullWater };
	}
	const auto bump = [x, z](float cx, float cz, float spread) {
		return std::exp(-((x - cx) * (x - cx) + (z - cz) * (z - cz)) / (2 * spread * spread));
	};
	// A beach ring, a plain at about 20 units, the hill rising to about 100 and the knoll to about 55.
	float altitude = std::min(1.0f, (1.0f - d) * 8.0f) * 30.0f + 120.0f * bump(kHillX, kHillZ, 70.0f) +
	                 55.0f * bump(kKnollX, kKnollZ, 40.0f);
	if (lake < 1.5f)
	{
		altitude *= (lake - 1.0f) * 2.0f;
	}
	const auto byte = static_cast<uint8_t>(std::clamp(altitude, 1.0f, 250.0f));
	const bool coast = d > 0.9f || lake < 1.3f;
	return { byte, static_cast<uint8_t>(coast ? kCoastLine | kHasWater : 0) };
}

lnd::LNDBlock Block(uint32_t bx, uint32_t bz, bool sea)
{
	lnd::LNDBlock block {};
	block.mapX = 160.0f * static_cast<float>(bx);
	block.mapZ = 160.0f * static_cast<float>(bz);
	block.blockX = bx;
	block.blockZ = bz;
	for (uint32_t cx = 0; cx < lnd::LNDBlock::kCellsPerSide; ++cx)
	{
		for (uint32_t cz = 0; cz < lnd::LNDBlock::kCellsPerSide; ++cz)
		{
			auto& cell = block.cells[cx * lnd::LNDBlock::kCellsPerSide + cz];
			const CellShape shape = sea ? CellShape { 0, kHasWater | kFullWater }
			                            : ShapeAt(block.mapX + kCellSize * static_cast<float>(cx),
			                                      block.mapZ + kCellSize * static_cast<float>(cz));
			cell.altitude = shape.altitude;
			cell.luminosity = 255;
			cell.r = cell.g = cell.b = 255;
			std::memcpy(&cell.properties, &shape.flags, 1); // country 0
			block.highestAltitude = std::max<uint32_t>(block.highestAltitude, shape.altitude);
		}
	}
	return block;
}

std::unique_ptr<lnd::LNDMaterial> SolidMaterial(uint16_t type, uint8_t r, uint8_t g, uint8_t b)
{
	auto material = std::make_unique<lnd::LNDMaterial>();
	material->type = type;
	const auto texel = static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
	material->texels.fill(texel);
	return material;
}
} // namespace

float IslandHeight(float x, float z)
{
	// As the engine reads it: the altitude of the cell holding the position, times 0.67.
	const float cx = std::floor(x / kCellSize) * kCellSize;
	const float cz = std::floor(z / kCellSize) * kCellSize;
	const bool onLand = cx >= 160.0f * kFirstBlock && cz >= 160.0f * kFirstBlock &&
	                    cx < 160.0f * (kFirstBlock + kBlocksPerSide) && cz < 160.0f * (kFirstBlock + kBlocksPerSide);
	return onLand ? static_cast<float>(ShapeAt(cx, cz).altitude) * 0.67f : 0.0f;
}

void WriteLand(const fs::path& game, nlohmann::json& manifest)
{
	lnd::LNDFile land;
	// Block 1 is open sea: the writer points every empty look-up entry at it.
	land.AddBlock(Block(0, 0, true));
	for (uint32_t bz = kFirstBlock; bz < kFirstBlock + kBlocksPerSide; ++bz)
	{
		for (uint32_t bx = kFirstBlock; bx < kFirstBlock + kBlocksPerSide; ++bx)
		{
			land.AddBlock(Block(bx, bz, false));
		}
	}
	// Country 0: sand up to altitude 26 (the beach), grass up to 110, rock above.
	lnd::LNDCountry country {};
	for (uint32_t e = 0; e < 256; ++e)
	{
		const uint32_t material = e < 26 ? kSand : e < 110 ? kGrass : kRock;
		country.materials[e] = { material, material, 0 };
	}
	land.AddCountry(country);
	land.AddMaterial(*SolidMaterial(kSand, 220, 200, 140));
	land.AddMaterial(*SolidMaterial(kGrass, 70, 150, 50));
	land.AddMaterial(*SolidMaterial(kRock, 130, 125, 120));
	std::vector<uint8_t> flat(256 * 256, 128);
	land.SetBumpMap(std::span<const uint8_t, 256 * 256>(flat.data(), flat.size()));
	if (land.Write(game / "Data/Landscape/Land1.lnd") != lnd::LNDResult::Success)
	{
		throw std::runtime_error("could not write Data/Landscape/Land1.lnd");
	}

	// The start level's footpath file: one saved link holding one footpath of two nodes.
	WriteFile(game / "Data/Landscape/land1.fot", testing::BuildFootpathExample());

	manifest["landscape"] = {
		{ "file", "Data/Landscape/Land1.lnd" },
		{ "blocks", 1 + kBlocksPerSide * kBlocksPerSide },
		{ "seaBlock", { 0, 0 } },
		{ "centre", { kCentreX, kCentreZ } },
		{ "radius", kRadius },
		{ "lake", { kLakeX, kLakeZ, kLakeRadius } },
		{ "hill", { kHillX, kHillZ, IslandHeight(kHillX, kHillZ) } },
		{ "hills", { { kHillX, kHillZ, IslandHeight(kHillX, kHillZ) }, { kKnollX, kKnollZ, IslandHeight(kKnollX, kKnollZ) } } },
	};
	manifest["footpathFile"] = { { "file", "Data/Landscape/land1.fot" }, { "footpaths", 1 }, { "nodes", 2 } };
}

} // namespace velmorand::samplegame
