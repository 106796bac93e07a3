#pragma once
// The level's towns.

namespace velmorand::ecs::systems
{

class TownSystemInterface
{
public:
	virtual ~TownSystemInterface() = default;
};

} // namespace velmorand::ecs::systems
