#pragma once
// Walks started on villagers as the debug interface's move-to-point action starts
// them, over ground kept clear of obstacles.

#include "ECS/Registry.h"

#include <glm/vec2.hpp>

namespace velmorand::testing::e2e
{

// A clear straight walk of `length` from p: the first of sixteen headings whose
// path keeps `clearance` off every obstacle circle; p itself when none is clear.
glm::vec2 OpenGoal(const ecs::Registry& registry, glm::vec2 p, float length, float clearance);

// The goal set, the movement state dropped and a straight walk begun.
void StartWalk(ecs::Registry& registry, registry::Entity walker, glm::vec2 goal);

} // namespace velmorand::testing::e2e
