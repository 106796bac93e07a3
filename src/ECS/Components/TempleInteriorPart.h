#pragma once
// Marks the temple interior's entities with their room.

#include "ECS/Components/TempleRoom.h"

namespace velmorand::ecs::components
{

struct TempleInteriorPart
{
	TempleRoom room {};
};

} // namespace velmorand::ecs::components
