#pragma once
// What every archetype shares: the mesh id of an info record's mesh index, the yaw
// of an object, mesh-cache look-ups and the obstacle circle of a fixed object.

#include "ECS/Components/Fixed.h"
#include "ECS/Components/Transform.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/mat3x3.hpp>
#include <stdexcept>

namespace velmorand::graphics
{
class Y3DMesh;
}

namespace velmorand::ecs
{
class Registry;
}

namespace velmorand::ecs::archetypes
{

// pi as a float, the half turn of the lanterns and the villagers.
inline constexpr float k_Pi = 3.1415927f;

// Rotations about +x, +y and +z by t (single precision sine and cosine).
[[nodiscard]] glm::mat3 RotationX(float t);
[[nodiscard]] glm::mat3 RotationY(float t);
[[nodiscard]] glm::mat3 RotationZ(float t);
// An object with angle a is turned about +y by -a.
[[nodiscard]] inline glm::mat3 Yaw(float angle)
{
	return RotationY(-angle);
}

// The resource id of a mesh-pack index (its decimal text, hashed).
[[nodiscard]] uint32_t MeshIdOf(int32_t meshIndex);

// The mesh-cache entry of a mesh-pack index; null, after logging "Mesh {} is not
// loaded" on "game", when the cache lacks it.
[[nodiscard]] const graphics::Y3DMesh* FindMesh(int32_t meshIndex);
// The same without the log line, for a second look at a mesh already reported.
[[nodiscard]] const graphics::Y3DMesh* FindMeshQuietly(int32_t meshIndex);

// The 2D obstacle circle of a fixed object from its mesh's bounding box and its
// placement. A mesh that is not loaded counts as a point: the circle of radius 1
// about the position.
[[nodiscard]] components::Fixed MakeFixedFromMesh(int32_t meshIndex, const components::Transform& transform);

// An object refused before it is made, for what it would cost past the game's load
// account: the text is the account's reason (OverBudget), for the level's line or the
// native that asked for it to name.
class ObjectRefused final : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

// Charges an entity just made what it costs: one past the account's bound is destroyed
// again and ObjectRefused thrown, so that a refused line leaves nothing behind.
void ChargeNew(Registry& registry, registry::Entity entity, uint64_t bytes);

// Adds `bytes` to what an object made already holds (a node of its footpath); throws
// ObjectRefused, adding nothing, past the bound.
void ChargeMore(Registry& registry, registry::Entity entity, uint64_t bytes);

} // namespace velmorand::ecs::archetypes
