#pragma once
// The factory of creatures. A creature turns about +y by its angle, the other way
// from the objects.

#include "ECS/Components/CreatureType.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/vec3.hpp>

namespace velmorand::ecs::archetypes
{

struct CreatureArchetype
{
	static registry::Entity Create(const glm::vec3& position, uint8_t owner, CreatureType type, uint32_t mindId,
	                               float angle, float scale);
};

} // namespace velmorand::ecs::archetypes
