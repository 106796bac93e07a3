#pragma once
// Where an entity is: position in world units (y up), orientation (the columns are
// the object's local axes) and scale per local axis. Unset, it is at the origin,
// unrotated and at unit scale.

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace velmorand::ecs::components
{

struct Transform
{
	glm::vec3 position { 0.0f };
	glm::mat3 rotation { 1.0f };
	glm::vec3 scale { 1.0f };
};

} // namespace velmorand::ecs::components
