#include "ECS/Components/RigidBody.h"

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
}

RigidBody::RigidBody(RigidBody&&) noexcept = default;
RigidBody& RigidBody::operator=(RigidBody&&) noexcept = default;

RigidBody::~RigidBody()
{
	// The body points at the motion state: let it go first.
	body.reset();
}

} // namespace velmorand::ecs::components
