#include "ECS/Components/Abode.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btDefaultMotionState.h>
#include <gtest/gtest.h>
#include <vector>

namespace velmorand::ecs::components
{
namespace
{

using registry::Entity;

TEST(StreamNode, LinksTheNearestEarlierNodeWithinOneHundredUnits)
{
	std::vector<StreamNode> nodes;
	for (const float x : { 0.0f, 50.0f, 200.0f, 25.0f })
	{
		nodes.emplace_back(glm::vec3(x, 3.0f, 10.0f), nodes);
	}
	ASSERT_EQ(nodes.size(), 4u);
	EXPECT_TRUE(nodes[0].edges.empty());
	ASSERT_EQ(nodes[1].edges.size(), 1u);
	EXPECT_EQ(nodes[1].edges[0].position.x, 0.0f);
	EXPECT_TRUE(nodes[2].edges.empty()) << "nearest is 150 away";
	ASSERT_EQ(nodes[3].edges.size(), 1u);
	EXPECT_EQ(nodes[3].edges[0].position.x, 0.0f) << "of two equally near nodes the first wins";

	// Exactly 100 is too far; the distance takes all three axes.
	const StreamNode far(glm::vec3(0.0f, 103.0f, 10.0f), { nodes[0] });
	EXPECT_TRUE(far.edges.empty());
	const StreamNode near(glm::vec3(60.0f, 80.0f, 10.0f), { StreamNode(glm::vec3(0.0f, 0.0f, 10.0f)) });
	EXPECT_TRUE(near.edges.empty()) << "distance exactly 100";
}

TEST(StreamNode, EdgesAreSnapshots)
{
	std::vector<StreamNode> nodes;
	nodes.emplace_back(glm::vec3(0.0f), nodes);
	nodes.emplace_back(glm::vec3(10.0f, 0.0f, 0.0f), nodes); // copies node 0 (no edges)
	nodes.emplace_back(glm::vec3(-5.0f, 0.0f, 0.0f), nodes); // copies node 0 as well
	nodes[0].edges.push_back(nodes[2]);
	nodes[0].position.y = 99.0f;

	EXPECT_TRUE(nodes[1].edges[0].edges.empty());
	EXPECT_EQ(nodes[1].edges[0].position.y, 0.0f);

	const StreamNode later(glm::vec3(1.0f, 99.0f, 0.0f), nodes);
	ASSERT_EQ(later.edges.size(), 1u);
	EXPECT_EQ(later.edges[0].edges.size(), 1u) << "a copy takes the node's own edges along";
}

TEST(RigidBody, StartsAtTheTransformAndKeepsItsAddressInTheRegistry)
{
	btSphereShape shape(1.0f);
	btRigidBody::btRigidBodyConstructionInfo info(2.0f, nullptr, &shape, btVector3(0, 0, 0));
	const btTransform start(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(1, 2, 3));

	ecs::Registry registry;
	const Entity first = registry.Create();
	const Entity second = registry.Create();
	registry.Emplace<RigidBody>(first, info, start);
	const RigidBody& component = registry.Emplace<RigidBody>(second, info, btTransform::getIdentity());

	btRigidBody* body = component.body.get();
	EXPECT_EQ(body->getMotionState(), component.motionState.get());
	btTransform motion;
	component.motionState->getWorldTransform(motion);
	EXPECT_EQ(motion.getOrigin(), btVector3(0, 0, 0));

	const RigidBody& moved = registry.Get<RigidBody>(first);
	EXPECT_EQ(moved.body->getWorldTransform().getOrigin(), btVector3(1, 2, 3));
	EXPECT_EQ(moved.motionState->m_startWorldTrans.getOrigin(), btVector3(1, 2, 3));
	EXPECT_EQ(moved.motionState->m_centerOfMassOffset.getOrigin(), btVector3(0, 0, 0));
	EXPECT_FLOAT_EQ(moved.body->getInvMass(), 0.5f);

	// Removing the first moves the second's component into its place; the body the
	// physics world would hold stays where it was.
	registry.Remove<RigidBody>(first);
	EXPECT_EQ(registry.Get<RigidBody>(second).body.get(), body);
	EXPECT_EQ(body->getMotionState(), registry.Get<RigidBody>(second).motionState.get());
}

TEST(Components, DefaultsThatCallersRelyOn)
{
	const StoragePit pit;
	for (const Entity pot : pit.pots)
	{
		EXPECT_EQ(registry::ToIntegral(pot), 0u) << "0, not the null entity";
	}
	EXPECT_EQ(registry::ToIntegral(pit.extraPot), 0u);

	const Villager villager;
	EXPECT_TRUE(villager.abode == registry::null) << "homeless";
	EXPECT_TRUE(villager.town == registry::null);
	EXPECT_EQ(villager.health, 100);
	EXPECT_EQ(villager.hunger, 100);

	const Transform transform;
	EXPECT_EQ(transform.rotation, glm::mat3(1.0f));
	EXPECT_EQ(transform.scale, glm::vec3(1.0f));

	const MoveStateOrbitTag tag;
	EXPECT_EQ(tag.clockwise, MoveStateClockwise::Undefined);
	EXPECT_EQ(tag.nextPosition, glm::vec2(0.0f));
	EXPECT_TRUE(WallHugObjectReference {}.entity == registry::null);
}

} // namespace
} // namespace velmorand::ecs::components
