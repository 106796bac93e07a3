#pragma once
// The spatial map: two grids of 512 x 512 cells of 10 world units over the ground
// plane, one of the immovable objects (Fixed circles) and one of the movable ones
// (Mobile), rebuilt from the registry once per game turn.

#include "ECS/MapCoordinates.h"
#include "velmorand/registry/Entity.h"

#include <glm/vec3.hpp>
#include <span>

namespace velmorand::ecs
{

// The ids in one cell, each once, in the order they were entered. Valid until the
// next Rebuild, Clear or Build.
using MapCell = std::span<const registry::Entity>;

class MapInterface
{
public:
	// A position or coordinates outside the 512 x 512 grid give an empty cell.
	[[nodiscard]] virtual MapCell GetFixedGridCell(const glm::vec3& position) const = 0;
	[[nodiscard]] virtual MapCell GetFixedGridCell(const MapCoordinates::Cell& cell) const = 0;
	[[nodiscard]] virtual MapCell GetMobileGridCell(const glm::vec3& position) const = 0;
	[[nodiscard]] virtual MapCell GetMobileGridCell(const MapCoordinates::Cell& cell) const = 0;
	// Clear, then Build.
	virtual void Rebuild() = 0;
	virtual void Clear() = 0;
	// Enters the registry's Fixed and Mobile objects into their grids.
	virtual void Build() = 0;

	virtual ~MapInterface() = default;
};

} // namespace velmorand::ecs
