#pragma once
// The level's Bullet world. It owns the world and its parts, not the bodies: land
// blocks and RigidBody components own theirs, and take them out of the world
// before they go (LeaveWorld).

#include "ECS/Systems/DynamicsSystemInterface.h"

#include <memory>

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;

namespace velmorand::ecs::systems
{

class DynamicsSystem final : public DynamicsSystemInterface
{
public:
	DynamicsSystem();
	~DynamicsSystem() override;
	DynamicsSystem(const DynamicsSystem&) = delete;
	DynamicsSystem& operator=(const DynamicsSystem&) = delete;

	void Reset() override;
	// One fixed step of 1/60 s at most; a longer frame drops the surplus.
	void Update(std::chrono::microseconds dt) override;
	void AddRigidBody(btRigidBody* body) override;
	void RegisterRigidBodies() override;
	void RegisterIslandRigidBodies(LandIslandInterface& island) override;
	void UpdatePhysicsTransforms() override;
	[[nodiscard]] std::optional<std::pair<components::Transform, RigidBodyTag>>
	RayCastClosestHit(const glm::vec3& origin, const glm::vec3& direction, float length) const override;
	void RemoveRigidBody(btRigidBody& body) override;

	[[nodiscard]] btDiscreteDynamicsWorld& GetWorld() const { return *_world; }
	[[nodiscard]] bool Contains(const btRigidBody& body) const;

private:
	std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
	std::unique_ptr<btCollisionDispatcher> _dispatcher;
	std::unique_ptr<btBroadphaseInterface> _broadphase;
	std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
	std::unique_ptr<btDiscreteDynamicsWorld> _world;
};

} // namespace velmorand::ecs::systems
