#pragma once
// A physics body owned by an entity. The body and its motion state live on the
// heap, so the body keeps its address while the component itself is moved around
// by its storage: the physics world holds pointers to registered bodies. A body
// still in the level's world leaves it when the component goes.

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <memory>

class btDefaultMotionState;

namespace velmorand::ecs::components
{

struct RigidBody
{
	// Builds the body from the construction information and gives it a default
	// motion state that starts at (and currently is at) `startTransform`.
	RigidBody(const btRigidBody::btRigidBodyConstructionInfo& info, const btTransform& startTransform);
	RigidBody(RigidBody&&) noexcept;
	RigidBody& operator=(RigidBody&&) noexcept;
	~RigidBody();

	std::unique_ptr<btRigidBody> body;
	std::unique_ptr<btDefaultMotionState> motionState;

private:
	void Release() noexcept;
};

} // namespace velmorand::ecs::components
