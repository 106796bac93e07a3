/*
 * Walks every walker one turn towards its goal: straight on, round the circle of an obstacle in
 * the way, outwards off that circle, then straight on again until a final step lands on the goal.
 * The tag a walker carries is its state and holds its turning direction and nextPosition. Update
 * runs numbered passes over all walkers, and their order matters, because a tag added by one pass
 * is seen by the later ones in the same turn. StepAhead computes nextPosition from the current
 * step and Move goes there, so a heading changed between the two takes effect only in the next
 * turn.
 */
#include "ECS/Systems/PathfindingSystem.h"

#include "3D/LandIslandInterface.h"
#include "Common/Log.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapCoordinates.h"
#include "ECS/Registry.h"
#include "ECS/Systems/PathfindingGeometry.h"
#include "Locator.h"

#include <cmath>

namespace velmorand::ecs::systems
{

using namespace components;
using registry::Entity;
using registry::Exclude;

namespace
{

constexpr const char* k_NoOrbitObject = "TODO: Handle case of orbiting without an object to orbit";
constexpr const char* k_NoNewReference =
    "TODO: probably transitioning to another circle, scan and select new reference";

// A walker in a state it cannot go on from is told of once and left standing: with
// no movement tag no pass moves it, until a new walk is started.
void StopWalker(Registry& registry, Entity walker, const char* reason)
{
	SPDLOG_LOGGER_ERROR(Log("pathfinding"), "Walker {}: {}; it stops where it stands", registry::ToIntegral(walker),
	                    reason);
	registry.Remove<MoveStateLinearTag, MoveStateOrbitTag, MoveStateExitCircleTag, MoveStateStepThroughTag,
	                MoveStateFinalStepTag, MoveStateArrivedTag>(walker);
}

// No orbit reaches a goal inside the circle: the walker leaves the orbit and steps
// straight through to its goal, keeping its reference.
template <typename... Tags>
void StepThroughToGoal(Registry& registry, Entity walker, MoveStateClockwise clockwise, Transform& transform,
                       WallHug& wallHug)
{
	FaceGoal(transform, wallHug);
	registry.Remove<Tags...>(walker);
	// The zero nextPosition is never walked to. Both callers run after this turn's step-through
	// Move, so the walker stands still for the rest of the turn and pass 5 fills in the real
	// position in the next one.
	registry.EmplaceOrReplace<MoveStateStepThroughTag>(walker, clockwise, glm::vec2(0.0f));
}

// The y of the result is the world's z; all the plane geometry here uses this convention.
glm::vec2 Ground(const Transform& transform)
{
	return { transform.position.x, transform.position.z };
}

// Compares squares, which saves the root, and is strict: with speed 5 and an offset of (3, 4), 25
// > 25 fails, so a point exactly one step away is not yet within reach.
bool WithinOneStep(const WallHug& wallHug, glm::vec2 p, glm::vec2 q)
{
	const glm::vec2 d = q - p;
	return wallHug.speed * wallHug.speed > d.x * d.x + d.y * d.y;
}

// Limits the costly neighbour scans to the turns in which a step crosses a cell border.
bool CellChanges(glm::vec2 from, glm::vec2 to)
{
	return MapCoordinates::WorldToCell(from) != MapCoordinates::WorldToCell(to);
}

// An undefined direction counts as counter-clockwise, which agrees with the comparison that feeds
// UpdateOrbit.
float Sign(MoveStateClockwise clockwise)
{
	return clockwise == MoveStateClockwise::Clockwise ? 1.0f : -1.0f;
}

// Uses nextPosition as it stands, so it must have been set beforehand; the height is taken at the
// new spot, not the old one.
template <typename Tag> void Move(Registry& registry, const LandIslandInterface& island)
{
	registry.View<Tag, Transform>().Each(
	    [&island](const Tag& tag, Transform& transform) {
		    transform.position = { tag.nextPosition.x, island.GetHeightAt(tag.nextPosition), tag.nextPosition.y };
	    });
}

template <typename Tag> void StepAhead(Registry& registry)
{
	registry.View<Tag, WallHug, Transform>().Each([](Tag& tag, const WallHug& wallHug, const Transform& transform)
	                                              { tag.nextPosition = Ground(transform) + wallHug.step; });
}

// An orbiting or exiting walker must have an obstacle to go round.
template <typename Tag> void RequireObstacle(Registry& registry)
{
	registry.View<Tag>().Each(
	    [&registry](Entity entity, const Tag&)
	    {
		    const auto* ref = registry.TryGet<WallHugObjectReference>(entity);
		    // The obstacle may have vanished or lost its circle since the last turn. Checking
		    // before the movement passes means a stopped walker does not move this turn.
		    if (ref == nullptr || ObstacleCircle(registry, ref->entity) == nullptr)
		    {
			    StopWalker(registry, entity, k_NoOrbitObject);
		    }
	    });
}

} // namespace

void PathfindingSystem::Update()
{
	auto& registry = Locator::ecsRegistry.value();
	const auto& island = Locator::landIsland.value();

	// 1: an arrived walker whose goal comes within reach steps again.
	registry.View<MoveStateArrivedTag, Transform, WallHug>().Each(
	    [&registry](Entity entity, const MoveStateArrivedTag& arrived, const Transform& transform,
	                const WallHug& wallHug)
	    {
		    if (WithinOneStep(wallHug, Ground(transform), wallHug.goal))
		    {
			    // Copied first, because removing the tag ends the life of the component that
			    // arrived refers to.
			    const auto clockwise = arrived.clockwise;
			    registry.Remove<MoveStateArrivedTag>(entity);
			    registry.EmplaceOrReplace<MoveStateStepThroughTag>(entity, clockwise, glm::vec2(0.0f));
		    }
	    });

	// 2: a walker just started is aimed at its goal and looks ahead.
	registry.View<MoveStateLinearTag, Transform, WallHug>(Exclude<WallHugObjectReference>)
	    .Each(
	        [](Entity entity, const MoveStateLinearTag&, Transform& transform, WallHug& wallHug)
	        {
		        // A scan that finds nothing leaves no reference, so such a walker comes back here
		        // every turn; only a zero step, meaning no heading yet, makes it aim again.
		        if (wallHug.step == glm::vec2(0.0f))
		        {
			        FaceGoal(transform, wallHug);
		        }
		        FindObstacleAhead(entity, Ground(transform), wallHug.step);
	        });

	// 3, 4
	RequireObstacle<MoveStateOrbitTag>(registry);
	RequireObstacle<MoveStateExitCircleTag>(registry);

	// 5 - 10
	StepAhead<MoveStateStepThroughTag>(registry);
	// Exiting walkers keep the outward heading given in pass 17, so each turn takes them one more
	// step along the radius.
	StepAhead<MoveStateExitCircleTag>(registry);
	Move<MoveStateStepThroughTag>(registry, island);
	Move<MoveStateExitCircleTag>(registry, island);
	// These last two tags get no StepAhead: they go to the position stored in the tag, which for a
	// final step is the goal itself.
	Move<MoveStateFinalStepTag>(registry, island);
	Move<MoveStateArrivedTag>(registry, island);

	// 11: advance along the circle by the angle one step subtends.
	registry.View<MoveStateOrbitTag, WallHugObjectReference, WallHug, Transform>().Each(
	    [&registry](const MoveStateOrbitTag& orbit, const WallHugObjectReference& ref, WallHug& wallHug,
	                Transform& transform)
	    {
		    const Fixed* circle = ObstacleCircle(registry, ref.entity);
		    if (circle != nullptr)
		    {
			    // One step along the circle covers speed / radius radians: speed 10 on radius 50
			    // turns the heading by 0.2, so a clockwise walker goes from 1.0 to 0.8. SetHeading
			    // also renews the step that pass 12 adds.
			    SetHeading(transform, wallHug,
			               wallHug.yAngle - (wallHug.speed / circle->radius) * Sign(orbit.clockwise));
		    }
	    });

	// 12, 13: a walker about to enter another cell looks at the neighbours again.
	StepAhead<MoveStateOrbitTag>(registry);
	registry.View<MoveStateOrbitTag, WallHug, Transform>().Each(
	    [&registry](Entity entity, const MoveStateOrbitTag& orbit, WallHug& wallHug, Transform& transform)
	    {
		    if (CellChanges(Ground(transform), orbit.nextPosition))
		    {
			    const auto clockwise = orbit.clockwise;
			    // Any other result keeps the walker in orbit. A new heading does not alter the
			    // nextPosition from pass 12, so pass 16 still makes the planned step.
			    if (UpdateOrbit(entity, clockwise == MoveStateClockwise::Clockwise, transform, wallHug) ==
			        OrbitUpdate::GoalInside)
			    {
				    StepThroughToGoal<MoveStateOrbitTag>(registry, entity, clockwise, transform, wallHug);
			    }
		    }
	    });

	// 14
	registry.View<MoveStateOrbitTag, WallHugObjectReference>().Each(
	    [](const MoveStateOrbitTag&, WallHugObjectReference& ref)
	    {
		    // 255 is the resting value: a count of 2 runs 2, 1, 0, 255 and then stays there. A
		    // countdown set in pass 13 already loses its first turn here.
		    if (ref.turnsToObj == 0)
		    {
			    ref.turnsToObj = 255;
		    }
		    else if (ref.turnsToObj != 255)
		    {
			    --ref.turnsToObj;
		    }
	    });

	// 15
	registry.View<MoveStateOrbitTag>().Each(
	    [&registry](Entity entity, const MoveStateOrbitTag&)
	    {
		    // Catches a walker without a reference before pass 16 can move it.
		    if (!registry.AllOf<WallHugObjectReference>(entity))
		    {
			    StopWalker(registry, entity, k_NoNewReference);
		    }
	    });

	// 16
	Move<MoveStateOrbitTag>(registry, island);

	// 17: leave the circle once the goal is on the outer side and not behind.
	registry.View<MoveStateOrbitTag, WallHug, Transform, WallHugObjectReference>().Each(
	    [&registry](Entity entity, const MoveStateOrbitTag& orbit, WallHug& wallHug, Transform& transform,
	                const WallHugObjectReference& ref)
	    {
		    const Fixed* circle = ObstacleCircle(registry, ref.entity);
		    if (circle == nullptr)
		    {
			    return;
		    }
		    const glm::vec2 p = Ground(transform);
		    const glm::vec2 step = wallHug.step;
		    const glm::vec2 fromGoal = p - wallHug.goal;
		    // The sign tells on which side of the heading the goal lies. With step (1, 0), the
		    // walker at (0, 0) and the goal at (5, 3), side is -3, so goalSide is
		    // counter-clockwise. A clockwise walker has its circle on the other side and may
		    // leave, while a counter-clockwise one would have to cross its own circle and stays.
		    const float side = step.x * fromGoal.y - step.y * fromGoal.x;
		    const auto goalSide = side > 0.0f ? MoveStateClockwise::Clockwise : MoveStateClockwise::CounterClockwise;
		    // A positive dot product means the step leads away from the goal, so the walker goes
		    // on round until the goal is level or ahead.
		    if (goalSide == orbit.clockwise || fromGoal.x * step.x + fromGoal.y * step.y > 0.0f)
		    {
			    return;
		    }
		    // Points from the centre through the walker, straight out of the circle.
		    SetHeading(transform, wallHug, std::atan2(p.y - circle->z, p.x - circle->x));
		    // The orbit tag stays on until pass 25, which lets pass 24 recognise a walker that has
		    // only just begun to leave. Its first outward step comes in the next turn.
		    registry.EmplaceOrReplace<MoveStateExitCircleTag>(entity, orbit.clockwise, orbit.nextPosition);
	    });

	// 18, 19: a walker entering another cell is re-aimed and looks ahead.
	StepAhead<MoveStateLinearTag>(registry);
	registry.View<MoveStateLinearTag, WallHug, Transform>().Each(
	    [](Entity entity, const MoveStateLinearTag& linear, WallHug& wallHug, Transform& transform)
	    {
		    // The scan starts from the present position and replaces any earlier reference, so the
		    // countdown to the obstacle is measured afresh. Pass 21 still makes the step planned
		    // before the re-aiming.
		    if (CellChanges(Ground(transform), linear.nextPosition))
		    {
			    FaceGoal(transform, wallHug);
			    FindObstacleAhead(entity, Ground(transform), wallHug.step);
		    }
	    });

	// 20: start orbiting on reaching the obstacle.
	registry.View<MoveStateLinearTag, Transform, WallHug, WallHugObjectReference>().Each(
	    [&registry](Entity entity, const MoveStateLinearTag& linear, Transform& transform, WallHug& wallHug,
	                WallHugObjectReference& ref)
	    {
		    const Fixed* circle = ObstacleCircle(registry, ref.entity);
		    if (circle == nullptr)
		    {
			    return;
		    }
		    // turnsToObj counts the straight steps left: found at 2, it becomes 1 now and 0 in the
		    // next turn, and the orbit starts in the turn after that.
		    if (ref.turnsToObj != 0)
		    {
			    --ref.turnsToObj;
			    return;
		    }
		    // A direction kept from an earlier circle is used again, so the walker goes on turning
		    // the same way round the next obstacle.
		    auto direction = linear.clockwise;
		    if (direction == MoveStateClockwise::Undefined)
		    {
			    const glm::vec2 p = Ground(transform);
			    // Picks the way round that needs the smaller turn. With step (1, 0), the walker at
			    // (0, 0) and the circle at (10, -2), side is 2, so it goes clockwise; dead centre
			    // gives 0 and counter-clockwise.
			    const float side = (p.y - circle->z) * wallHug.step.x - (p.x - circle->x) * wallHug.step.y;
			    direction = side > 0.0f ? MoveStateClockwise::Clockwise : MoveStateClockwise::CounterClockwise;
		    }
		    // The linear tag stays beside the new one, because the orbit Move has already run and
		    // pass 21 must still make this turn's step; pass 22 then removes it.
		    registry.EmplaceOrReplace<MoveStateOrbitTag>(entity, direction, linear.nextPosition);
		    // Set to the resting value before UpdateOrbit, which may replace it with a countdown
		    // to a neighbour's crossing.
		    ref.turnsToObj = 255;
		    if (UpdateOrbit(entity, direction == MoveStateClockwise::Clockwise, transform, wallHug) ==
		        OrbitUpdate::GoalInside)
		    {
			    // Both tags must go here, or pass 21 would still move the walker along its old
			    // line.
			    StepThroughToGoal<MoveStateOrbitTag, MoveStateLinearTag>(registry, entity, direction, transform,
			                                                             wallHug);
		    }
	    });

	// 21, 22
	Move<MoveStateLinearTag>(registry, island);
	registry.View<MoveStateLinearTag, MoveStateOrbitTag>().Each(
	    [&registry](Entity entity, const MoveStateLinearTag&, const MoveStateOrbitTag&)
	    { registry.Remove<MoveStateLinearTag>(entity); });

	// 23: within one step the walker takes the final step onto its goal. A walker
	// with no movement tag is not walking (an idle villager's goal is the origin).
	registry.View<WallHug, Transform>(Exclude<MoveStateFinalStepTag, MoveStateArrivedTag>)
	    .Each(
	        [&registry](Entity entity, const WallHug& wallHug, const Transform& transform)
	        {
		        if (registry.AnyOf<MoveStateLinearTag, MoveStateOrbitTag, MoveStateExitCircleTag,
		                           MoveStateStepThroughTag>(entity) &&
		            WithinOneStep(wallHug, Ground(transform), wallHug.goal))
		        {
			        // With the goal as nextPosition, pass 9 of the next turn lands exactly on it
			        // instead of overshooting.
			        registry.EmplaceOrReplace<MoveStateFinalStepTag>(entity, MoveStateClockwise::Undefined,
			                                                         wallHug.goal);
			        // All four are removed because a walker can hold two of them here, such as
			        // orbit and exit after pass 17, and a leftover tag would keep moving it.
			        registry
			            .Remove<MoveStateStepThroughTag, MoveStateExitCircleTag, MoveStateOrbitTag, MoveStateLinearTag>(
			                entity);
		        }
	        });

	// 24: outside the circle again, walk straight on.
	registry.View<MoveStateExitCircleTag, WallHug, WallHugObjectReference, Transform>().Each(
	    [&registry](Entity entity, const MoveStateExitCircleTag& exit, WallHug& wallHug,
	                const WallHugObjectReference& ref, Transform& transform)
	    {
		    const Fixed* circle = ObstacleCircle(registry, ref.entity);
		    if (circle == nullptr || registry.AllOf<MoveStateOrbitTag>(entity))
		    {
			    return;
		    }
		    const glm::vec2 p = Ground(transform);
		    const glm::vec2 c { circle->x, circle->z };
		    const glm::vec2 fromCentre = c - p;
		    // Being outside the radius is not enough when a step is longer than the radius: with
		    // radius 5, speed 10 and distance 8, the walker is still within one step of the centre
		    // and goes on outwards.
		    if (WithinOneStep(wallHug, p, c) ||
		        circle->radius * circle->radius > fromCentre.x * fromCentre.x + fromCentre.y * fromCentre.y)
		    {
			    return;
		    }
		    // Built before the exit tag is removed, since it copies from it; the direction lives
		    // on for the next obstacle.
		    const MoveStateLinearTag linear { exit.clockwise, exit.nextPosition };
		    FaceGoal(transform, wallHug);
		    registry.Remove<MoveStateExitCircleTag>(entity);
		    registry.EmplaceOrReplace<MoveStateLinearTag>(entity, linear);
		    // Needs the step that FaceGoal has just set. It also drops the reference to the circle
		    // left behind; if nothing lies ahead, pass 2 looks again in the next turn.
		    FindObstacleAhead(entity, p, wallHug.step);
	    });

	// 25
	registry.View<MoveStateExitCircleTag, MoveStateOrbitTag>().Each(
	    [&registry](Entity entity, const MoveStateExitCircleTag&, const MoveStateOrbitTag&)
	    { registry.Remove<MoveStateOrbitTag>(entity); });
}

} // namespace velmorand::ecs::systems
