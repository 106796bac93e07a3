// A seeded crowd: a thousand walkers among a thousand obstacles, some on or beyond
// the grid's edges, for five hundred turns. Whatever they meet, a turn must raise
// nothing, leave each walker exactly one movement state and keep it on the plane.
// With every goal outside every circle the crowd's walk is pinned by a digest of
// each walker's state and position each turn, so a change to how walkers treat
// goals inside circles cannot move any of these.

#include "PathfindingWorld.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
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

// FNV-1a over 32-bit words.
struct Digest
{
	uint32_t value = 0x811c9dc5u;
	void Add(uint32_t word)
	{
		for (int i = 0; i < 4; ++i)
		{
			value = (value ^ ((word >> (8 * i)) & 0xFFu)) * 16777619u;
		}
	}
};

struct CrowdRun
{
	std::size_t walkers = 0;
	std::size_t onGoal = 0;
	std::size_t orbitTurns = 0;
	std::size_t exitTurns = 0;
	std::size_t stepThroughTurns = 0;
	uint32_t digest = 0;
};

// The crowd's walk, with every goal outside every circle or, for goalsInside,
// every goal inside (or at the centre of) the circle nearest a random point.
void RunCrowd(bool goalsInside, CrowdRun& run)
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
	std::uniform_real_distribution<float> depth(0.0f, 0.9f);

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
	const auto insideGoal = [&](glm::vec2 from)
	{
		const glm::vec2 near = from + glm::vec2(offset(random), offset(random));
		const Fixed* nearest = &circles.front();
		for (const auto& c : circles)
		{
			if (glm::length(glm::vec2(c.x, c.z) - near) < glm::length(glm::vec2(nearest->x, nearest->z) - near))
			{
				nearest = &c;
			}
		}
		const glm::vec2 centre { nearest->x, nearest->z };
		const float d = glm::length(near - centre);
		const float fraction = depth(random);
		// Now and then the goal is the centre itself.
		return percent(random) < 10 || d == 0.0f ? centre : centre + (near - centre) / d * nearest->radius * fraction;
	};
	const auto goalFor = [&](glm::vec2 from) { return goalsInside ? insideGoal(from) : freeGoal(from); };
	std::vector<Entity> walkers;
	for (int i = 0; i < 1000; ++i)
	{
		const glm::vec2 start { coordinate(), coordinate() };
		walkers.push_back(world.Walker(start, goalFor(start), speed(random)));
	}

	std::uniform_int_distribution<std::size_t> anyWalker(0, walkers.size() - 1);
	Digest digest;
	for (int turn = 1; turn <= 500; ++turn)
	{
		// Now and then some walkers are sent somewhere else, as the move-to-point action does.
		if (turn % 50 == 0)
		{
			for (int i = 0; i < 20; ++i)
			{
				const Entity walker = walkers[anyWalker(random)];
				registry.Get<WallHug>(walker).goal = goalFor(world.Ground(walker));
				registry.Remove<MoveStateLinearTag, MoveStateOrbitTag, MoveStateExitCircleTag, MoveStateStepThroughTag,
				                MoveStateFinalStepTag, MoveStateArrivedTag>(walker);
				registry.Emplace<MoveStateLinearTag>(walker);
			}
		}
		ASSERT_NO_THROW(world.Turn()) << "turn " << turn;
		for (const Entity walker : walkers)
		{
			ASSERT_EQ(TagCount(registry, walker), 1u) << "turn " << turn;
			run.orbitTurns += registry.AllOf<MoveStateOrbitTag>(walker);
			run.exitTurns += registry.AllOf<MoveStateExitCircleTag>(walker);
			run.stepThroughTurns += registry.AllOf<MoveStateStepThroughTag>(walker);
			const auto& position = registry.Get<Transform>(walker).position;
			digest.Add(static_cast<uint32_t>(*ecs::systems::GetMoveState(registry, walker)));
			digest.Add(std::bit_cast<uint32_t>(position.x));
			digest.Add(std::bit_cast<uint32_t>(position.z));
			ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
			    << "turn " << turn;
		}
	}
	run.walkers = walkers.size();
	for (const Entity walker : walkers)
	{
		run.onGoal += world.Ground(walker) == registry.Get<WallHug>(walker).goal;
	}
	run.digest = digest.value;
}

TEST(PathfindingProperty, ACrowdOfWalkersKeepsOneStateAndFinitePositions)
{
	CrowdRun run;
	ASSERT_NO_FATAL_FAILURE(RunCrowd(false, run));
	// The crowd did meet its obstacles: walkers orbited and left circles, most arrived.
	EXPECT_GT(run.onGoal, run.walkers / 2);
	EXPECT_GT(run.orbitTurns, 0u);
	EXPECT_GT(run.exitTurns, 0u);
	EXPECT_EQ(run.digest, 0x51026018u) << std::hex << run.digest;
}

// No orbit reaches a goal inside a circle: those walkers step through to it.
TEST(PathfindingProperty, ACrowdWithGoalsInsideCirclesArrives)
{
	CrowdRun run;
	ASSERT_NO_FATAL_FAILURE(RunCrowd(true, run));
	EXPECT_GT(run.onGoal, run.walkers / 2);
	EXPECT_GT(run.orbitTurns, 0u);
	EXPECT_GT(run.stepThroughTurns, 0u);
}

} // namespace
} // namespace velmorand::ecs::systems
