/*
 * Runs the level's Bullet simulation and links its bodies to land blocks and entities. The
 * register methods tag each body with its kind and index before adding it; a ray cast reads those
 * tags back, so a hit can be traced to its owner. In a frame, Update advances the world and
 * UpdatePhysicsTransforms then copies the resulting poses into the entities. Bodies belong to
 * others, so removal only detaches them, and LeaveWorld lets an owner do that before destroying
 * one.
 */
#include "ECS/Systems/DynamicsSystem.h"

#include "3D/LandBlock.h"
#include "3D/LandIslandInterface.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btMotionState.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace velmorand::ecs::systems
{
namespace
{
// These values end up in RigidBodyTag::userIndex of a ray hit, so code that reads hits depends on
// them.
constexpr int k_BlockBody = 0;
constexpr int k_EntityBody = 1;

// Bullet sets the broadphase handle when a body is added and clears it on removal. It does not
// tell which world holds the body; Contains answers that.
bool InAnyWorld(const btRigidBody& body)
{
	return body.getBroadphaseHandle() != nullptr;
}

bool IsFinite(const glm::vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The rotation that turns +Y onto the unit normal n.
glm::mat3 RotationFromUp(glm::vec3 n)
{
	const glm::vec3 up(0.0f, 1.0f, 0.0f);
	const float length = glm::length(n);
	// Written as a negated comparison so that a NaN length also ends here, along with zero.
	if (!(length > 0.0f) || !std::isfinite(length))
	{
		return glm::mat3(1.0f);
	}
	n /= length;
	// The cross product is (n.z, 0, -n.x). For n = (1, 0, 0) the axis is (0, 0, -1), and a turn of
	// pi/2 about it takes +Y to +X. The axis need not have unit length, since glm::rotate
	// normalises it.
	const glm::vec3 axis = glm::cross(up, n);
	// Parallel to the y axis, whether exactly or not: no axis to turn about.
	if (!(glm::length(axis) > 0.0f))
	{
		return glm::mat3(1.0f);
	}
	constexpr float epsilon = 1.1920929e-7f;
	if (std::abs(n.x - up.x) < epsilon && std::abs(n.y - up.y) < epsilon && std::abs(n.z - up.z) < epsilon)
	{
		return glm::mat3(1.0f);
	}
	// Rounding can push the dot product slightly past 1, where acos would return NaN.
	const float angle = std::acos(std::clamp(glm::dot(up, n), -1.0f, 1.0f));
	return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, axis));
}
} // namespace

// Does nothing once the service is gone; by then the destructor of DynamicsSystem has already
// detached its bodies. A body held by a different world is left there, because RemoveRigidBody
// checks membership.
void LeaveWorld(btRigidBody& body)
{
	if (InAnyWorld(body) && Locator::dynamicsSystem)
	{
		Locator::dynamicsSystem.value().RemoveRigidBody(body);
	}
}

DynamicsSystem::DynamicsSystem()
{
	btDefaultCollisionConstructionInfo info;
	// With null pools the configuration allocates its own, sized by the two limits of 4096
	// elements below.
	info.m_persistentManifoldPool = nullptr;
	info.m_collisionAlgorithmPool = nullptr;
	info.m_defaultMaxPersistentManifoldPoolSize = 4096;
	info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
	info.m_customCollisionAlgorithmMaxElementSize = 0;
	info.m_useEpaPenetrationAlgorithm = 1;
	_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
	_dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
	_broadphase = std::make_unique<btDbvtBroadphase>(nullptr);
	_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
	// The world keeps plain pointers to these four parts, so they must exist before it and outlive
	// it.
	_world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
	                                                   _configuration.get());
	_world->setGravity(btVector3(0.0f, -10.0f, 0.0f));
}

DynamicsSystem::~DynamicsSystem()
{
	// The bodies outlive this world: none may keep a proxy of its broadphase.
	auto& objects = _world->getCollisionObjectArray();
	// Removal shrinks the array, so the loop ends when it is empty. Taking the last object each
	// time means no other one has to move.
	while (objects.size() > 0)
	{
		btCollisionObject* object = objects[objects.size() - 1];
		if (auto* body = btRigidBody::upcast(object))
		{
			_world->removeRigidBody(body);
		}
		else
		{
			_world->removeCollisionObject(object);
		}
	}
	// The world goes first because it points at all the other parts, and the dispatcher goes
	// before the configuration whose pools it uses.
	_world.reset();
	_solver.reset();
	_broadphase.reset();
	_dispatcher.reset();
	_configuration.reset();
}

void DynamicsSystem::Reset()
{
	// The bodies are collected first because each removal reorders the world's object array, and a
	// loop over that array would skip some. Collision objects that are not rigid bodies stay in
	// the world.
	std::vector<btRigidBody*> bodies;
	const auto& objects = _world->getCollisionObjectArray();
	bodies.reserve(static_cast<size_t>(objects.size()));
	for (int i = 0; i < objects.size(); ++i)
	{
		if (auto* body = btRigidBody::upcast(objects[i]))
		{
			bodies.push_back(body);
		}
	}
	for (auto* body : bodies)
	{
		_world->removeRigidBody(body);
	}
}

void DynamicsSystem::Update(std::chrono::microseconds dt)
{
	// Bullet carries time short of a step over to the next call: two frames of 10 ms give no step,
	// then one, with about 3.3 ms left. A 40 ms frame is worth two steps, of which one runs and
	// one is dropped.
	_world->stepSimulation(static_cast<float>(dt.count()) / 1'000'000.0f, 1, 1.0f / 60.0f);
}

// There is no membership check here, so the body must not be in a world yet.
void DynamicsSystem::AddRigidBody(btRigidBody* body)
{
	_world->addRigidBody(body);
}

// Can be called again after new entities appear: bodies already in a world are skipped and keep
// their tags.
void DynamicsSystem::RegisterRigidBodies()
{
	auto& registry = Locator::ecsRegistry.value();
	auto* storage = registry.FindStorage<components::RigidBody>();
	if (storage == nullptr)
	{
		return;
	}
	for (size_t position = storage->Size(); position-- > 0;)
	{
		btRigidBody& body = *storage->GetAt(position).body;
		// Added twice, the world would list it twice and free its proxy once.
		if (InAnyWorld(body))
		{
			continue;
		}
		body.setUserIndex(k_EntityBody);
		// The id is stored bit for bit in a signed int, so a reader has to cast it back to
		// unsigned.
		body.setUserIndex2(static_cast<int>(registry::ToIntegral(storage->At(position))));
		body.setUserPointer(this);
		_world->addRigidBody(&body);
	}
}

void DynamicsSystem::RegisterIslandRigidBodies(LandIslandInterface& island)
{
	auto& blocks = island.GetBlocks();
	for (uint32_t i = 0; i < blocks.size(); ++i)
	{
		btRigidBody& body = blocks[i].GetRigidBody();
		if (InAnyWorld(body))
		{
			continue;
		}
		body.setUserIndex(k_BlockBody);
		// The tag is the block's position, so it names the right block only while the order of the
		// island's blocks stays the same.
		body.setUserIndex2(static_cast<int>(i));
		body.setUserPointer(this);
		_world->addRigidBody(&body);
	}
}

void DynamicsSystem::UpdatePhysicsTransforms()
{
	auto& registry = Locator::ecsRegistry.value();
	registry.View<components::Transform, components::RigidBody>().Each(
	    [&registry](components::Transform& transform, components::RigidBody& rigidBody)
	    {
		    btTransform worldTransform;
		    // The motion state is preferred because Bullet writes interpolated poses to it between
		    // fixed steps, which gives smoother movement than the body's own transform.
		    if (const btMotionState* state = rigidBody.body->getMotionState())
		    {
			    state->getWorldTransform(worldTransform);
		    }
		    else
		    {
			    worldTransform = rigidBody.body->getWorldTransform();
		    }
		    const btVector3& origin = worldTransform.getOrigin();
		    const btQuaternion rotation = worldTransform.getRotation();
		    transform.position = glm::vec3(origin.x(), origin.y(), origin.z());
		    // glm::quat takes w first, whereas Bullet stores it last. The entity's scale is left
		    // as it was.
		    transform.rotation = glm::mat3_cast(glm::quat(rotation.w(), rotation.x(), rotation.y(), rotation.z()));
		    registry.SetDirty();
	    });
}

std::optional<std::pair<components::Transform, RigidBodyTag>>
DynamicsSystem::RayCastClosestHit(const glm::vec3& origin, const glm::vec3& direction, float length) const
{
	// The direction is not normalised: with a direction of length 2 and a length of 10 the segment
	// is 20 units long.
	const glm::vec3 end = origin + direction * length;
	// Checking the end point also catches a product that overflowed to infinity, and the
	// comparison rejects a segment without extent.
	if (!IsFinite(origin) || !IsFinite(end) || end == origin)
	{
		return std::nullopt;
	}
	const btVector3 from(origin.x, origin.y, origin.z);
	const btVector3 to(end.x, end.y, end.z);
	btCollisionWorld::ClosestRayResultCallback callback(from, to);
	_world->rayTest(from, to, callback);
	if (!callback.hasHit())
	{
		return std::nullopt;
	}

	components::Transform transform;
	transform.position =
	    glm::vec3(callback.m_hitPointWorld.x(), callback.m_hitPointWorld.y(), callback.m_hitPointWorld.z());
	const glm::vec3 normal(callback.m_hitNormalWorld.x(), callback.m_hitNormalWorld.y(), callback.m_hitNormalWorld.z());
	transform.rotation = RotationFromUp(normal);
	transform.scale = glm::vec3(1.0f);

	const btCollisionObject* hit = callback.m_collisionObject;
	const RigidBodyTag tag { hit->getUserIndex(), hit->getUserIndex2(), hit->getUserPointer() };
	return std::make_pair(transform, tag);
}

bool DynamicsSystem::Contains(const btRigidBody& body) const
{
	const int index = body.getWorldArrayIndex();
	const auto& objects = _world->getCollisionObjectArray();
	// The index is only a position in the array of whichever world holds the body, so the pointer
	// comparison is needed to rule out another world's body with the same index.
	return index >= 0 && index < objects.size() && objects[index] == &body;
}

void DynamicsSystem::RemoveRigidBody(btRigidBody& body)
{
	if (Contains(body))
	{
		_world->removeRigidBody(&body);
	}
}

} // namespace velmorand::ecs::systems
