#pragma once
// The level's towns: the town nearest a position, an abode of a town with room, and
// a homeless villager joining a town.

#include "velmorand/registry/Entity.h"

#include <glm/vec3.hpp>

namespace velmorand::ecs::systems
{

class TownSystemInterface
{
public:
	virtual ~TownSystemInterface() = default;
	[[nodiscard]] virtual registry::Entity FindAbodeWithSpace(registry::Entity town) const = 0;
	[[nodiscard]] virtual registry::Entity FindClosestTown(const glm::vec3& position) const = 0;
	virtual void AddHomelessVillagerToTown(registry::Entity town, registry::Entity villager) = 0;
};

} // namespace velmorand::ecs::systems
