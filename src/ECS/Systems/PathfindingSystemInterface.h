#pragma once
// Moves the villagers that have a goal, one step per game turn.

namespace velmorand::ecs::systems
{

class PathfindingSystemInterface
{
public:
	virtual ~PathfindingSystemInterface() = default;
	virtual void Update() = 0;
};

} // namespace velmorand::ecs::systems
