#include "ECS/MapProduction.h"

#include "ECS/Components/Fixed.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <algorithm>
#include <cmath>

namespace velmorand::ecs
{

namespace
{

using components::Fixed;
using components::Mobile;
using components::Transform;

constexpr int64_t k_LastCell = MapProduction::k_GridSize - 1;

// The cell number of a world coordinate without the 16-bit wrap, clipped to one
// cell beyond the grid on either side, so that a range can be clipped to the grid
// and an obstacle reaching below 0 still enters the cells it covers.
int64_t UnwrappedCell(float v)
{
	int64_t fixed = 0;
	if (!MapCoordinates::ToFixedPoint(v, fixed))
	{
		return v > 0.0f ? k_LastCell + 1 : -1;
	}
	return std::clamp<int64_t>(fixed >> 16, -1, k_LastCell + 1);
}

uint32_t IndexOf(MapCoordinates::Cell cell)
{
	return uint32_t { cell.y } * MapProduction::k_GridSize + cell.x;
}

bool InGrid(MapCoordinates::Cell cell)
{
	return cell.x < MapProduction::k_GridSize && cell.y < MapProduction::k_GridSize;
}

} // namespace

void MapProduction::Grid::Insert(uint32_t index, registry::Entity entity)
{
	auto& cell = cells[index];
	if (cell.empty())
	{
		filled.push_back(index);
	}
	else if (checkDuplicates && std::find(cell.begin(), cell.end(), entity) != cell.end())
	{
		return;
	}
	cell.push_back(entity);
}

void MapProduction::Grid::Clear()
{
	for (const uint32_t index : filled)
	{
		cells[index].clear(); // keeps the capacity for the next turn
	}
	filled.clear();
}

MapCell MapProduction::Grid::At(MapCoordinates::Cell cell) const
{
	if (!InGrid(cell))
	{
		return {};
	}
	return cells[IndexOf(cell)];
}

MapProduction::MapProduction()
{
	_fixed.cells.resize(k_CellCount);
	_mobile.cells.resize(k_CellCount);
}

MapCell MapProduction::GetFixedGridCell(const glm::vec3& position) const
{
	return _fixed.At(MapCoordinates::WorldToCell(position));
}

MapCell MapProduction::GetFixedGridCell(const MapCoordinates::Cell& cell) const
{
	return _fixed.At(cell);
}

MapCell MapProduction::GetMobileGridCell(const glm::vec3& position) const
{
	return _mobile.At(MapCoordinates::WorldToCell(position));
}

MapCell MapProduction::GetMobileGridCell(const MapCoordinates::Cell& cell) const
{
	return _mobile.At(cell);
}

void MapProduction::Rebuild()
{
	Clear();
	Build();
}

void MapProduction::Clear()
{
	_fixed.Clear();
	_mobile.Clear();
}

void MapProduction::Build()
{
	Build(Locator::ecsRegistry.value());
}

void MapProduction::Build(Registry& registry)
{
	// Only a build on top of an earlier one, without a clear between, can meet an id
	// that a cell already holds.
	_fixed.checkDuplicates = !_fixed.filled.empty();
	_mobile.checkDuplicates = !_mobile.filled.empty();
	BuildFixed(registry);
	BuildMobile(registry);
}

void MapProduction::BuildFixed(Registry& registry)
{
	registry.View<Fixed, Transform>().Each(
	    [this](registry::Entity entity, const Fixed& fixed, const Transform& transform)
	    {
		    const glm::vec3& scale = transform.scale;
		    const float largest = std::max({ scale.x, scale.y, scale.z });
		    // The stored radius already holds the object's scale; the map grows it once more.
		    const float reach = largest * fixed.radius + 1.0f;
		    if (!std::isfinite(fixed.x) || !std::isfinite(fixed.z) || !std::isfinite(reach))
		    {
			    return;
		    }
		    const int64_t lowX = std::max<int64_t>(UnwrappedCell(fixed.x - reach), 0);
		    const int64_t lowZ = std::max<int64_t>(UnwrappedCell(fixed.z - reach), 0);
		    const int64_t highX = std::min(UnwrappedCell(fixed.x + reach), k_LastCell);
		    const int64_t highZ = std::min(UnwrappedCell(fixed.z + reach), k_LastCell);
		    const float reach2 = reach * reach;
		    for (int64_t cx = lowX; cx <= highX; ++cx)
		    {
			    const float dx = fixed.x - MapCoordinates::CellToWorld(static_cast<uint16_t>(cx));
			    for (int64_t cz = lowZ; cz <= highZ; ++cz)
			    {
				    const float dz = fixed.z - MapCoordinates::CellToWorld(static_cast<uint16_t>(cz));
				    if (reach2 > dx * dx + dz * dz)
				    {
					    _fixed.Insert(static_cast<uint32_t>(cz * k_GridSize + cx), entity);
				    }
			    }
		    }
	    });
}

void MapProduction::BuildMobile(Registry& registry)
{
	registry.View<Mobile, Transform>().Each(
	    [this](registry::Entity entity, const Mobile&, const Transform& transform)
	    {
		    const auto cell = MapCoordinates::WorldToCell(transform.position);
		    if (InGrid(cell))
		    {
			    _mobile.Insert(IndexOf(cell), entity);
		    }
	    });
}

} // namespace velmorand::ecs
