#pragma once
// A creature: its owner, species and mind.

#include "ECS/Components/CreatureType.h"

#include <cstdint>

namespace velmorand::ecs::components
{

struct Creature
{
	uint8_t owner = 0; // player number; 8 when the script's player was not recognised
	CreatureType type {};
	uint32_t mindId = 0; // resource id of its creature mind
};

} // namespace velmorand::ecs::components
