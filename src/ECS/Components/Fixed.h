#pragma once
// The 2D obstacle circle of an immovable object on the (x, z) plane.

namespace velmorand::ecs::components
{

struct Fixed
{
	float x = 0.0f;
	float z = 0.0f;
	float radius = 0.0f; // world units, the object's scale included
};

} // namespace velmorand::ecs::components
