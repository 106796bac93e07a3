#pragma once
// The geometry of wall-hugging movement on the ground plane: turning a walker to a
// heading, aiming it at its goal, looking ahead for the first obstacle on its way,
// and steering it around the circle it orbits, handing it over to an overlapping
// neighbour where the two circles cross. Obstacles come from the fixed grid of the
// spatial map in the locator; the walker's components from the locator's registry.

#include "ECS/MapCoordinates.h"
#include "velmorand/registry/Entity.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>

namespace velmorand::ecs
{
class Registry;
namespace components
{
struct Transform;
struct WallHug;
struct Fixed;
} // namespace components
} // namespace velmorand::ecs

namespace velmorand::ecs::systems
{

// The 3 x 3 cells around a cell, in search order, as offsets added with 16-bit wrap.
inline constexpr std::array<std::array<int8_t, 2>, 9> neighbourOrder { {
	{ 0, 0 },
	{ +1, 0 },
	{ -1, 0 },
	{ 0, +1 },
	{ 0, -1 },
	{ -1, -1 },
	{ -1, +1 },
	{ +1, -1 },
	{ +1, +1 },
} };

[[nodiscard]] constexpr MapCoordinates::Cell Neighbour(MapCoordinates::Cell cell, std::size_t i) noexcept
{
	return { static_cast<uint16_t>(cell.x + neighbourOrder[i][0]),
		     static_cast<uint16_t>(cell.y + neighbourOrder[i][1]) };
}

// The Fixed circle of an obstacle, or null when the id is no longer valid or the
// entity has lost its circle (such a reference counts as none).
[[nodiscard]] const components::Fixed* ObstacleCircle(const Registry& registry, registry::Entity obstacle);

// Turns the walker to `angle` (radians in the x-z plane, 0 along +x, +pi/2 along +z):
// rotation about +y, step of `speed` along the heading, yAngle.
void SetHeading(components::Transform& transform, components::WallHug& wallHug, float angle);

// SetHeading towards the walker's goal.
void FaceGoal(components::Transform& transform, components::WallHug& wallHug);

// Replaces the walker's obstacle reference with the first obstacle found around the
// cell of p + step, when the ray from p along step meets its circle within 255
// steps. True when a reference was made.
bool FindObstacleAhead(registry::Entity walker, glm::vec2 p, glm::vec2 step);

enum class OrbitUpdate : uint8_t
{
	Unchanged,  // no heading was set
	HeadingSet, // along the tangent of the (possibly handed-over) circle
	GoalInside, // the goal lies inside the circle being orbited: no orbit reaches it
};

// Steers an orbiting walker along the tangent of its obstacle's circle, handing it
// over to an overlapping neighbour at their crossing. Stops without a heading when
// the goal lies inside the circle it would orbit.
OrbitUpdate UpdateOrbit(registry::Entity walker, bool clockwise, components::Transform& transform,
                        components::WallHug& wallHug);

} // namespace velmorand::ecs::systems
