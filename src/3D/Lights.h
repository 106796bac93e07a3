#pragma once
// A light set: the glow lights of one temple room, made from a GLW file.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace velmorand
{

struct Light
{
	glm::vec4 colour1 {};
	glm::vec4 colour2 {};
	float size1 = 0.0f;
	float size2 = 0.0f;
	glm::vec3 position {};
};

using Lights = std::vector<Light>;

} // namespace velmorand
