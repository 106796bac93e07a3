#pragma once
// The players of the level, by player number.

namespace velmorand::ecs::systems
{

class PlayerSystemInterface
{
public:
	virtual ~PlayerSystemInterface() = default;
};

} // namespace velmorand::ecs::systems
