#include "ECS/Components/RigidBody.h"

#include "ECS/Systems/DynamicsSystemInterface.h"

#include <LinearMath/btDefaultMotionState.h>

namespace velmorand::ecs::components
{

RigidBody::RigidBody(const btRigidBody::btRigidBodyConstructionInfo& info, const btTransform& startTransform)
    : body(std::make_unique<btRigidBody>(info)),
      motionState(std::make_unique<btDefaultMotionState>(startTransform, btTransform::getIdentity()))
{
	body->setMotionState(motionState.get());
	btTransform transform;
	motionState->getWorldTransform(transform);
	body->setWorldTransform(transform);
	// The world interpolates motion states from here: without it the first
	// synchronisation of a frame shorter than a step moves the body to the origin.
	body->setInterpolationWorldTransform(transform);
}

RigidBody::RigidBody(RigidBody&&) noexcept = default;
RigidBody& RigidBody::operator=(RigidBody&& other) noexcept
{
	if (this != &other)
	{
		Release();
		body = std::move(other.body);
		motionState = std::move(other.motionState);
	}
	return *this;
}

RigidBody::~RigidBody()
{
	Release();
}

void RigidBody::Release() noexcept
{
	// The world holds a plain pointer to the body, and the body points at the
	// motion state: out of the world first, then the body, then its state.
	if (body)
	{
		systems::LeaveWorld(*body);
	}
	body.reset();
	motionState.reset();
}

} // namespace velmorand::ecs::components
