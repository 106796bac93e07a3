/*
 * Runs whole movement turns through PathfindingWorld and checks what a walker's state, position,
 * heading and reference have become after each one. Short scenarios put a walker straight into a
 * chosen state with Tagged and Refer, while the longer walks start from world.Walker and go on
 * until the goal is reached. The expected numbers depend on the order of work inside a turn, for
 * instance whether a state changes before or after the step, so a reordering shows up as a shift
 * of one step. The last tests cover the numbering and names of the states and the services a level
 * installs.
 */
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "PathfindingWorld.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmorand::ecs::systems
{
namespace
{

using namespace components;
using registry::Entity;
using testing::PathfindingWorld;
using testing::RecordingIsland;

constexpr float k_HalfPi = 1.5707964f;

// Creates a walker already in the state given by tag, with no aiming at the goal: step and yAngle
// are taken as passed. A test that relies on straight movement must therefore supply a step
// itself. The height starts at 0 and is expected to match the terrain after a turn.
template <typename Tag>
Entity Tagged(PathfindingWorld& world, glm::vec2 position, glm::vec2 goal, float speed, Tag tag,
              glm::vec2 step = glm::vec2(0.0f), float yAngle = 0.0f)
{
	auto& registry = *world.registry;
	const Entity entity = registry.Create();
	registry.Emplace<Transform>(entity, glm::vec3(position.x, 0.0f, position.y));
	registry.Emplace<WallHug>(entity, goal, step, yAngle, speed);
	registry.Emplace<Tag>(entity, tag);
	return entity;
}

// A count of 255 means that no countdown is running. The walker must not have a reference yet,
// since this emplaces a new one.
void Refer(PathfindingWorld& world, Entity walker, Entity obstacle, uint8_t turns)
{
	world.registry->Emplace<WallHugObjectReference>(walker, turns, obstacle);
}

// What must hold after one turn. The two optional values are checked only when set, so a row can
// leave out a heading or countdown that is not its subject.
struct Expected
{
	std::string state;
	glm::vec2 position;
	std::optional<float> yAngle {};
	std::optional<uint8_t> turnsToObj {};
};

struct Scenario
{
	const char* name;
	std::function<Entity(PathfindingWorld&)> setup;
	// One entry per turn to run, so the length of this list also decides how long the scenario
	// lasts.
	std::vector<Expected> turns;
};

TEST(PathfindingSystem, TurnByTurn)
{
	const std::vector<Scenario> scenarios {
		{ "exactly one step from the goal is not within it",
		  [](PathfindingWorld& w) {
		      // The distance equals the speed, 1, and the comparison is strict, so the walker
		      // stays arrived.
		      return Tagged(w, { 100, 100 }, { 101, 100 }, 1, MoveStateArrivedTag { {}, { 100, 100 } });
		  },
		  { { "ARRIVED", { 100, 100 } }, { "ARRIVED", { 100, 100 } } } },
		{ "slightly closer it steps onto the goal and stays",
		  [](PathfindingWorld& w) {
		      // At 0.999 from the goal the first turn only changes the state; the second lands on
		      // the goal itself, and the third shows that the walker stays there.
		      return Tagged(w, { 100, 100 }, { 100.999f, 100 }, 1, MoveStateArrivedTag { {}, { 100, 100 } });
		  },
		  { { "FINAL_STEP", { 100, 100 } },
		    { "FINAL_STEP", { 100.999f, 100 } },
		    { "FINAL_STEP", { 100.999f, 100 } } } },
		{ "an arrived walker far from its goal is put back every turn",
		  [](PathfindingWorld& w) {
		      // The position in the tag, not the goal or the current place, is where the walker
		      // ends up: from (10, 10) to (50, 60) in a single turn.
		      return Tagged(w, { 10, 10 }, { 400, 400 }, 1, MoveStateArrivedTag { {}, { 50, 60 } });
		  },
		  { { "ARRIVED", { 50, 60 } }, { "ARRIVED", { 50, 60 } } } },
		{ "three turns to the obstacle, then an orbit; a cross value of 0 is counter-clockwise",
		  [](PathfindingWorld& w)
		  {
		      // The obstacle lies straight ahead, so the cross value is 0. The countdown alone
		      // starts the orbit: the walker is then still 12 from the centre of a circle of
		      // radius 6. The turn that changes the state also makes one more straight step, and
		      // the count is reset to 255.
		      const Entity e = Tagged(w, { 101, 105 }, { 200, 105 }, 0.5f, MoveStateLinearTag {}, { 0.5f, 0 });
		      Refer(w, e, w.Obstacle(115, 105, 6), 3);
		      return e;
		  },
		  { { "LINEAR", { 101.5f, 105 }, {}, 2 },
		    { "LINEAR", { 102, 105 }, {}, 1 },
		    { "LINEAR", { 102.5f, 105 }, {}, 0 },
		    { "ORBIT_CCW", { 103, 105 }, {}, 255 } } },
		{ "left of the obstacle the orbit is clockwise",
		  [](PathfindingWorld& w)
		  {
		      // Heading along +x at z = 106, the walker has the centre one unit off its line at z
		      // = 105, which makes the cross value nonzero and selects clockwise. With a count of
		      // 0 the orbit begins on the very first turn.
		      const Entity e = Tagged(w, { 101, 106 }, { 200, 106 }, 0.5f, MoveStateLinearTag {}, { 0.5f, 0 });
		      Refer(w, e, w.Obstacle(115, 105, 6), 0);
		      return e;
		  },
		  { { "ORBIT_CW", { 101.5f, 106 }, {}, 255 } } },
		{ "a direction carried by the straight walker is kept",
		  [](PathfindingWorld& w)
		  {
		      // Same geometry as the scenario before, which chose clockwise. The direction in the
		      // tag takes precedence over the cross value.
		      const Entity e = Tagged(w, { 101, 106 }, { 200, 106 }, 0.5f,
		                              MoveStateLinearTag { MoveStateClockwise::CounterClockwise }, { 0.5f, 0 });
		      Refer(w, e, w.Obstacle(115, 105, 6), 0);
		      return e;
		  },
		  { { "ORBIT_CCW", { 101.5f, 106 }, {}, 255 } } },
		{ "clockwise orbit turns by speed / R, the countdown runs down",
		  [](PathfindingWorld& w)
		  {
		      // Speed 1 over radius 4 turns the heading by 0.25 rad. The step is taken along the
		      // new heading, not the old one, hence pi/2 - 0.25 inside the cosine and sine.
		      const Entity e = Tagged(w, { 101, 105 }, { 101, 50 }, 1,
		                              MoveStateOrbitTag { MoveStateClockwise::Clockwise }, {}, k_HalfPi);
		      Refer(w, e, w.Obstacle(105, 105, 4), 7);
		      return e;
		  },
		  { { "ORBIT_CW",
		      { 101 + std::cos(k_HalfPi - 0.25f), 105 + std::sin(k_HalfPi - 0.25f) },
		      k_HalfPi - 0.25f,
		      6 } } },
		{ "counter-clockwise orbit turns the other way, 0 counts as 255",
		  [](PathfindingWorld& w)
		  {
		      // The count must not run on to 254 or start a hand-over: a walker that enters the
		      // turn with 0 leaves it with 255.
		      const Entity e = Tagged(w, { 101, 105 }, { 101, 50 }, 1,
		                              MoveStateOrbitTag { MoveStateClockwise::CounterClockwise }, {}, k_HalfPi);
		      Refer(w, e, w.Obstacle(105, 105, 4), 0);
		      return e;
		  },
		  { { "ORBIT_CCW",
		      { 101 + std::cos(k_HalfPi + 0.25f), 105 + std::sin(k_HalfPi + 0.25f) },
		      k_HalfPi + 0.25f,
		      255 } } },
		{ "no countdown stays no countdown",
		  [](PathfindingWorld& w)
		  {
		      // 255 is not decremented like the 7 two scenarios earlier, otherwise a walker
		      // without a countdown would slowly acquire one.
		      const Entity e = Tagged(w, { 101, 105 }, { 101, 50 }, 1,
		                              MoveStateOrbitTag { MoveStateClockwise::Clockwise }, {}, k_HalfPi);
		      Refer(w, e, w.Obstacle(105, 105, 4), 255);
		      return e;
		  },
		  { { "ORBIT_CW", { 101 + std::cos(k_HalfPi - 0.25f), 105 + std::sin(k_HalfPi - 0.25f) }, {}, 255 } } },
		{ "an exiting walker inside the circle moves out along its heading, then goes straight",
		  [](PathfindingWorld& w)
		  {
		      // The walker starts 2 from the centre and adds 1 per turn. After three turns it is 5
		      // away, still inside radius 6; the fourth brings it to 6 and it becomes linear,
		      // keeping its clockwise direction and heading for the goal.
		      const Entity e = Tagged(w, { 107, 105 }, { 200, 105 }, 1,
		                              MoveStateExitCircleTag { MoveStateClockwise::Clockwise }, { 1, 0 });
		      Refer(w, e, w.Obstacle(105, 105, 6), 255);
		      return e;
		  },
		  { { "EXIT_CIRCLE_CW", { 108, 105 } },
		    { "EXIT_CIRCLE_CW", { 109, 105 } },
		    { "EXIT_CIRCLE_CW", { 110, 105 } },
		    { "LINEAR_CW", { 111, 105 }, 0.0f } } },
		{ "an exiting walker within one step of the centre stays exiting",
		  [](PathfindingWorld& w)
		  {
		      // After the first turn the walker is 0.7 from the centre: outside the radius of 0.3,
		      // but nearer than its speed of 1, so it is still exiting. After the second it is 1.2
		      // away and goes straight. It moves by the stored step of 0.5, not by its speed.
		      const Entity e = Tagged(w, { 105.2f, 105 }, { 200, 105 }, 1,
		                              MoveStateExitCircleTag { MoveStateClockwise::CounterClockwise }, { 0.5f, 0 });
		      Refer(w, e, w.Obstacle(105, 105, 0.3f), 255);
		      return e;
		  },
		  { { "EXIT_CIRCLE_CCW", { 105.7f, 105 } }, { "LINEAR_CCW", { 106.2f, 105 } } } },
		{ "a second tag set from outside is replaced, not refused",
		  [](PathfindingWorld& w)
		  {
		      // The goal is 0.5 away, so the walker is due for its final step while it carries two
		      // tags. The change of state has to cope with both.
		      const Entity e = Tagged(w, { 100, 100 }, { 100.5f, 100 }, 1, MoveStateArrivedTag { {}, { 100, 100 } });
		      w.registry->Emplace<MoveStateStepThroughTag>(e);
		      return e;
		  },
		  { { "FINAL_STEP", { 100, 100 } }, { "FINAL_STEP", { 100.5f, 100 } } } },
	};

	for (const auto& scenario : scenarios)
	{
		// A new world for each scenario keeps obstacles of one from being found by the walker of
		// another.
		PathfindingWorld world;
		const Entity walker = scenario.setup(world);
		for (std::size_t turn = 0; turn < scenario.turns.size(); ++turn)
		{
			const auto& expected = scenario.turns[turn];
			const std::string where = std::string(scenario.name) + ", turn " + std::to_string(turn + 1);
			ASSERT_NO_THROW(world.Turn()) << where;
			EXPECT_EQ(world.State(walker), expected.state) << where;
			const auto& position = world.registry->Get<Transform>(walker).position;
			EXPECT_NEAR(position.x, expected.position.x, 1e-4f) << where;
			EXPECT_NEAR(position.z, expected.position.y, 1e-4f) << where;
			// An exact comparison: the height has to be sampled at the place where the walker ends
			// the turn, not where it began.
			EXPECT_EQ(position.y, RecordingIsland::HeightFor({ position.x, position.z })) << where;
			const auto& wallHug = world.registry->Get<WallHug>(walker);
			if (expected.yAngle)
			{
				EXPECT_NEAR(wallHug.yAngle, *expected.yAngle, 1e-6f) << where;
			}
			if (expected.turnsToObj)
			{
				const auto* ref = world.registry->TryGet<WallHugObjectReference>(walker);
				// Fatal, because the next line dereferences the pointer.
				ASSERT_NE(ref, nullptr) << where;
				EXPECT_EQ(ref->turnsToObj, *expected.turnsToObj) << where;
			}
		}
	}
}

// The turn aims first and moves afterwards, so the walker already advances along its new heading.
// The angle is atan2(50, 100), about 0.464, and at speed 2 the step is about (1.79, 0.89).
TEST(PathfindingSystem, AStartedWalkerIsAimedAtItsGoalAndStepsOnceOverTheTerrain)
{
	PathfindingWorld world;
	const Entity walker = world.Walker({ 100, 100 }, { 200, 150 }, 2.0f);
	world.Turn();

	const float angle = std::atan2(50.0f, 100.0f);
	const auto& wallHug = world.registry->Get<WallHug>(walker);
	const auto& transform = world.registry->Get<Transform>(walker);
	// Exact equality holds only while the code computes angle, step and rotation with the same
	// float operations as this test; a rearranged formula could fail in the last bit.
	EXPECT_EQ(wallHug.yAngle, angle);
	EXPECT_EQ(wallHug.step, glm::vec2(std::cos(angle), std::sin(angle)) * 2.0f);
	const float a = -angle - k_HalfPi;
	EXPECT_EQ(transform.rotation[0], glm::vec3(std::cos(a), 0, -std::sin(a)));
	EXPECT_EQ(transform.rotation[2], glm::vec3(std::sin(a), 0, std::cos(a)));
	const glm::vec2 expected = glm::vec2(100, 100) + wallHug.step;
	EXPECT_EQ(transform.position, glm::vec3(expected.x, RecordingIsland::HeightFor(expected), expected.y));
	EXPECT_EQ(world.State(walker), "LINEAR");
}

// Covers the ways in which an orbiting or exiting walker can lack a circle. Such a walker loses
// its movement tag on the first turn, which is why later turns neither move it nor log again.
TEST(PathfindingSystem, AWalkerThatCannotOrbitIsToldOfOnceAndStops)
{
	testing::EnsureLoggers();
	struct Case
	{
		const char* name;
		std::function<Entity(PathfindingWorld&)> setup;
	};
	const std::vector<Case> cases {
		{ "orbit without a reference",
		  [](PathfindingWorld& w) {
		      return Tagged(w, { 100, 100 }, { 400, 400 }, 1, MoveStateOrbitTag {});
		  } },
		{ "exit without a reference",
		  [](PathfindingWorld& w) {
		      return Tagged(w, { 100, 100 }, { 400, 400 }, 1, MoveStateExitCircleTag {});
		  } },
		{ "orbit of a destroyed obstacle",
		  [](PathfindingWorld& w)
		  {
		      const Entity e = Tagged(w, { 100, 100 }, { 400, 400 }, 1, MoveStateOrbitTag {});
		      const Entity obstacle = w.Obstacle(110, 100, 5);
		      Refer(w, e, obstacle, 255);
		      // The reference stays on the walker and now names a dead entity, so having the
		      // component does not prove that there is something to orbit.
		      w.registry->Destroy(obstacle);
		      return e;
		  } },
		{ "exit round an obstacle that lost its circle",
		  [](PathfindingWorld& w)
		  {
		      const Entity e = Tagged(w, { 100, 100 }, { 400, 400 }, 1, MoveStateExitCircleTag {});
		      const Entity obstacle = w.Obstacle(110, 100, 5);
		      Refer(w, e, obstacle, 255);
		      // Here the obstacle is still alive, so a check that the entity exists is not enough:
		      // its Fixed component, which holds the circle, has to be looked up too.
		      w.registry->Remove<Fixed>(obstacle);
		      return e;
		  } },
	};
	for (const auto& c : cases)
	{
		PathfindingWorld world;
		const Entity walker = c.setup(world);
		// Proves that one walker's failure does not cut the turn short for others: three steps of
		// 1 take it from x = 50 to 53.
		const Entity bystander =
		    Tagged(world, { 50, 50 }, { 400, 50 }, 1, MoveStateStepThroughTag {}, glm::vec2(1.0f, 0.0f));
		const testing::LogCapture log("pathfinding");
		for (int turn = 0; turn < 3; ++turn)
		{
			ASSERT_NO_THROW(world.Turn()) << c.name;
		}
		// Compares the complete captured text after three turns, so a repeated message fails as
		// surely as a missing one.
		EXPECT_EQ(log.Text(), fmt::format("[error] Walker {}: TODO: Handle case of orbiting without an object to "
		                                  "orbit; it stops where it stands\n",
		                                  registry::ToIntegral(walker)))
		    << c.name;
		EXPECT_EQ(world.State(walker), "NONE") << c.name;
		EXPECT_EQ(world.Ground(walker), glm::vec2(100, 100)) << c.name;
		EXPECT_EQ(world.Ground(bystander), glm::vec2(53, 50)) << c.name;
	}
}

// A walker with a WallHug but no movement tag is not walking: an idle villager's
// goal is the origin, and within one step of it the walker must still stay put.
TEST(PathfindingSystem, AWalkerWithNoMovementTagStaysWhereItIs)
{
	PathfindingWorld world;
	const Entity idle = world.registry->Create();
	world.registry->Emplace<Transform>(idle, glm::vec3(3.0f, 0.0f, 4.0f));
	// A speed of 100 puts the goal, 5 units away, well within one step, so only the missing tag
	// keeps this walker from being moved onto the origin.
	world.registry->Emplace<WallHug>(idle, glm::vec2(0.0f), glm::vec2(0.0f), 0.0f, 100.0f);
	for (int turn = 0; turn < 5; ++turn)
	{
		world.Turn();
	}
	// Compares all three coordinates, since an idle walker's height must be left alone as well.
	EXPECT_EQ(world.registry->Get<Transform>(idle).position, glm::vec3(3.0f, 0.0f, 4.0f));
	EXPECT_EQ(world.State(idle), "NONE");
}

// Goals that no orbit reaches, each walked to from several sides in a model
// town: houses, trees and a long wall of overlapping circles.
TEST(PathfindingSystem, WalksToGoalsInsideCirclesArrive)
{
	struct Case
	{
		const char* name;
		glm::vec2 goal;
		std::vector<glm::vec2> starts;
	};
	// Each goal lies inside at least one circle. For example (193, 155) is about 5.8 from the
	// centre of the house at (190, 150) with radius 12, and (163, 235) is about 5.8 from the wall
	// centres at x = 160 and x = 166, both of radius 8.
	const std::vector<Case> cases {
		{ "a house's centre", { 150, 150 }, { { 60, 60 }, { 150, 60 }, { 250, 150 }, { 100, 230 } } },
		{ "inside a house, off centre", { 193, 155 }, { { 260, 100 }, { 120, 150 }, { 190, 60 } } },
		{ "inside a tree", { 175.5f, 176 }, { { 100, 100 }, { 260, 260 }, { 175, 120 } } },
		{ "3 units beside the long wall", { 160, 245 }, { { 160, 300 }, { 160, 200 }, { 90, 280 }, { 230, 200 } } },
		{ "beside the wall where two circles overlap", { 163, 235 }, { { 163, 300 }, { 100, 200 }, { 240, 260 } } },
	};
	const auto town = [](PathfindingWorld& w)
	{
		w.Obstacle(150, 150, 10);
		w.Obstacle(190, 150, 12);
		w.Obstacle(150, 195, 9);
		w.Obstacle(175, 175, 2.5f);
		w.Obstacle(120, 170, 3);
		// The wall runs along z = 240, 2 units thick, its circles reaching 8 out.
		for (float x = 100; x <= 220; x += 6)
		{
			// Centres 6 apart with radius 8 overlap, so the wall has no gap between its circles.
			// The last one stands at exactly x = 220.
			w.Obstacle(x, 240, 8);
		}
	};
	for (const auto& c : cases)
	{
		// Some walks meet no circle on the way (the search ahead keeps the first
		// candidate even if the ray misses it); every case has walks that do.
		int steppedThroughWalks = 0;
		for (const glm::vec2 start : c.starts)
		{
			SCOPED_TRACE(::testing::Message() << c.name << " from " << start.x << ", " << start.y);
			PathfindingWorld world;
			town(world);
			const Entity walker = world.Walker(start, c.goal);
			bool steppedThrough = false;
			glm::vec2 previous = start;
			// Ends as soon as the walker is on its goal; the limit of 600 turns makes a walker
			// that circles for ever fail the check on its position instead of hanging the test.
			for (int turn = 1; turn <= 600 && previous != c.goal; ++turn)
			{
				ASSERT_NO_THROW(world.Turn()) << "turn " << turn;
				const glm::vec2 p = world.Ground(walker);
				// At speed 1 no turn may carry the walker farther than one step, so it cannot
				// arrive by a jump. The small excess allows for rounding.
				EXPECT_LE(glm::length(p - previous), 1.0001f) << "turn " << turn;
				steppedThrough = steppedThrough || world.State(walker) == "STEP_THROUGH";
				previous = p;
			}
			// Exact, because the final step places the walker on the goal itself rather than near
			// it.
			EXPECT_EQ(previous, c.goal);
			EXPECT_EQ(world.State(walker), "FINAL_STEP");
			steppedThroughWalks += steppedThrough;
		}
		EXPECT_GT(steppedThroughWalks, 0) << c.name;
	}
}

// Where the orbit would begin at a goal inside the circle, the walker faces the
// goal and steps straight on, keeping its reference and the orbit's direction.
TEST(PathfindingSystem, AnOrbitThatCannotReachItsGoalStepsThroughToIt)
{
	// Pass 20 (the orbit starts) and pass 13 (an orbit entering another cell).
	{
		PathfindingWorld world;
		const Entity house = world.Obstacle(120, 100, 10);
		// The goal is about 5.8 from the centre, inside radius 10. With a count of 0 the orbit is
		// due this turn, and the direction already in the tag must survive the change of state.
		const Entity walker = Tagged(world, { 108.5f, 100 }, { 125, 103 }, 1,
		                             MoveStateLinearTag { MoveStateClockwise::Clockwise }, glm::vec2(1, 0));
		Refer(world, walker, house, 0);
		world.Turn();
		EXPECT_EQ(world.State(walker), "STEP_THROUGH");
		EXPECT_EQ(world.registry->Get<MoveStateStepThroughTag>(walker).clockwise, MoveStateClockwise::Clockwise);
		EXPECT_EQ(world.registry->Get<WallHugObjectReference>(walker).entity, house);
		EXPECT_EQ(world.Ground(walker), glm::vec2(108.5f, 100)); // it starts stepping next turn
		const auto& wallHug = world.registry->Get<WallHug>(walker);
		// The angle from (108.5, 100) to (125, 103): 3 in z over 16.5 in x.
		EXPECT_FLOAT_EQ(wallHug.yAngle, std::atan2(3.0f, 16.5f));
	}
	{
		PathfindingWorld world;
		const Entity house = world.Obstacle(105, 105, 10);
		// On the circle, one step from crossing into cell (11, 10).
		const Entity walker = Tagged(world, { 109.9f, 96 }, { 104, 104 }, 1,
		                             MoveStateOrbitTag { MoveStateClockwise::CounterClockwise }, glm::vec2(1, 0));
		Refer(world, walker, house, 255);
		world.Turn();
		EXPECT_EQ(world.State(walker), "STEP_THROUGH");
		EXPECT_EQ(world.registry->Get<MoveStateStepThroughTag>(walker).clockwise, MoveStateClockwise::CounterClockwise);
		EXPECT_EQ(world.registry->Get<WallHugObjectReference>(walker).entity, house);
		const auto& wallHug = world.registry->Get<WallHug>(walker);
		EXPECT_NEAR(glm::length(wallHug.step), 1.0f, 1e-6f);
		// Measured from where the walker stands after the turn: the goal is faced after the orbit
		// step, not before it. For unit vectors a dot product of 1 means the same direction.
		const glm::vec2 toGoal = glm::normalize(glm::vec2(104, 104) - world.Ground(walker));
		EXPECT_NEAR(glm::dot(glm::normalize(wallHug.step), toGoal), 1.0f, 1e-5f);
	}
}

struct Walk
{
	const char* name;
	std::vector<glm::vec3> obstacles; // x, z, radius
	// Consecutive turns spent in each state, until the walker stands on its goal.
	std::vector<std::pair<std::string, int>> runs;
	glm::vec2 orbitStart; // where the first orbiting turn ends
	bool handOver;        // the orbit passes to the second obstacle
};

TEST(PathfindingSystem, WalksRoundObstaclesToTheGoal)
{
	// Walking along z = 105, the ray enters the circle at (116.5, 103) near x = 110.84, so 60
	// steps from x = 50 end at 110 and the first orbiting turn ends at 111. In the second walk the
	// circle at (110, 112) is entered near x = 106.13, after 56 steps. Its centre is on the other
	// side of the line, hence the other direction. The two final turns are the change of state and
	// the step onto the goal.
	const std::vector<Walk> walks {
		{ "past one obstacle",
		  { { 116.5f, 103, 6 } },
		  { { "LINEAR", 60 }, { "ORBIT_CW", 8 }, { "EXIT_CIRCLE_CW", 1 }, { "LINEAR_CW", 82 }, { "FINAL_STEP", 2 } },
		  { 111, 105 },
		  false },
		{ "past two overlapping obstacles",
		  { { 116.5f, 103, 6 }, { 110, 112, 8 } },
		  { { "LINEAR", 56 }, { "ORBIT_CCW", 5 }, { "EXIT_CIRCLE_CCW", 2 }, { "LINEAR_CCW", 90 }, { "FINAL_STEP", 2 } },
		  { 107, 105 },
		  true },
	};
	const glm::vec2 start { 50, 105 };
	const glm::vec2 goal { 200, 105 };
	for (const auto& walk : walks)
	{
		PathfindingWorld world;
		std::vector<Entity> obstacles;
		for (const auto& o : walk.obstacles)
		{
			obstacles.push_back(world.Obstacle(o.x, o.y, o.z));
		}
		const Entity walker = world.Walker(start, goal);

		std::vector<std::pair<std::string, int>> runs;
		std::vector<Entity> orbited;
		std::optional<glm::vec2> orbitStart;
		glm::vec2 previous = start;
		for (int turn = 1; turn <= 400 && previous != goal; ++turn)
		{
			ASSERT_NO_THROW(world.Turn()) << walk.name << ", turn " << turn;
			const std::string state = world.State(walker);
			const glm::vec2 p = world.Ground(walker);
			// Consecutive turns in the same state are merged into one run, so returning to an
			// earlier state adds a new run and makes the comparison fail.
			if (runs.empty() || runs.back().first != state)
			{
				runs.emplace_back(state, 0);
			}
			++runs.back().second;
			if (state.starts_with("ORBIT"))
			{
				// value_or keeps the position from the first orbiting turn and ignores later ones.
				orbitStart = orbitStart.value_or(p);
				const Entity obstacle = world.registry->Get<WallHugObjectReference>(walker).entity;
				// Only a change of obstacle is recorded. Going back to an earlier one would appear
				// as a further entry.
				if (orbited.empty() || orbited.back() != obstacle)
				{
					orbited.push_back(obstacle);
				}
			}
			EXPECT_LE(glm::length(p - previous), 1.0001f) << walk.name << ", turn " << turn;
			EXPECT_EQ(world.registry->Get<Transform>(walker).position.y, RecordingIsland::HeightFor(p));
			previous = p;
		}
		EXPECT_EQ(previous, goal) << walk.name;
		EXPECT_EQ(runs, walk.runs) << walk.name;
		ASSERT_TRUE(orbitStart.has_value()) << walk.name;
		EXPECT_NEAR(orbitStart->x, walk.orbitStart.x, 1e-4f) << walk.name;
		EXPECT_NEAR(orbitStart->y, walk.orbitStart.y, 1e-4f) << walk.name;
		// In the hand-over walk the second obstacle is met first, because its circle begins nearer
		// the start, and the orbit then passes to the first one.
		const std::vector<Entity> expectedOrbits =
		    walk.handOver ? std::vector<Entity> { obstacles[1], obstacles[0] } : std::vector<Entity> { obstacles[0] };
		EXPECT_EQ(orbited, expectedOrbits) << walk.name;
	}
}

TEST(PathfindingSystem, TheTenMovementStatesAreNamed)
{
	PathfindingWorld world;
	auto& registry = *world.registry;
	const auto cw = MoveStateClockwise::Clockwise;
	const auto ccw = MoveStateClockwise::CounterClockwise;
	struct Case
	{
		std::function<void(Entity)> tag;
		std::optional<MoveState> state;
		std::string name;
	};
	// Row order matters: the index of each of the first ten rows must equal the numeric value of
	// its state. Note that exiting lists counter-clockwise before clockwise, unlike the linear and
	// orbit states. The last two rows have no state: an orbit tag without a direction, and no tag
	// at all.
	const std::vector<Case> cases {
		{ [&](Entity e) { registry.Emplace<MoveStateArrivedTag>(e, cw); }, MoveState::Arrived, "ARRIVED" },
		{ [&](Entity e) { registry.Emplace<MoveStateFinalStepTag>(e); }, MoveState::FinalStep, "FINAL_STEP" },
		{ [&](Entity e) { registry.Emplace<MoveStateStepThroughTag>(e, ccw); }, MoveState::StepThrough,
		  "STEP_THROUGH" },
		{ [&](Entity e) { registry.Emplace<MoveStateLinearTag>(e); }, MoveState::Linear, "LINEAR" },
		{ [&](Entity e) { registry.Emplace<MoveStateLinearTag>(e, cw); }, MoveState::LinearCw, "LINEAR_CW" },
		{ [&](Entity e) { registry.Emplace<MoveStateLinearTag>(e, ccw); }, MoveState::LinearCcw, "LINEAR_CCW" },
		{ [&](Entity e) { registry.Emplace<MoveStateOrbitTag>(e, cw); }, MoveState::OrbitCw, "ORBIT_CW" },
		{ [&](Entity e) { registry.Emplace<MoveStateOrbitTag>(e, ccw); }, MoveState::OrbitCcw, "ORBIT_CCW" },
		{ [&](Entity e) { registry.Emplace<MoveStateExitCircleTag>(e, ccw); }, MoveState::ExitCircleCcw,
		  "EXIT_CIRCLE_CCW" },
		{ [&](Entity e) { registry.Emplace<MoveStateExitCircleTag>(e, cw); }, MoveState::ExitCircleCw,
		  "EXIT_CIRCLE_CW" },
		{ [&](Entity e) { registry.Emplace<MoveStateOrbitTag>(e); }, std::nullopt, "" },
		{ [](Entity) {}, std::nullopt, "" },
	};
	for (std::size_t i = 0; i < cases.size(); ++i)
	{
		// A new entity per row, so that no row sees the tag of another.
		const Entity e = registry.Create();
		cases[i].tag(e);
		const auto state = GetMoveState(registry, e);
		EXPECT_EQ(state, cases[i].state) << i;
		if (state)
		{
			EXPECT_EQ(static_cast<std::size_t>(*state), i);
			EXPECT_EQ(MoveStateName(*state), cases[i].name);
		}
	}
}

TEST(PathfindingSystem, ALevelBringsAFreshMapAndSystem)
{
	// A level needs its landscape: a one-block island on the Noop layer.
	testing::TempDir dir;
	const auto landscape = dir.Path() / "land.lnd";
	testing::WriteIsland(
	    landscape, { .blocks = { testing::MakeIslandBlock(0, 0) }, .countries = { testing::MakeIslandCountry() } });
	auto renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
	ASSERT_NE(renderer, nullptr);
	// Set before the level is loaded, since loading has to read the landscape written above.
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();

	InitializeLevel(landscape);
	// Kept as a copy, so it still stands for the first level's map once the locator holds another.
	const auto firstMap = Locator::ecsMap.get();
	const auto firstSystem = Locator::pathfindingSystem.get();
	// The casts check which concrete types a level installs behind the locator's interfaces.
	ASSERT_NE(dynamic_cast<MapProduction*>(firstMap.get()), nullptr);
	ASSERT_NE(dynamic_cast<PathfindingSystem*>(firstSystem.get()), nullptr);
	EXPECT_TRUE(firstMap->GetFixedGridCell(MapCoordinates::Cell(0, 0)).empty());
	// Loading the same landscape again must still replace both services, so nothing of the
	// previous level's grid carries over.
	InitializeLevel(landscape);
	EXPECT_NE(Locator::ecsMap.get(), firstMap);
	EXPECT_NE(Locator::pathfindingSystem.get(), firstSystem);
	// The locator's entries outlive this test, so they are emptied by hand. The renderer was
	// created before the level and is released last, after the island.
	Locator::ecsMap.reset();
	Locator::dynamicsSystem.reset();
	Locator::livingActionSystem.reset();
	Locator::townSystem.reset();
	Locator::pathfindingSystem.reset();
	Locator::cameraBookmarkSystem.reset();
	Locator::landIsland.reset();
	Locator::fileSystem.reset();
	renderer.reset();
}

} // namespace
} // namespace velmorand::ecs::systems
