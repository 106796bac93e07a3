#pragma once

#include <cstdint>

namespace velmorand::ecs::components
{

struct Hand
{
	uint8_t side = 0;  // 0 for the first hand, 1 for the second
	bool flag = false; // a second flag, false at creation and read by nothing
};

} // namespace velmorand::ecs::components
