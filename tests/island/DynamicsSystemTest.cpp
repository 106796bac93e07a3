// The physics world: island and entity bodies, stepping, transforms and rays, and
// bodies that outlive or predecease the world.

#include "ECS/Systems/DynamicsSystem.h"

#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "island/IslandTestSupport.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btDefaultMotionState.h>
#include <limits>

namespace velmorand::testing
{
namespace
{
using ecs::components::RigidBody;
using ecs::components::Transform;
using ecs::systems::DynamicsSystem;

// World height of one altitude step: ground at altitude 30 lies at y = 20.1.
constexpr float k_Up = 0.67f;

// An island from Load is a local of the test body, so unless a test resets the world itself, the
// blocks are destroyed while the world that holds their bodies still exists.
class Dynamics : public IslandTest
{
protected:
	void SetUp() override
	{
		IslandTest::SetUp();
		Locator::ecsRegistry.emplace();
		// The Locator owns the system and this pointer only borrows it, so a test that resets the
		// Locator entry clears the pointer as well.
		dynamics = &Locator::dynamicsSystem.emplace<DynamicsSystem>();
	}

	// Two flat blocks side by side at altitude 30, and a third whose ground rises
	// along x by one altitude step per cell.
	static IslandSpec Ground()
	{
		auto slope = MakeIslandBlock(0, 1);
		for (uint32_t x = 0; x < 17; ++x)
		{
			for (uint32_t z = 0; z < 17; ++z)
			{
				// Cells are stored x first, 17 to each x. The highest altitude, 16 * 10 = 160,
				// still fits the byte.
				slope.cells[x * 17 + z].altitude = static_cast<uint8_t>(x * 10);
			}
		}
		// The order fixes the block indices 0, 1 and 2 that ray hits report in userIndex2. A block
		// spans 160 units, 16 cells of 10, so the second starts at x = 160 and the slope at z =
		// 160.
		return OneCountry({ MakeIslandBlock(0, 0, 30), MakeIslandBlock(1, 0, 30), slope });
	}

	// Creates an entity with a box centred on the given point, but leaves the body out of the
	// world until RegisterRigidBodies runs. Mass 0 makes the body static in Bullet, so it needs no
	// inertia. All boxes share the fixture's shape by address; that member is destroyed after
	// TearDown has reset the registry, so it outlives the bodies that point to it.
	registry::Entity AddBox(glm::vec3 at, float mass = 1.0f)
	{
		auto& registry = Locator::ecsRegistry.value();
		const auto entity = registry.Create();
		btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &box, btVector3(0, 0, 0));
		if (mass > 0)
		{
			box.calculateLocalInertia(mass, info.m_localInertia);
		}
		registry.Emplace<Transform>(entity);
		registry.Emplace<RigidBody>(entity, info, btTransform(btMatrix3x3::getIdentity(), btVector3(at.x, at.y, at.z)));
		return entity;
	}

	[[nodiscard]] int Bodies() const { return dynamics->GetWorld().getNumCollisionObjects(); }
	[[nodiscard]] auto Down(float x, float z) const
	{
		// Starts at y = 500, above the slope's top at 160 * 0.67 = 107.2 and above the boxes these
		// tests add.
		return dynamics->RayCastClosestHit({ x, 500.0f, z }, { 0.0f, -1.0f, 0.0f }, 1e10f);
	}

	// Half extents, so the box is 4 units wide and its top lies 2 above its centre.
	btBoxShape box { btVector3(2, 2, 2) };
	DynamicsSystem* dynamics = nullptr;
};

TEST_F(Dynamics, RayDownHitsTheBlockWithItsTag)
{
	const auto island = Load(Ground());
	dynamics->RegisterIslandRigidBodies(*island);
	EXPECT_EQ(Bodies(), 3);

	// x = 245 lies between 160 and 320, inside the second block, hence index 1 below.
	const auto hit = Down(245.0f, 35.0f);
	ASSERT_TRUE(hit.has_value());
	EXPECT_NEAR(hit->first.position.x, 245.0f, 1e-3f);
	EXPECT_NEAR(hit->first.position.y, 30 * k_Up, 1e-3f);
	EXPECT_NEAR(hit->first.position.z, 35.0f, 1e-3f);
	// On flat ground the normal already points up, so the rotation is exactly the identity.
	EXPECT_EQ(hit->first.rotation, glm::mat3(1.0f));
	EXPECT_EQ(hit->first.scale, glm::vec3(1.0f));
	// userIndex tells the kinds of body apart: 0 for an island block, 1 for an entity. userIndex2
	// then holds the block index or the entity id.
	EXPECT_EQ(hit->second.userIndex, 0);
	EXPECT_EQ(hit->second.userIndex2, 1);
	EXPECT_EQ(hit->second.userPointer, dynamics);

	const auto first = Down(5.0f, 5.0f);
	ASSERT_TRUE(first.has_value());
	EXPECT_EQ(first->second.userIndex2, 0);
}

TEST_F(Dynamics, SlopeRotationTurnsUpOntoTheNormal)
{
	const auto island = Load(Ground());
	dynamics->RegisterIslandRigidBodies(*island);
	// z = 165 is just inside the slope block, and x = 55 is halfway between the cells of altitude
	// 50 and 60.
	const auto hit = Down(55.0f, 165.0f);
	ASSERT_TRUE(hit.has_value());
	EXPECT_EQ(hit->second.userIndex2, 2);
	// The ground rises 10 altitude steps, 6.7 units, for each 10 units of x, so the normal leans
	// towards negative x.
	const glm::vec3 normal = glm::normalize(glm::vec3(-10 * k_Up, 10.0f, 0.0f));
	const glm::vec3 turned = hit->first.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
	EXPECT_NEAR(turned.x, normal.x, 1e-5f);
	EXPECT_NEAR(turned.y, normal.y, 1e-5f);
	EXPECT_NEAR(turned.z, normal.z, 1e-5f);
	// Interpolated altitude 55 gives a height of 36.85.
	EXPECT_NEAR(hit->first.position.y, 55.0f * k_Up, 1e-3f);
}

TEST_F(Dynamics, RaysThatCannotHitMiss)
{
	const auto island = Load(Ground());
	dynamics->RegisterIslandRigidBodies(*island);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case
	{
		glm::vec3 origin;
		glm::vec3 direction;
		float length;
	};
	// Apart from the upward ray, each case spoils one part of a ray that would otherwise hit the
	// first block. The ray of length 50 stops at y = 50, well above the surface at 20.1.
	for (const Case& c : {
	         Case { { 5, 100, 5 }, { 0, 1, 0 }, 1e10f }, // upward
	         Case { { 5, 100, 5 }, { 0, -1, 0 }, 0.0f }, // zero length
	         Case { { 5, 100, 5 }, { 0, 0, 0 }, 1e10f }, // no direction
	         Case { { 5, 100, 5 }, { 0, -1, 0 }, nan }, Case { { nan, 100, 5 }, { 0, -1, 0 }, 1000.0f },
	         Case { { 5, 100, 5 }, { 0, -inf, 0 }, 1000.0f },
	         Case { { 5, 100, 5 }, { 0, -1, 0 }, 50.0f }, // ends above the ground
	     })
	{
		SCOPED_TRACE(::testing::Message() << c.direction.y << " x " << c.length);
		EXPECT_FALSE(dynamics->RayCastClosestHit(c.origin, c.direction, c.length).has_value());
	}
	// The same spot does hit with a proper ray, so the misses above come from the ray arguments
	// and not from an empty world.
	EXPECT_TRUE(Down(5, 5).has_value());
	// Reset takes the bodies out while the island that owns them is still alive.
	dynamics->Reset();
	EXPECT_EQ(Bodies(), 0);
	EXPECT_FALSE(Down(5, 5).has_value());
}

TEST_F(Dynamics, EntityBodiesAreTaggedWithTheirIdAndRegisteredOnce)
{
	const auto island = Load(Ground());
	// Two entities come first, so the id compared below belongs to the third one created and not
	// to the first.
	auto& registry = Locator::ecsRegistry.value();
	(void)registry.Create();
	(void)registry.Create();
	const auto entity = AddBox({ 5, 100, 5 }, 0.0f);
	dynamics->RegisterIslandRigidBodies(*island);
	// Both kinds of registration run twice; a body added again would push the count past 3 blocks
	// plus 1 box.
	dynamics->RegisterIslandRigidBodies(*island);
	dynamics->RegisterRigidBodies();
	dynamics->RegisterRigidBodies();
	EXPECT_EQ(Bodies(), 4);

	const auto hit = Down(5, 5);
	ASSERT_TRUE(hit.has_value());
	// The box hides the ground: its centre at 100 plus the half extent of 2 gives 102.
	EXPECT_NEAR(hit->first.position.y, 102.0f, 1e-3f);
	EXPECT_EQ(hit->second.userIndex, 1);
	EXPECT_EQ(hit->second.userIndex2, static_cast<int32_t>(registry::ToIntegral(entity)));
	EXPECT_EQ(hit->second.userPointer, dynamics);
}

TEST_F(Dynamics, RegisterWithoutBodiesAddsNothing)
{
	dynamics->RegisterRigidBodies();
	EXPECT_EQ(Bodies(), 0);
}

TEST_F(Dynamics, AFallingBoxMovesItsTransform)
{
	const auto island = Load(Ground());
	dynamics->RegisterIslandRigidBodies(*island);
	const auto entity = AddBox({ 5, 100, 5 });
	dynamics->RegisterRigidBodies();
	auto& registry = Locator::ecsRegistry.value();

	// A step of zero time must leave the body, and so the copied transform, exactly where it was
	// placed.
	dynamics->Update(std::chrono::microseconds(0));
	dynamics->UpdatePhysicsTransforms();
	EXPECT_EQ(registry.Get<Transform>(entity).position, glm::vec3(5, 100, 5));

	// 30 frames of 1/60 s make 0.5 s, and 0.5 * 10 * 0.5² = 1.25 units of fall, so y ends near
	// 98.7.
	for (int frame = 0; frame < 30; ++frame)
	{
		dynamics->Update(std::chrono::microseconds(16'667));
	}
	dynamics->UpdatePhysicsTransforms();
	const auto& transform = registry.Get<Transform>(entity);
	btTransform state;
	registry.Get<RigidBody>(entity).motionState->getWorldTransform(state);
	// About half a second of falling at g = 10.
	EXPECT_LT(transform.position.y, 99.0f);
	EXPECT_GT(transform.position.y, 98.5f);
	// Compared exactly, because the transform takes its position from the motion state without
	// further arithmetic.
	EXPECT_EQ(transform.position.y, state.getOrigin().y());
	EXPECT_EQ(transform.position.x, state.getOrigin().x());

	// A frame five steps long still simulates one step.
	const float before = registry.Get<RigidBody>(entity).body->getLinearVelocity().y();
	dynamics->Update(std::chrono::microseconds(83'333));
	const float after = registry.Get<RigidBody>(entity).body->getLinearVelocity().y();
	// One step adds -10 / 60 = -0.167 to the velocity; five steps would add -0.833, far outside
	// the tolerance.
	EXPECT_NEAR(after - before, -10.0f / 60.0f, 1e-3f);
}

TEST_F(Dynamics, BodiesLeaveTheWorldBeforeTheyGo)
{
	const auto island = Load(Ground());
	dynamics->RegisterIslandRigidBodies(*island);
	const auto entity = AddBox({ 5, 100, 5 });
	AddBox({ 300, 100, 5 });
	dynamics->RegisterRigidBodies();
	ASSERT_EQ(Bodies(), 5);

	// An entity destroyed between steps.
	dynamics->Update(std::chrono::microseconds(16'667));
	// Destroying the entity must also take its body out of the world, or the next step would work
	// on freed memory.
	Locator::ecsRegistry.value().Destroy(entity);
	EXPECT_EQ(Bodies(), 4);
	dynamics->Update(std::chrono::microseconds(16'667));
	dynamics->UpdatePhysicsTransforms();
	// With the box gone, the ray reaches the island block beneath it.
	EXPECT_EQ(Down(5, 5)->second.userIndex, 0);

	// A world that goes first lets every body go.
	Locator::dynamicsSystem.reset();
	// The system is gone, so the borrowed pointer would dangle.
	dynamics = nullptr;
	// Bullet clears this handle when a body is removed from its world. The island is destroyed
	// after the world here, so a handle left set would point into a freed broadphase.
	EXPECT_EQ(island->GetBlocks()[0].GetRigidBody().getBroadphaseHandle(), nullptr);
}

TEST_F(Dynamics, TwoLevelLoadsWithARegistryResetBetween)
{
	const auto path = Write(Ground());
	for (int level = 0; level < 2; ++level)
	{
		SCOPED_TRACE(level);
		Locator::ecsRegistry.value().Reset();
		InitializeLevel(path);
		// Taken from the Locator after the level is loaded, so the test does not rely on the
		// fixture's pointer still naming the current system.
		auto& world = Locator::dynamicsSystem.value();
		world.RegisterIslandRigidBodies(Locator::landIsland.value());
		AddBox({ 5, 100, 5 });
		world.RegisterRigidBodies();
		world.Update(std::chrono::microseconds(16'667));
		world.UpdatePhysicsTransforms();
		// Three blocks and one box in both rounds; bodies left over from the first level would
		// raise the second count.
		EXPECT_EQ(dynamic_cast<DynamicsSystem&>(world).GetWorld().getNumCollisionObjects(), 4);
	}
	// The shutdown order: the world, then the island, then the registry.
	Locator::dynamicsSystem.reset();
	Locator::landIsland.reset();
	Locator::ecsRegistry.reset();
	dynamics = nullptr;
}

} // namespace
} // namespace velmorand::testing
