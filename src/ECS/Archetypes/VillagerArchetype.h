#pragma once
// The factory of villagers. A villager belongs to the town nearest the town-search
// position and lives in an abode of that town with room, when there is one; it is
// not entered in the town's or the abode's lists.

#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/vec3.hpp>

namespace velmorand::ecs::archetypes
{

struct VillagerArchetype
{
	static registry::Entity Create(const glm::vec3& townSearchPosition, const glm::vec3& position, uint32_t info,
	                               int32_t age);
};

} // namespace velmorand::ecs::archetypes
