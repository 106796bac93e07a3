#pragma once
// A camera-facing textured quad: one cell of a texture atlas, tinted.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace velmorand::ecs::components
{

struct Sprite
{
	uint16_t texture = 0; // GPU texture handle
	glm::vec2 uvOffset { 0.0f };
	glm::vec2 uvSize { 0.0f };
	glm::vec4 tint { 0.0f };
};

} // namespace velmorand::ecs::components
