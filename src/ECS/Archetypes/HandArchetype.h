#pragma once
// Hand entities: the side flag, a transform and the "hand" mesh.

#include <glm/vec3.hpp>
#include <velmorand/registry/Entity.h>

namespace velmorand::ecs::archetypes
{

class HandArchetype
{
public:
	// Angles in radians, applied as an XYZ Euler rotation; side is true for the second hand.
	static registry::Entity Create(const glm::vec3& position, float xAngle, float yAngle, float zAngle, float scale,
	                               bool side);
};

} // namespace velmorand::ecs::archetypes
