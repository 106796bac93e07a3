/*
 * Checks the heading, ray search and orbit functions one call at a time, without running a whole
 * movement turn. Plane vectors hold world x and z, so the y of a glm::vec2 stands for the world's
 * z. The search and orbit tests place circles and a walker, rebuild the map's grid and only then
 * call the function, because the search takes its candidates from that grid. Results come back
 * partly as a return value and partly through the walker's components, so the tests look at both.
 */
#include "ECS/Systems/PathfindingGeometry.h"

#include "PathfindingWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace velmorand::ecs::systems
{
namespace
{

using components::Field;
using components::Transform;
using components::WallHug;
using components::WallHugObjectReference;
using registry::Entity;
using testing::PathfindingWorld;

constexpr float k_HalfPi = 1.5707964f;
constexpr float k_Pi = 3.1415927f;

// Angle 0 points along +x and -pi/2 along -z, with step = speed * (cos, sin). The model is turned
// by -angle - pi/2 about y, so -pi/2 gives the identity and 0 gives the quarter turn written out
// below.
TEST(SetHeading, TurnsAboutYAndStepsAlongTheHeading)
{
	struct Case
	{
		float angle;
		glm::vec2 step;
		glm::mat3 rotation;
	};
	const std::vector<Case> cases {
		{ 0.0f, { 2.0f, 0.0f }, glm::mat3(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0)) },
		{ -k_HalfPi, { 0.0f, -2.0f }, glm::mat3(1.0f) },
	};
	for (const auto& c : cases)
	{
		Transform transform;
		WallHug wallHug { .speed = 2.0f };
		SetHeading(transform, wallHug, c.angle);
		EXPECT_EQ(wallHug.yAngle, c.angle);
		// The cosine of a float pi/2 is not exactly 0, hence the tolerance; the stored angle must
		// come back unchanged.
		EXPECT_NEAR(wallHug.step.x, c.step.x, 1e-6f) << c.angle;
		EXPECT_NEAR(wallHug.step.y, c.step.y, 1e-6f) << c.angle;
		for (int column = 0; column < 3; ++column)
		{
			for (int row = 0; row < 3; ++row)
			{
				EXPECT_NEAR(transform.rotation[column][row], c.rotation[column][row], 1e-6f)
				    << c.angle << " column " << column << " row " << row;
			}
		}
	}
}

// Goal and position differ only in z, by 30 - 20 = 10, so the angle is atan2(10, 0) = pi/2 and the
// whole speed goes into step.y. The height 4 plays no part.
TEST(FaceGoal, AimsAtTheGoal)
{
	Transform transform { .position = { 10.0f, 4.0f, 20.0f } };
	WallHug wallHug { .goal = { 10.0f, 30.0f }, .speed = 0.5f };
	FaceGoal(transform, wallHug);
	EXPECT_FLOAT_EQ(wallHug.yAngle, k_HalfPi);
	EXPECT_NEAR(wallHug.step.x, 0.0f, 1e-6f);
	EXPECT_FLOAT_EQ(wallHug.step.y, 0.5f);
}

struct RayCase
{
	const char* name;
	glm::vec2 p;
	glm::vec2 step;
	bool referenced;
	// Whole steps to the near edge of the circle: from x = 100 to 115 - 6 = 109 at 1 per turn is
	// 9. A count of 300 would not fit this type.
	uint8_t turns;
};

TEST(FindObstacleAhead, ReferencesTheCircleOnTheRayWithinReach)
{
	const std::vector<RayCase> cases {
		{ "ahead, found in the second cell", { 100, 105 }, { 1, 0 }, true, 9 },
		{ "ahead but 300 steps away", { 100, 105 }, { 0.03f, 0 }, false, 0 },
		{ "behind", { 122, 105 }, { 1, 0 }, false, 0 },
		{ "beside the ray", { 100, 112 }, { 1, 0 }, false, 0 },
		{ "zero step", { 110, 105 }, { 0, 0 }, false, 0 },
	};
	for (const auto& c : cases)
	{
		PathfindingWorld world;
		const Entity circle = world.Obstacle(115.0f, 105.0f, 6.0f);
		const Entity old = world.Obstacle(3000.0f, 3000.0f, 6.0f);
		const Entity walker = world.Walker(c.p, { 400.0f, 105.0f });
		// The stale reference tests both outcomes: a hit must overwrite its entity and countdown,
		// a miss must remove the component.
		world.registry->Emplace<WallHugObjectReference>(walker, uint8_t { 42 }, old);
		world.map->Rebuild();
		// Makes sure the circle is in the cell next to (10, 10), so the first case really has to
		// search a second cell.
		ASSERT_EQ(world.map->GetFixedGridCell(MapCoordinates::Cell(11, 10)).size(), 1u);

		EXPECT_EQ(FindObstacleAhead(walker, c.p, c.step), c.referenced) << c.name;
		const auto* ref = world.registry->TryGet<WallHugObjectReference>(walker);
		ASSERT_EQ(ref != nullptr, c.referenced) << c.name;
		if (ref != nullptr)
		{
			EXPECT_EQ(ref->entity, circle) << c.name;
			EXPECT_EQ(ref->turnsToObj, c.turns) << c.name;
		}
	}
}

TEST(FindObstacleAhead, TheFirstNonFieldCandidateEndsTheSearch)
{
	struct Case
	{
		const char* name;
		bool field; // the object in the walker's own cell is a field's
		glm::vec2 centre;
		// The square of -0.5 is positive and the centre lies only 0.2 off the ray, so a comparison
		// with the squared radius alone would report a hit.
		float radius;
		bool referencesTheFarCircle;
	};
	// Each near object lies in cell (10, 10) only.
	const std::vector<Case> cases {
		{ "a field is skipped", true, { 105.0f, 108.5f }, 3.0f, true },
		{ "a missed candidate ends the search", false, { 105.0f, 108.5f }, 3.0f, false },
		{ "a zero radius is no obstacle", false, { 105.0f, 105.2f }, 0.0f, false },
		{ "a negative radius is no obstacle", false, { 105.0f, 105.2f }, -0.5f, false },
	};
	for (const auto& c : cases)
	{
		PathfindingWorld world;
		const Entity far = world.Obstacle(115.0f, 105.0f, 6.0f);
		const Entity near = world.Obstacle(c.centre.x, c.centre.y, c.radius);
		if (c.field)
		{
			world.registry->Emplace<Field>(near);
		}
		const Entity walker = world.Walker({ 100.0f, 105.0f }, { 400.0f, 105.0f });
		world.map->Rebuild();
		// The grid holds fields as well, so the count is 1 in each case. The far circle is not in
		// this cell and is met only if the search goes on.
		ASSERT_EQ(world.map->GetFixedGridCell(MapCoordinates::Cell(10, 10)).size(), 1u) << c.name;

		EXPECT_EQ(FindObstacleAhead(walker, { 100.0f, 105.0f }, { 1.0f, 0.0f }), c.referencesTheFarCircle) << c.name;
		const auto* ref = world.registry->TryGet<WallHugObjectReference>(walker);
		EXPECT_EQ(ref != nullptr && ref->entity == far, c.referencesTheFarCircle) << c.name;
	}
}

TEST(FindObstacleAhead, AnObstacleDestroyedSinceTheRebuildIsNoCandidate)
{
	PathfindingWorld world;
	const Entity circle = world.Obstacle(115.0f, 105.0f, 6.0f);
	const Entity walker = world.Walker({ 100.0f, 105.0f }, { 400.0f, 105.0f });
	world.map->Rebuild();
	// Destroyed after the rebuild, so the grid was filled while the circle existed and the search
	// itself has to reject the dead entity.
	world.registry->Destroy(circle);
	EXPECT_FALSE(FindObstacleAhead(walker, { 100.0f, 105.0f }, { 1.0f, 0.0f }));
	EXPECT_FALSE(world.registry->AllOf<WallHugObjectReference>(walker));
}

// A walker orbiting the circle at (105, 105) with radius 10.
struct Orbiting
{
	// Must stay declared before circle, whose initializer already uses it.
	PathfindingWorld world;
	Entity circle = world.Obstacle(105.0f, 105.0f, 10.0f);
	Entity walker = registry::null;

	Orbiting(glm::vec2 position, glm::vec2 goal)
	{
		walker = world.Walker(position, goal);
		world.registry->Emplace<WallHugObjectReference>(walker, uint8_t { 255 }, circle);
		world.map->Rebuild();
	}
	Transform& transform() { return world.registry->Get<Transform>(walker); }
	WallHug& wallHug() { return world.registry->Get<WallHug>(walker); }
	OrbitUpdate Update(bool clockwise) { return UpdateOrbit(walker, clockwise, transform(), wallHug()); }
};

TEST(UpdateOrbit, AGoalInsideTheCircleSetsNoHeading)
{
	// The goal is about 7.1 from the centre, less than the radius of 10. The preset angle below
	// would reveal a write to the heading.
	Orbiting orbiting({ 114.0f, 105.0f }, { 100.0f, 100.0f });
	orbiting.wallHug().yAngle = 0.25f;
	EXPECT_EQ(orbiting.Update(true), OrbitUpdate::GoalInside);
	EXPECT_EQ(orbiting.wallHug().yAngle, 0.25f);
	EXPECT_EQ(orbiting.wallHug().step, glm::vec2(0.0f));
}

TEST(UpdateOrbit, AtNineTenthsOfTheRadiusHeadsAlongTheTangent)
{
	for (const bool clockwise : { true, false })
	{
		// At 9 from the centre, clockwise gives 3 pi / 2, a step along -z, and counter-clockwise
		// gives pi / 2, a step along +z.
		Orbiting orbiting({ 114.0f, 105.0f }, { 400.0f, 400.0f });
		EXPECT_EQ(orbiting.Update(clockwise), OrbitUpdate::HeadingSet);
		// theta, the direction to the centre, is pi.
		EXPECT_FLOAT_EQ(orbiting.wallHug().yAngle, clockwise ? k_Pi + k_HalfPi : k_Pi - k_HalfPi);
		EXPECT_NEAR(orbiting.wallHug().step.y, clockwise ? -1.0f : 1.0f, 1e-6f);
	}
	// Farther out the heading bends towards the centre by pi/16 per tenth of R.
	Orbiting outside({ 115.0f, 105.0f }, { 400.0f, 400.0f });
	EXPECT_EQ(outside.Update(true), OrbitUpdate::HeadingSet);
	// The walker stands 10 from the centre, 0.1 R beyond the 0.9 R mark, and its heading falls 0.1
	// * 0.19634955, about 0.0196 rad, short of the clockwise tangent.
	EXPECT_FLOAT_EQ(outside.wallHug().yAngle, k_Pi + k_HalfPi - 0.1f * 0.19634955f);
}

TEST(UpdateOrbit, WithNothingAroundItMakesFiveFruitlessAttempts)
{
	// The reference is valid here, but the walker is about 276 units from the centre of its
	// circle.
	Orbiting orbiting({ 300.0f, 300.0f }, { 400.0f, 400.0f });
	orbiting.wallHug().yAngle = 0.25f;
	EXPECT_EQ(orbiting.Update(true), OrbitUpdate::Unchanged);
	EXPECT_EQ(orbiting.wallHug().yAngle, 0.25f);
	EXPECT_EQ(orbiting.wallHug().step, glm::vec2(0.0f));
}

TEST(UpdateOrbit, AReferenceThatIsGoneSetsNoHeading)
{
	Orbiting orbiting({ 114.0f, 105.0f }, { 400.0f, 400.0f });
	orbiting.world.registry->Destroy(orbiting.circle);
	EXPECT_EQ(orbiting.Update(true), OrbitUpdate::Unchanged);
	EXPECT_EQ(orbiting.wallHug().step, glm::vec2(0.0f));
}

TEST(UpdateOrbit, HandsOverToAnOverlappingNeighbourAtTheCrossing)
{
	// Circles of radius 10 at (100, 100) and (115, 100) cross at angles of
	// +-acos(0.75) seen from the first. Orbiting counter-clockwise at speed 1 the
	// walker needs 2/3 * angle * R turns to reach the crossing ahead.
	const float crossing = std::acos(0.75f);
	struct Case
	{
		const char* name;
		float angleBefore; // of the walker before the crossing
		bool handedOver;
		uint8_t turns;
	};
	// With R = 10 the three angles give n = 0.2, 2 and 6. Only the last is stored as a countdown;
	// the first two both leave 0 and differ in the entity referenced.
	const std::vector<Case> cases {
		{ "n < 1 orbits the neighbour", 0.03f, true, 0 },
		{ "1 <= n < 4 stays, due now", 0.3f, false, 0 },
		{ "n >= 4 counts down", 0.9f, false, 6 },
	};
	for (const auto& c : cases)
	{
		PathfindingWorld world;
		const Entity first = world.Obstacle(100.0f, 100.0f, 10.0f);
		const Entity second = world.Obstacle(115.0f, 100.0f, 10.0f);
		const float phi = crossing - c.angleBefore;
		// Placed at 0.9 R so that the heading is the plain tangent, phi + pi/2, with no bend
		// towards the centre.
		const glm::vec2 position { 100.0f + 9.0f * std::cos(phi), 100.0f + 9.0f * std::sin(phi) };
		const Entity walker = world.Walker(position, { 400.0f, 400.0f });
		world.registry->Emplace<WallHugObjectReference>(walker, uint8_t { 255 }, first);
		world.map->Rebuild();

		auto& transform = world.registry->Get<Transform>(walker);
		auto& wallHug = world.registry->Get<WallHug>(walker);
		EXPECT_EQ(UpdateOrbit(walker, false, transform, wallHug), OrbitUpdate::HeadingSet) << c.name;
		const auto& ref = world.registry->Get<WallHugObjectReference>(walker);
		EXPECT_EQ(ref.entity, c.handedOver ? second : first) << c.name;
		EXPECT_EQ(ref.turnsToObj, c.turns) << c.name;
		// The heading is the tangent of the circle the attempt began with.
		EXPECT_NEAR(std::remainder(wallHug.yAngle - (phi + k_HalfPi), 2.0f * k_Pi), 0.0f, 1e-5f) << c.name;
	}
}

} // namespace
} // namespace velmorand::ecs::systems
