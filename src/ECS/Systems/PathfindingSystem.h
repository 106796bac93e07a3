#pragma once
// Wall-hugging movement: every game turn each walker steps towards its goal, looks
// ahead for the obstacle in its way, orbits the obstacle's circle until the goal is
// ahead again, leaves it and walks on; within one step it steps onto the goal. All
// state lives in the walkers' components; the obstacles come from the spatial map.

#include "ECS/Systems/PathfindingSystemInterface.h"

namespace velmorand::ecs::systems
{

class PathfindingSystem final : public PathfindingSystemInterface
{
public:
	// One turn. Throws a runtime error for the states the movement cannot handle: an
	// orbit or exit without an obstacle, and a goal inside the orbited circle.
	void Update() override;
};

} // namespace velmorand::ecs::systems
