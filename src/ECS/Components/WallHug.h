#pragma once
// A walker's movement: its goal and step, the obstacle it heads for or orbits, and
// the one movement-state tag that says what it is doing.

#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/vec2.hpp>

namespace velmorand::ecs::components
{

struct WallHug
{
	glm::vec2 goal { 0.0f }; // target (x, z)
	glm::vec2 step { 0.0f }; // displacement per turn (dx, dz)
	float yAngle = 0.0f;     // heading in radians
	float speed = 0.0f;      // step length per turn in world units
};

struct WallHugObjectReference
{
	uint8_t turnsToObj = 255;                 // turn countdown; 255 = none
	registry::Entity entity = registry::null; // the obstacle (an entity with Fixed)
};

enum class MoveStateClockwise : uint32_t
{
	Undefined = 0,
	CounterClockwise = 1,
	Clockwise = 2,
};

template <int N> struct MoveStateTagComponent
{
	static_assert(N >= 0 && N <= 5, "there are six movement states");

	MoveStateClockwise clockwise = MoveStateClockwise::Undefined;
	glm::vec2 nextPosition { 0.0f }; // (x, z) the walker is moved to this turn
};

using MoveStateLinearTag = MoveStateTagComponent<0>;
using MoveStateOrbitTag = MoveStateTagComponent<1>;
using MoveStateExitCircleTag = MoveStateTagComponent<2>;
using MoveStateStepThroughTag = MoveStateTagComponent<3>;
using MoveStateFinalStepTag = MoveStateTagComponent<4>;
using MoveStateArrivedTag = MoveStateTagComponent<5>;

} // namespace velmorand::ecs::components
