#pragma once
// A light set: the glow lights of one temple room, made from a GLW file.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>
#include <velmorand/LoadAccount.h>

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

// With what it costs in the load account.
struct Lights : std::vector<Light>
{
	using std::vector<Light>::vector;
	load::BuiltCost cost;
};

} // namespace velmorand
