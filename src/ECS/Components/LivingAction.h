#pragma once
// The state layers of a villager's behaviour state machine.

#include "ECS/Components/VillagerStates.h"

#include <array>
#include <cstdint>

namespace velmorand::ecs::components
{

struct LivingAction
{
	enum Layer : uint8_t
	{
		Top = 0,
		Final = 1,
		Previous = 2,
	};

	std::array<VillagerStates, 3> states {}; // indexed by Layer
	uint16_t turnsUntilNextStateChange = 0;
	uint16_t turnsSinceStateChange = 0; // since the Top layer last changed
};

} // namespace velmorand::ecs::components
