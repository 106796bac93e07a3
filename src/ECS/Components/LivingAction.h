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
	// The "not implemented" warnings already written while the Top layer holds
	// loggedState, one bit each: a villager reports what it meets once per state it
	// enters, so the log grows with what changes rather than with every turn it stays.
	VillagerStates loggedState = VillagerStates::INVALID_STATE;
	uint8_t loggedWarnings = 0;
};

} // namespace velmorand::ecs::components
