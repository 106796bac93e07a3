#pragma once
// Player entities: only a Player component with the player's number.

#include <cstdint>
#include <velmorand/registry/Entity.h>

namespace velmorand::ecs::archetypes
{

class PlayerArchetype
{
public:
	// Not entered into the player system; callers do that.
	static registry::Entity Create(uint8_t number);
};

} // namespace velmorand::ecs::archetypes
