#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace velmorand::ecs::components
{

struct CameraBookmark
{
	uint8_t number = 0;             // 1 to 8
	float animationTime = 0.0f;     // seconds
	glm::vec3 savedOrigin { 0.0f }; // camera origin stored with the bookmark
};

} // namespace velmorand::ecs::components
