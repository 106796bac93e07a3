#include "Walks.h"

#include "ECS/Components/Fixed.h"
#include "ECS/Components/WallHug.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace velmorand::testing::e2e
{
namespace components = ecs::components;

glm::vec2 OpenGoal(const ecs::Registry& registry, glm::vec2 p, float length, float clearance)
{
	for (int i = 0; i < 16; ++i)
	{
		const float angle = static_cast<float>(i) * 0.39269908f;
		const glm::vec2 goal = p + length * glm::vec2(std::cos(angle), std::sin(angle));
		bool clear = true;
		registry.View<components::Fixed>().Each(
		    [&](auto, const components::Fixed& fixed)
		    {
			    const glm::vec2 c(fixed.x, fixed.z);
			    const float t = std::clamp(glm::dot(c - p, goal - p) / (length * length), 0.0f, 1.0f);
			    clear = clear && glm::distance(c, p + t * (goal - p)) > fixed.radius + clearance;
		    });
		if (clear)
		{
			return goal;
		}
	}
	return p;
}

void StartWalk(ecs::Registry& registry, registry::Entity walker, glm::vec2 goal)
{
	auto& hug = registry.Get<components::WallHug>(walker);
	hug.goal = goal;
	hug.step = glm::vec2(0.0f);
	registry.Remove<components::MoveStateLinearTag, components::MoveStateOrbitTag, components::MoveStateExitCircleTag,
	                components::MoveStateStepThroughTag, components::MoveStateFinalStepTag,
	                components::MoveStateArrivedTag>(walker);
	registry.Emplace<components::MoveStateLinearTag>(walker);
}

} // namespace velmorand::testing::e2e
