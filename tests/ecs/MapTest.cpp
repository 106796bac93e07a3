/*
 * Checks the conversion between world positions and grid cells, and how the map fills its fixed
 * and mobile grids from the registry. The map tests place entities in a PathfindingWorld, call
 * Rebuild and then query cells. The order matters, because the grids reflect the registry as it
 * stood at the last build. The grid is 512 by 512 cells of 10 units, covering 0 to 5120 on x and
 * z, and many cases sit on or beyond those edges.
 */
#include "ECS/MapCoordinates.h"
#include "PathfindingWorld.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace velmorand::ecs
{
namespace
{

using components::Fixed;
using components::Mobile;
using components::Transform;
using MapCoordinates::Cell;
using registry::Entity;
using testing::PathfindingWorld;

constexpr float k_NaN = std::numeric_limits<float>::quiet_NaN();

TEST(MapCoordinates, WorldToCellIsTheFixedPointCellNumber)
{
	// Division by 10 rounds down and wraps to 16 bits: -15 gives -1.5, then -2, which is 65534.
	// The value -0.00001 is too small for the fixed-point format and counts as 0. NaN, infinity
	// and values far out of range give 65535, which lies outside the grid.
	const std::vector<std::pair<float, uint16_t>> cases {
		{ 0.0f, 0 },
		{ 10.0f, 1 },
		{ 9.99999f, 0 },
		{ 5115.0f, 511 },
		{ 5120.0f, 512 },
		{ -0.00001f, 0 },
		{ -0.5f, 65535 },
		{ -10.0f, 65535 },
		{ -15.0f, 65534 },
		{ k_NaN, 65535 },
		{ 1e30f, 65535 },
		{ -1e30f, 65535 },
		{ std::numeric_limits<float>::infinity(), 65535 },
	};
	for (const auto& [v, cell] : cases)
	{
		EXPECT_EQ(MapCoordinates::WorldToCell(v), cell) << v;
	}
	EXPECT_EQ(MapCoordinates::WorldToCell(glm::vec2(10.0f, -15.0f)), Cell(1, 65534));
	// The 3D form takes x and z only; the huge y has no effect on the result.
	EXPECT_EQ(MapCoordinates::WorldToCell(glm::vec3(10.0f, 1e30f, -15.0f)), Cell(1, 65534));
}

TEST(MapCoordinates, CellToWorldIsTheCellCentre)
{
	EXPECT_EQ(MapCoordinates::CellToWorld(Cell(0, 0)), glm::vec2(5.0f, 5.0f));
	EXPECT_EQ(MapCoordinates::CellToWorld(Cell(511, 511)), glm::vec2(5115.0f, 5115.0f));
	// The cell number is read as signed here, so 65535 is -1 and its centre is -1 * 10 + 5 = -5.
	EXPECT_EQ(MapCoordinates::CellToWorld(Cell(65535, 3)), glm::vec2(-5.0f, 35.0f));
}

// Every fixed-grid cell that holds the entity, in x-then-z order.
std::vector<Cell> FixedCellsOf(const MapInterface& map, Entity entity)
{
	// Scans all 262,144 cells instead of only the expected ones, so an entity in a wrong cell is
	// found too. The inner loop does not stop at a match, so an id held twice by a cell is listed
	// twice.
	std::vector<Cell> cells;
	for (uint16_t x = 0; x < 512; ++x)
	{
		for (uint16_t z = 0; z < 512; ++z)
		{
			for (const Entity e : map.GetFixedGridCell(Cell(x, z)))
			{
				if (e == entity)
				{
					cells.emplace_back(x, z);
				}
			}
		}
	}
	return cells;
}

struct ObstacleCase
{
	const char* name;
	glm::vec2 centre;
	float radius;
	glm::vec3 scale;
	std::vector<Cell> cells;
};

TEST(MapProduction, FixedObjectsEnterTheCellsWhoseCentresTheirGrownCircleHolds)
{
	// The reach is the radius times the largest scale axis, plus 1. Around (100, 100) the nearest
	// cell centres are 7.07 away, so radius 6 (reach 7) holds none and radius 7 (reach 8) holds
	// four. With scale 3, radius 2 reaches 2 * 3 + 1 = 7 and takes in the two centres 5 away.
	const std::vector<ObstacleCase> cases {
		{ "reach 5 holds no centre", { 100, 100 }, 4, glm::vec3(1), {} },
		{ "reach 7 holds no centre", { 100, 100 }, 6, glm::vec3(1), {} },
		{ "reach 8 holds four", { 100, 100 }, 7, glm::vec3(1), { { 9, 9 }, { 9, 10 }, { 10, 9 }, { 10, 10 } } },
		{ "the largest scale grows the radius", { 100, 105 }, 2, glm::vec3(1, 3, 1), { { 9, 10 }, { 10, 10 } } },
		{ "unscaled the same circle holds none", { 100, 105 }, 2, glm::vec3(1), {} },
		{ "reaching below 0", { 3, 3 }, 4, glm::vec3(1), { { 0, 0 } } },
		{ "reaching below 0 on z only", { 50, 1 }, 6, glm::vec3(1), { { 4, 0 }, { 5, 0 } } },
		{ "reach ending at -5", { -12, 50 }, 6, glm::vec3(1), {} },
		{ "reaching z 5120 stays in row 511", { 2005, 5118 }, 8, glm::vec3(1), { { 200, 511 } } },
		{ "reaching x 5120 does not alias the next row", { 5118, 2005 }, 8, glm::vec3(1), { { 511, 200 } } },
		{ "NaN radius", { 100, 100 }, k_NaN, glm::vec3(1), {} },
		{ "NaN centre", { k_NaN, 100 }, 7, glm::vec3(1), {} },
		{ "infinite radius", { 100, 100 }, std::numeric_limits<float>::infinity(), glm::vec3(1), {} },
		{ "far beyond the grid", { -1e30f, 1e30f }, 7, glm::vec3(1), {} },
	};
	for (const auto& c : cases)
	{
		// A new world for each case keeps earlier obstacles out of the grid.
		PathfindingWorld world;
		const Entity entity = world.Obstacle(c.centre.x, c.centre.y, c.radius, c.scale);
		world.map->Rebuild();
		EXPECT_EQ(FixedCellsOf(*world.map, entity), c.cells) << c.name;
	}
}

TEST(MapProduction, AHugeObstacleFillsTheGridOnceAndOutsideLookUpsStayEmpty)
{
	PathfindingWorld world;
	// Centred on the grid, with a radius that covers every cell centre many times over.
	const Entity huge = world.Obstacle(2560.0f, 2560.0f, 1e30f);
	const auto start = std::chrono::steady_clock::now();
	world.map->Rebuild();
	// The bound fails a build whose work grows with the size of the circle instead of stopping at
	// the grid's edges.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

	// The scan lists duplicates, so this exact count, with the cells all distinct, means one entry
	// per cell.
	EXPECT_EQ(FixedCellsOf(*world.map, huge).size(), 512u * 512u);
	// The first cell past the end on each axis, the wrapped form of -1 on each, and one beyond on
	// both.
	const std::vector<Cell> outside { { 512, 0 }, { 0, 512 }, { 65535, 0 }, { 0, 65535 }, { 600, 600 } };
	for (const Cell cell : outside)
	{
		EXPECT_TRUE(world.map->GetFixedGridCell(cell).empty()) << cell.x << "," << cell.y;
		EXPECT_TRUE(world.map->GetMobileGridCell(cell).empty()) << cell.x << "," << cell.y;
	}
	// Positions go through the same conversion: -1 becomes cell 65535 and 5120 becomes cell 512,
	// both outside, while 5119 is still in cell 511.
	EXPECT_TRUE(world.map->GetFixedGridCell(glm::vec3(-1.0f, 0.0f, 50.0f)).empty());
	EXPECT_TRUE(world.map->GetFixedGridCell(glm::vec3(50.0f, 0.0f, 5120.0f)).empty());
	EXPECT_EQ(world.map->GetFixedGridCell(glm::vec3(5119.0f, 0.0f, 0.0f)).size(), 1u);
}

TEST(MapProduction, MobileObjectsOccupyTheOneCellOfTheirPosition)
{
	PathfindingWorld world;
	auto& registry = *world.registry;
	const Entity mobile = registry.Create();
	// x 5119.9 falls in the last column, 511, and z 10 is exactly the start of row 1.
	registry.Emplace<Transform>(mobile, glm::vec3(5119.9f, 3.0f, 10.0f));
	registry.Emplace<Mobile>(mobile);
	const Entity withoutTransform = registry.Create();
	registry.Emplace<Mobile>(withoutTransform);
	const Entity outside = registry.Create();
	registry.Emplace<Transform>(outside, glm::vec3(-3.0f, 0.0f, 50.0f));
	registry.Emplace<Mobile>(outside);
	// Being both an obstacle and Mobile puts the entity in both grids. Its reach of 1.5 holds only
	// the centre it stands on.
	const Entity both = world.Obstacle(105.0f, 105.0f, 0.5f);
	registry.Emplace<Mobile>(both);

	world.map->Rebuild();
	const auto cell = world.map->GetMobileGridCell(Cell(511, 1));
	EXPECT_EQ(std::vector<Entity>(cell.begin(), cell.end()), std::vector<Entity> { mobile });
	const auto byPosition = world.map->GetMobileGridCell(glm::vec3(105.0f, 0.0f, 105.0f));
	EXPECT_EQ(std::vector<Entity>(byPosition.begin(), byPosition.end()), std::vector<Entity> { both });
	EXPECT_EQ(FixedCellsOf(*world.map, both), std::vector<Cell> { Cell(10, 10) });
	// This is the cell that the position (-3, 50) of the outside entity converts to.
	EXPECT_TRUE(world.map->GetMobileGridCell(Cell(65535, 5)).empty());
	// The full scan shows that neither entity was put in some other cell, for example by a wrapped
	// index.
	for (uint16_t x = 0; x < 512; ++x)
	{
		for (uint16_t z = 0; z < 512; ++z)
		{
			for (const Entity e : world.map->GetMobileGridCell(Cell(x, z)))
			{
				EXPECT_NE(e, withoutTransform);
				EXPECT_NE(e, outside);
			}
		}
	}
}

TEST(MapProduction, RebuildsFollowTheRegistryAndRepeatExactly)
{
	PathfindingWorld world;
	auto& registry = *world.registry;
	// All three entities meet in cell (10, 10). The second obstacle is 2.83 from that centre,
	// within its reach of 4, so the cell holds two fixed ids whose order can be compared.
	const Entity a = world.Obstacle(105.0f, 105.0f, 3.0f);
	const Entity b = world.Obstacle(107.0f, 103.0f, 3.0f);
	const Entity mobile = registry.Create();
	registry.Emplace<Transform>(mobile, glm::vec3(104.0f, 0.0f, 101.0f));
	registry.Emplace<Mobile>(mobile);

	const auto snapshot = [&]
	{
		// Ids are copied out in cell order, so a snapshot stays as it was when the map is rebuilt,
		// and comparing two also checks the order of ids within a cell.
		std::vector<std::vector<Entity>> cells;
		for (uint16_t x = 0; x < 512; ++x)
		{
			for (uint16_t z = 0; z < 512; ++z)
			{
				const auto fixed = world.map->GetFixedGridCell(Cell(x, z));
				const auto mobiles = world.map->GetMobileGridCell(Cell(x, z));
				cells.emplace_back(fixed.begin(), fixed.end());
				cells.emplace_back(mobiles.begin(), mobiles.end());
			}
		}
		return cells;
	};

	world.map->Rebuild();
	const auto first = snapshot();
	const auto shared = world.map->GetFixedGridCell(Cell(10, 10));
	ASSERT_EQ(shared.size(), 2u);
	world.map->Rebuild();
	EXPECT_EQ(snapshot(), first);
	// A build on top of one that was not cleared still holds each id once.
	world.map->Build();
	EXPECT_EQ(snapshot(), first);

	registry.Destroy(a);
	registry.Destroy(mobile);
	world.map->Rebuild();
	EXPECT_TRUE(FixedCellsOf(*world.map, a).empty());
	// The remaining obstacle shows that the rebuild dropped only what was destroyed.
	EXPECT_EQ(FixedCellsOf(*world.map, b), std::vector<Cell> { Cell(10, 10) });
	EXPECT_TRUE(world.map->GetMobileGridCell(Cell(10, 10)).empty());

	// The second obstacle is still in the registry, so the empty cell is the result of Clear
	// alone.
	world.map->Clear();
	EXPECT_TRUE(world.map->GetFixedGridCell(Cell(10, 10)).empty());
}

} // namespace
} // namespace velmorand::ecs
