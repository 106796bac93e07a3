#pragma once
// The spatial map over the world's registry. The grids are allocated once with the
// level; a clear empties only the cells that were filled, so a rebuild costs in
// proportion to the objects rather than to the half a million cells.

#include "ECS/MapInterface.h"

#include <cstdint>
#include <vector>

namespace velmorand::ecs
{

class Registry;

class MapProduction final : public MapInterface
{
public:
	static constexpr uint16_t k_GridSize = 512;
	static constexpr uint32_t k_CellCount = uint32_t { k_GridSize } * k_GridSize;

	MapProduction();

	[[nodiscard]] MapCell GetFixedGridCell(const glm::vec3& position) const override;
	[[nodiscard]] MapCell GetFixedGridCell(const MapCoordinates::Cell& cell) const override;
	[[nodiscard]] MapCell GetMobileGridCell(const glm::vec3& position) const override;
	[[nodiscard]] MapCell GetMobileGridCell(const MapCoordinates::Cell& cell) const override;
	void Rebuild() override;
	void Clear() override;
	// From the registry in the locator.
	void Build() override;
	void Build(Registry& registry);

private:
	// A grid holds its entries flat, sorted by cell (stable, so each cell keeps the
	// order of entry), with a first entry and a count per cell. One bit per
	// non-empty cell answers most look-ups, which find an empty cell, from 32 KiB
	// that stay in cache.
	struct Grid
	{
		struct Entry
		{
			uint32_t cell;
			registry::Entity entity;
		};

		std::vector<Entry> entries;        // as entered since the last clear
		std::vector<Entry> sorted;         // scratch of the sort
		std::vector<registry::Entity> ids; // by cell
		std::vector<uint32_t> first;       // per cell, into ids
		std::vector<uint32_t> count;       // per cell
		std::vector<uint64_t> occupied;
		std::vector<uint32_t> filled; // the non-empty cells

		Grid();
		void Insert(uint32_t index, registry::Entity entity) { entries.push_back({ index, entity }); }
		// Sorts what was entered into cells; a build on top of an uncleared one
		// drops the ids a cell already holds.
		void Index(bool dropDuplicates);
		void Clear();
		[[nodiscard]] MapCell At(MapCoordinates::Cell cell) const;

	private:
		void ClearCells();
	};

	void BuildFixed(Registry& registry);
	void BuildMobile(Registry& registry);

	Grid _fixed;
	Grid _mobile;
};

} // namespace velmorand::ecs
