#include "ECS/Components/Abode.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btDefaultMotionState.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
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

// The index finds what the walk of every earlier node finds (StreamNode's own
// constructor), to the bit: ties, distances of exactly 100, cell edges, signed zeros,
// the same place again, coordinates past 2^40 and ones that are not finite.
TEST(StreamNode, TheIndexLinksAsTheWalkOfEveryNodeDoes)
{
	constexpr float kInf = std::numeric_limits<float>::infinity();
	constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
	const auto walked = [](const std::vector<glm::vec3>& points)
	{
		Stream stream;
		for (const auto& p : points)
		{
			EXPECT_TRUE(stream.AddPoint(p));
		}
		for (size_t i = 0; i < points.size(); ++i)
		{
			const std::vector<std::shared_ptr<const StreamNode>> earlier(stream.nodes.begin(),
			                                                             stream.nodes.begin() + i);
			const StreamNode reference(points[i], earlier);
			ASSERT_EQ(stream.nodes[i]->edges, reference.edges) << "point " << i << " of " << points.size();
		}
	};
	std::mt19937 random(7);
	const auto near = [&](float at, float spread)
	{ return at + std::uniform_real_distribution<float>(-spread, spread)(random); };
	std::vector<glm::vec3> cells; // about the edges of cells, on half units: many equally near
	for (int i = 0; i < 1500; ++i)
	{
		const float edge = 128.0f * static_cast<float>(i % 5 - 2);
		cells.emplace_back(std::round(near(edge, 60.0f) * 2.0f) / 2.0f, std::round(near(0.0f, 3.0f)),
		                   std::round(near(edge, 90.0f) * 2.0f) / 2.0f);
	}
	const std::vector<std::vector<glm::vec3>> rows {
		cells,
		// Exactly 100 links not, just under it does; the same place twice, signed zeros.
		{ { 0, 0, 0 }, { 100, 0, 0 }, { -0.0f, 0, -0.0f }, { 60, 80, 0 }, { 99.99999f, 0, 0 }, { 0, 0, 0 } },
		{ { 127.99999f, 0, 0 }, { 128.0f, 0, 0 }, { 256.0f, 0, 50 }, { 255.99998f, 0, -50 }, { -128.0f, 0, 0 } },
		// Past 2^40 floats lie 2^17 apart: only the same value is near.
		{ { 1.1e12f, 5, 5 }, { 1.1e12f, 5, 6 }, { -3e38f, 0, 0 }, { -3e38f, 0, 10 }, { 1099511627776.0f, 0, 0 } },
		// A first node that is not a number ends every search; later ones are passed over.
		{ { kNaN, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } },
		{ { 1, 0, 0 }, { kNaN, 1, 0 }, { 2, 0, 0 }, { kInf, 0, 0 }, { kInf, 0, 1 }, { 3, kNaN, 0 }, { 4, 0, 0 } },
		{ { kInf, 0, 0 }, { 5, 0, 0 }, { 6, 0, 0 }, { -kInf, 0, 0 } },
	};
	for (const auto& points : rows)
	{
		walked(points);
	}
}

// A point's link looks at the nodes near it, not at the whole stream; more than
// k_MostSearched of them near it and it is refused, with nothing appended, while the
// same place again stands for one node.
TEST(StreamNode, APointsLinkSearchesTheNodesNearItOnly)
{
	Stream river;
	for (int i = 0; i < 10000; ++i)
	{
		ASSERT_TRUE(river.AddPoint(
		    glm::vec3(static_cast<float>(i % 1000) * 5.0f, 0.0f, static_cast<float>(i / 1000) * 500.0f)));
	}
	const auto link = river.FindLink(glm::vec3(2500.0f, 0.0f, 2500.0f));
	EXPECT_LE(link.searched, 3u * 128u / 5u + 3u);
	ASSERT_NE(link.node, Stream::Link::k_None);
	EXPECT_EQ(river.nodes[link.node]->position, glm::vec3(2500.0f, 0.0f, 2500.0f));

	Stream crowded;
	for (uint32_t i = 0; i < 5000; ++i)
	{
		ASSERT_TRUE(crowded.AddPoint(glm::vec3(1.0f)));
	}
	for (uint32_t i = 1; i <= Stream::k_MostSearched; ++i)
	{
		ASSERT_TRUE(crowded.AddPoint(glm::vec3(1.0f + static_cast<float>(i) / 1024.0f, 1.0f, 1.0f)));
	}
	EXPECT_EQ(crowded.nodes[4999]->edges[0], crowded.nodes.front()) << "the same place links to its first";
	const size_t made = crowded.nodes.size();
	EXPECT_FALSE(crowded.AddPoint(glm::vec3(200.0f, 1.0f, 1.0f)));
	EXPECT_TRUE(crowded.FindLink(glm::vec3(200.0f, 1.0f, 1.0f)).crowded);
	EXPECT_EQ(crowded.nodes.size(), made);
	EXPECT_TRUE(crowded.AddPoint(glm::vec3(400.0f, 1.0f, 1.0f))) << "three cells away";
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
