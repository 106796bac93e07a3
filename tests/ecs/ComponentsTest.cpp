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
#include <memory>
#include <vector>

namespace velmorand::ecs::components
{
namespace
{

using registry::Entity;

TEST(StreamNode, LinksTheNearestEarlierNodeWithinOneHundredUnits)
{
	Stream stream;
	for (const float x : { 0.0f, 50.0f, 200.0f, 25.0f })
	{
		stream.AddPoint(glm::vec3(x, 3.0f, 10.0f));
	}
	const auto& nodes = stream.nodes;
	ASSERT_EQ(nodes.size(), 4u);
	EXPECT_TRUE(nodes[0]->edges.empty());
	ASSERT_EQ(nodes[1]->edges.size(), 1u);
	EXPECT_EQ(nodes[1]->edges[0], nodes[0]);
	EXPECT_TRUE(nodes[2]->edges.empty()) << "nearest is 150 away";
	ASSERT_EQ(nodes[3]->edges.size(), 1u);
	EXPECT_EQ(nodes[3]->edges[0], nodes[0]) << "of two equally near nodes the first wins";

	// Exactly 100 is too far; the distance takes all three axes.
	const StreamNode far(glm::vec3(0.0f, 103.0f, 10.0f), { nodes[0] });
	EXPECT_TRUE(far.edges.empty());
	const StreamNode near(glm::vec3(60.0f, 80.0f, 10.0f),
	                      { std::make_shared<const StreamNode>(glm::vec3(0.0f, 0.0f, 10.0f)) });
	EXPECT_TRUE(near.edges.empty()) << "distance exactly 100";
}

TEST(StreamNode, LongChainsShareTheirNodesAndReleaseFlat)
{
	// Each point links to the one before: copying the links would make 50 million
	// nodes, and releasing the chain from its head would recurse 10,000 deep.
	auto stream = std::make_unique<Stream>();
	for (int i = 0; i < 10000; ++i)
	{
		stream->AddPoint(glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
	}
	for (size_t i = 1; i < stream->nodes.size(); ++i)
	{
		ASSERT_EQ(stream->nodes[i]->edges.size(), 1u);
		ASSERT_EQ(stream->nodes[i]->edges[0], stream->nodes[i - 1]);
	}
	Stream moved = std::move(*stream);
	stream.reset();
	Stream copy;
	copy = moved;
	EXPECT_EQ(copy.nodes.back()->edges[0], moved.nodes[moved.nodes.size() - 2]);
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
