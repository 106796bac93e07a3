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
	struct Grid
	{
		std::vector<std::vector<registry::Entity>> cells; // index z * 512 + x
		std::vector<uint32_t> filled;                     // cells made non-empty since the last clear
		bool checkDuplicates = false;                     // a build on top of an uncleared one

		void Insert(uint32_t index, registry::Entity entity);
		void Clear();
		[[nodiscard]] MapCell At(MapCoordinates::Cell cell) const;
	};

	void BuildFixed(Registry& registry);
	void BuildMobile(Registry& registry);

	Grid _fixed;
	Grid _mobile;
};

} // namespace velmorand::ecs
