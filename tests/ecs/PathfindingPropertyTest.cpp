// A seeded crowd: a thousand walkers among a thousand obstacles, some on or beyond
// the grid's edges, for five hundred turns. Whatever they meet, a turn must raise
// nothing, leave each walker exactly one movement state and keep it on the plane.

#include "PathfindingWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace velmorand::ecs::systems
{
namespace
{

using namespace components;
using registry::Entity;
using testing::PathfindingWorld;

std::size_t TagCount(const Registry& registry, Entity e)
{
	return registry.AllOf<MoveStateLinearTag>(e) + registry.AllOf<MoveStateOrbitTag>(e) +
	       registry.AllOf<MoveStateExitCircleTag>(e) + registry.AllOf<MoveStateStepThroughTag>(e) +
	       registry.AllOf<MoveStateFinalStepTag>(e) + registry.AllOf<MoveStateArrivedTag>(e);
}

TEST(PathfindingProperty, ACrowdOfWalkersKeepsOneStateAndFinitePositions)
{
	PathfindingWorld world;
	auto& registry = *world.registry;
	std::mt19937 random(20261215);
	// Half of everything crowds the corner at the origin, across the grid's edges.
	std::uniform_real_distribution<float> anywhere(-60.0f, 5180.0f);
	std::uniform_real_distribution<float> corner(-60.0f, 800.0f);
	std::uniform_real_distribution<float> offset(-400.0f, 400.0f);
	std::bernoulli_distribution crowded(0.5);
	const auto coordinate = [&]() { return crowded(random) ? corner(random) : anywhere(random); };
	std::uniform_real_distribution<float> radius(1.0f, 20.0f);
	std::uniform_real_distribution<float> scale(0.5f, 2.0f);
	std::uniform_real_distribution<float> speed(0.3f, 3.0f);
	std::uniform_int_distribution<int> percent(0, 99);

	std::vector<Fixed> circles;
	for (int i = 0; i < 1000; ++i)
	{
		const Entity obstacle = world.Obstacle(coordinate(), coordinate(), radius(random),
		                                       glm::vec3(scale(random), scale(random), scale(random)));
		if (percent(random) < 5)
		{
			registry.Emplace<Field>(obstacle); // never an obstacle, so it may hold goals
		}
		else
		{
			circles.push_back(registry.Get<Fixed>(obstacle));
		}
	}
	const auto freeGoal = [&](glm::vec2 from)
	{
		for (;;)
		{
			const glm::vec2 goal = from + glm::vec2(offset(random), offset(random));
			bool free = true;
			for (const auto& c : circles)
			{
				const float dx = c.x - goal.x;
				const float dz = c.z - goal.y;
				free = free && dx * dx + dz * dz > (c.radius + 0.01f) * (c.radius + 0.01f);
			}
			if (free)
			{
				return goal;
			}
		}
	};
	std::vector<Entity> walkers;
	for (int i = 0; i < 1000; ++i)
	{
		const glm::vec2 start { coordinate(), coordinate() };
		walkers.push_back(world.Walker(start, freeGoal(start), speed(random)));
	}

	std::uniform_int_distribution<std::size_t> anyWalker(0, walkers.size() - 1);
	std::size_t orbitTurns = 0;
	std::size_t exitTurns = 0;
	for (int turn = 1; turn <= 500; ++turn)
	{
		// Now and then some walkers are sent somewhere else, as the move-to-point action does.
		if (turn % 50 == 0)
		{
			for (int i = 0; i < 20; ++i)
			{
				const Entity walker = walkers[anyWalker(random)];
				registry.Get<WallHug>(walker).goal = freeGoal(world.Ground(walker));
				registry.Remove<MoveStateLinearTag, MoveStateOrbitTag, MoveStateExitCircleTag, MoveStateStepThroughTag,
				                MoveStateFinalStepTag, MoveStateArrivedTag>(walker);
				registry.Emplace<MoveStateLinearTag>(walker);
			}
		}
		ASSERT_NO_THROW(world.Turn()) << "turn " << turn;
		for (const Entity walker : walkers)
		{
			ASSERT_EQ(TagCount(registry, walker), 1u) << "turn " << turn;
			orbitTurns += registry.AllOf<MoveStateOrbitTag>(walker);
			exitTurns += registry.AllOf<MoveStateExitCircleTag>(walker);
			const auto& position = registry.Get<Transform>(walker).position;
			ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
			    << "turn " << turn;
		}
	}

	// The crowd did meet its obstacles: walkers orbited and left circles, most arrived.
	std::size_t onGoal = 0;
	for (const Entity walker : walkers)
	{
		onGoal += world.Ground(walker) == registry.Get<WallHug>(walker).goal;
	}
	EXPECT_GT(onGoal, walkers.size() / 2);
	EXPECT_GT(orbitTurns, 0u);
	EXPECT_GT(exitTurns, 0u);
}

} // namespace
} // namespace velmorand::ecs::systems
