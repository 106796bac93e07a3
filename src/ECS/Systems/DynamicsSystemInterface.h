#pragma once
// The physics world of the level: stepped every frame, queried by ray casts.

#include <chrono>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>

class btRigidBody;

namespace velmorand
{
class LandIslandInterface;
}

namespace velmorand::ecs
{
namespace components
{
struct Transform;
}

namespace systems
{

// Bullet's user fields of a registered body: user index 0 for a land block (user
// index 2 its position in the island's blocks) or 1 for an entity (user index 2 its
// id), and the service that registered it.
struct RigidBodyTag
{
	int32_t userIndex;
	int32_t userIndex2;
	void* userPointer;
};

class DynamicsSystemInterface
{
public:
	// Takes every rigid body out of the world; none is destroyed.
	virtual void Reset() = 0;
	virtual void Update(std::chrono::microseconds dt) = 0;
	// Adds the body as it is, without tags.
	virtual void AddRigidBody(btRigidBody* body) = 0;
	// Tags and adds the bodies of every entity's RigidBody component.
	virtual void RegisterRigidBodies() = 0;
	// Tags and adds the static bodies of the island's blocks.
	virtual void RegisterIslandRigidBodies(LandIslandInterface& island) = 0;
	// Copies the bodies' transforms into their entities.
	virtual void UpdatePhysicsTransforms() = 0;
	// The closest hit on the segment origin .. origin + direction x length; the
	// transform's position is the hit point and its rotation turns +Y to the normal.
	[[nodiscard]] virtual std::optional<std::pair<components::Transform, RigidBodyTag>>
	RayCastClosestHit(const glm::vec3& origin, const glm::vec3& direction, float length) const = 0;
	virtual ~DynamicsSystemInterface() = default;
	// Takes the body out of this world when it is in it.
	virtual void RemoveRigidBody(btRigidBody& body) = 0;
};

// For owners of bodies about to be destroyed: a body still in a world leaves the
// world of Locator::dynamicsSystem first.
void LeaveWorld(btRigidBody& body);

} // namespace systems
} // namespace velmorand::ecs
