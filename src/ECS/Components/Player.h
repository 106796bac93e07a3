#pragma once

#include <cstdint>

namespace velmorand::ecs::components
{

struct Player
{
	uint8_t number = 0; // 0 = the local player
};

} // namespace velmorand::ecs::components
