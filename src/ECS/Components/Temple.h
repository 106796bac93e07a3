#pragma once

#include <cstdint>

namespace velmorand::ecs::components
{

struct Temple
{
	uint8_t owner = 0; // player number
};

} // namespace velmorand::ecs::components
