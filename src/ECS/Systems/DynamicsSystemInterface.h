#pragma once
// The physics world of the level: stepped every frame, queried by ray casts.

#include <chrono>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>

namespace velmorand::ecs
{
namespace components
{
struct Transform;
}

namespace systems
{

// What a ray hit: a land block (by block index) or an entity (by entity id).
struct RigidBodyDetails
{
	enum class Type : uint8_t
	{
		LandBlock = 0,
		Entity = 1,
	};
	Type type;
	uint32_t id;
};

class DynamicsSystemInterface
{
public:
	virtual ~DynamicsSystemInterface() = default;

	virtual void Update(std::chrono::microseconds dt) = 0;
	// Copies the bodies' transforms into their entities.
	virtual void UpdatePhysicsTransforms() = 0;
	// The closest hit on the segment origin .. origin + direction x length; the
	// transform's position is the hit point.
	[[nodiscard]] virtual std::optional<std::pair<components::Transform, RigidBodyDetails>>
	RayCastClosestHit(const glm::vec3& origin, const glm::vec3& direction, float length) const = 0;
};

} // namespace systems
} // namespace velmorand::ecs
