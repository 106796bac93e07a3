#include "ECS/MapProduction.h"

#include "ECS/Components/Fixed.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <algorithm>
#include <array>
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

MapProduction::Grid::Grid() : first(k_CellCount), count(k_CellCount), occupied(k_CellCount / 64) {}

void MapProduction::Grid::Index(bool dropDuplicates)
{
	ClearCells();
	// Two stable counting passes of 9 bits each over the 18-bit cell index: the
	// cost follows the number of entries, not of cells.
	constexpr uint32_t k_Bits = 9;
	constexpr uint32_t k_Buckets = 1u << k_Bits;
	sorted.resize(entries.size());
	std::vector<Entry>* from = &entries;
	std::vector<Entry>* to = &sorted;
	for (uint32_t shift = 0; shift < 2 * k_Bits; shift += k_Bits)
	{
		std::array<uint32_t, k_Buckets + 1> offsets {};
		for (const Entry& e : *from)
		{
			++offsets[((e.cell >> shift) & (k_Buckets - 1)) + 1];
		}
		for (uint32_t b = 1; b <= k_Buckets; ++b)
		{
			offsets[b] += offsets[b - 1];
		}
		for (const Entry& e : *from)
		{
			(*to)[offsets[(e.cell >> shift) & (k_Buckets - 1)]++] = e;
		}
		std::swap(from, to);
	}
	// After an even number of passes the order is back in `entries`.

	ids.clear();
	for (std::size_t i = 0; i < entries.size();)
	{
		const uint32_t cell = entries[i].cell;
		const auto start = static_cast<uint32_t>(ids.size());
		for (; i < entries.size() && entries[i].cell == cell; ++i)
		{
			const registry::Entity entity = entries[i].entity;
			if (dropDuplicates && std::find(ids.begin() + start, ids.end(), entity) != ids.end())
			{
				continue;
			}
			ids.push_back(entity);
		}
		first[cell] = start;
		count[cell] = static_cast<uint32_t>(ids.size()) - start;
		occupied[cell / 64] |= uint64_t { 1 } << (cell % 64);
		filled.push_back(cell);
	}
}

void MapProduction::Grid::ClearCells()
{
	for (const uint32_t cell : filled)
	{
		count[cell] = 0;
		occupied[cell / 64] = 0; // every bit set in the word belongs to a filled cell
	}
	filled.clear();
}

void MapProduction::Grid::Clear()
{
	ClearCells();
	entries.clear(); // the buffers keep their capacity for the next turn
	ids.clear();
}

MapCell MapProduction::Grid::At(MapCoordinates::Cell cell) const
{
	if (!InGrid(cell))
	{
		return {};
	}
	const uint32_t index = IndexOf(cell);
	if ((occupied[index / 64] & (uint64_t { 1 } << (index % 64))) == 0)
	{
		return {};
	}
	return MapCell(ids).subspan(first[index], count[index]);
}

MapProduction::MapProduction() = default;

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
	const bool fixedBuilt = !_fixed.entries.empty();
	const bool mobileBuilt = !_mobile.entries.empty();
	BuildFixed(registry);
	BuildMobile(registry);
	_fixed.Index(fixedBuilt);
	_mobile.Index(mobileBuilt);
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
