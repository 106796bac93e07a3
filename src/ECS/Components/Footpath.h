#pragma once
// Footpaths (ordered node positions) and the links that join several footpaths at
// a point.

#include "velmorand/registry/Entity.h"

#include <glm/vec3.hpp>
#include <vector>

namespace velmorand::ecs::components
{

struct Footpath
{
	std::vector<glm::vec3> nodes;
};

struct FootpathLink
{
	glm::vec3 position { 0.0f };
	std::vector<registry::Entity> footpaths; // Footpath entities
};

} // namespace velmorand::ecs::components
