/*
 * Tests the entity factories by creating one object at a time in the fixture's world and reading
 * its components back from the registry. A test first writes record fields into the zeroed
 * information image and loads small box meshes, because the factories take mesh indices, speeds
 * and kinds from there. The first tests check the ground circle derived from a mesh box, and the
 * next ones cover objects, refused indices, rigid bodies, lamps, temples and creatures. The last
 * group, built on a second fixture with two villager records, follows villagers through creation,
 * walking and the choice of town and home. Services that the base fixture does not create are
 * reset at the end of the test that made them.
 */
#include "3D/CreatureMeshNames.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Archetypes/CreatureArchetype.h"
#include "ECS/Archetypes/ObjectArchetypes.h"
#include "ECS/Archetypes/SettlementArchetypes.h"
#include "ECS/Archetypes/VillagerArchetype.h"
#include "ECS/Components/Abode.h"
#include "ECS/Components/Creature.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/LivingAction.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Temple.h"
#include "ECS/Components/Town.h"
#include "ECS/Components/Tree.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapProduction.h"
#include "ECS/Systems/DynamicsSystem.h"
#include "ECS/Systems/MoveState.h"
#include "ECS/Systems/PathfindingSystem.h"
#include "Resources/ResourceId.h"
#include "ecs/ArchetypeWorld.h"
#include "fixtures/HeightOnlyIsland.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmorand::ecs::archetypes
{
namespace
{

using namespace components;
using registry::Entity;
using Archetypes = testing::ArchetypeWorld;

// Absolute, not relative, so it suits the small positions, unit rotations and scales compared
// here. The circle test uses its own wider bound for x and z, whose values are in the hundreds.
constexpr float k_Tolerance = 1e-5f;

// Checks each component on its own, so a failure shows which axis is off.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
	EXPECT_NEAR(actual.x, expected.x, k_Tolerance);
	EXPECT_NEAR(actual.y, expected.y, k_Tolerance);
	EXPECT_NEAR(actual.z, expected.z, k_Tolerance);
}

// glm matrices are indexed by column, so each pass hands one column to the vector overload.
void ExpectNear(const glm::mat3& actual, const glm::mat3& expected)
{
	for (int c = 0; c < 3; ++c)
	{
		ExpectNear(actual[c], expected[c]);
	}
}

// Compares the whole message, not a part of it. ADD_FAILURE records the failure without throwing,
// so the catch below does not see it. An exception of another type leaves this function and fails
// the test through gtest.
void ExpectOutOfRange(const std::function<void()>& call, const char* text = "invalid array<T, N> subscript")
{
	try
	{
		call();
		ADD_FAILURE() << "no exception";
	}
	catch (const std::out_of_range& error)
	{
		EXPECT_STREQ(error.what(), text);
	}
}

// The centre of the circle is the box centre after scale and rotation, moved to the entity's
// position. The long box has half sides 5 and 1 and gets its half diagonal, sqrt(25 + 1). The
// squat box has 2 and 1.75 and gets only the larger half side, 2. The tiny box would give 0.3 and
// is raised to the minimum of 1.
TEST_F(Archetypes, FixedCircleFromTheMeshBox)
{
	AddMesh(1, { -5, 0, -1 }, { 5, 3, 1 });         // 10 x 2: long
	AddMesh(2, { -2, 0, -1.75f }, { 2, 1, 1.75f }); // 4 x 3.5: squat
	AddMesh(3, { -0.2f, 0, -0.3f }, { 0.2f, 1, 0.3f });
	AddMesh(4, { 0, 0, -1 }, { 2, 0, 1 }); // centred at (+1, 0, 0)

	struct Case
	{
		const char* name;
		int32_t mesh;
		Transform transform;
		Fixed expected;
	};
	const glm::vec3 at { 100, 7, 200 };
	// With a quarter turn the off-centre box's centre goes from +1 on x to +1 on z, hence 201.
	// Scaled by 3 it lies 3 along x, hence 103, and its half side of 1 becomes 3. The y scale of 5
	// in the squat row has no effect, as the circle lies on the ground plane.
	const Case cases[] = {
		{ "long box", 1, { at }, { 100, 200, std::sqrt(26.0f) } },
		{ "squat box", 2, { at }, { 100, 200, 2 } },
		{ "tiny box", 3, { at }, { 100, 200, 1 } },
		{ "turned off-centre box", 4, { at, Yaw(glm::half_pi<float>()) }, { 100, 201, 1 } },
		{ "scaled squat box", 2, { at, glm::mat3(1), glm::vec3(2, 5, 2) }, { 100, 200, 4 } },
		{ "scaled off-centre box", 4, { at, glm::mat3(1), glm::vec3(3) }, { 103, 200, 3 } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto fixed = MakeFixedFromMesh(c.mesh, c.transform);
		EXPECT_NEAR(fixed.x, c.expected.x, 1e-4f);
		EXPECT_NEAR(fixed.z, c.expected.z, 1e-4f);
		EXPECT_NEAR(fixed.radius, c.expected.radius, 1e-5f);
	}
}

// Without a box the circle is centred on the position, and the radius is 1 even with a scale of 9:
// neither scale nor rotation is applied to the fallback.
TEST_F(Archetypes, AMeshNotLoadedIsLoggedAndCountsAsAPoint)
{
	testing::LogCapture log("game");
	const auto fixed = MakeFixedFromMesh(77, Transform { { 3, 4, 5 }, Yaw(1.0f), glm::vec3(9) });
	EXPECT_EQ(log.Text(), "[error] Mesh 77 is not loaded\n");
	EXPECT_FLOAT_EQ(fixed.x, 3);
	EXPECT_FLOAT_EQ(fixed.z, 5);
	EXPECT_FLOAT_EQ(fixed.radius, 1);
}

// The object family: one table of what each factory adds.
TEST_F(Archetypes, ObjectFactoriesAddTheirComponentsInPlace)
{
	using v120::AnimatedStaticInfo;
	// Each value is the mesh index that the matching row below expects, written to the record of
	// the type that row creates. Set copies as many bytes as its argument has, so the explicit
	// int32_t fixes the width of the write.
	Set<v120::AnimatedStaticInfo>(3, 272, int32_t { 11 });
	Set<v120::BigForestInfo>(2, 272, int32_t { 12 });
	Set<v120::FeatureInfo>(5, 272, int32_t { 13 });
	Set<v120::TreeInfo>(22, 240, int32_t { 14 });
	Set<v120::MobileObjectInfo>(31, 248, int32_t { 15 });
	Set<v120::MobileStaticInfo>(60, 272, int32_t { 16 });
	// Only the four kinds that get a Fixed circle need a loaded box. Meshes 15 and 16 stay
	// unloaded, since the mobile kinds are checked by resource id alone.
	for (int32_t mesh = 11; mesh <= 14; ++mesh)
	{
		AddMesh(mesh, { -1, 0, -1 }, { 1, 1, 1 });
	}

	const glm::vec3 at { 10, 2, 30 };
	const float angle = 0.5f;
	// One row per factory call: what to create, then what its components must hold. The create
	// functions run later, in the loop, and capture the locals above by reference.
	struct Case
	{
		const char* name;
		std::function<Entity()> create;
		int32_t meshIndex;
		// Compared with the mesh component's extraFlags: 255 for the tree and 1 in the other rows.
		uint8_t secondByte;
		bool fixed;
		bool mobile;
		Transform transform;
		// Checks the component that belongs to this kind alone, after the shared checks have
		// passed over the entity.
		std::function<void(Entity)> kind;
	};
	// The mobile static takes a height above its position (2, so y goes from 2 to 4) and three
	// angles. These are negated and multiplied in the order X, Y, Z, so a vector is turned about z
	// first. The unturned row shows that zero angles give the identity.
	const Case cases[] = {
		{ "animated static",
		  [&] { return AnimatedStaticArchetype::Create(at, 3, angle, 2.0f); },
		  11,
		  1,
		  true,
		  false,
		  { at, Yaw(angle), glm::vec3(2) },
		  [&](Entity e) { EXPECT_EQ(registry->Get<AnimatedStatic>(e).type, 3); } },
		{ "big forest",
		  [&] { return BigForestArchetype::Create(at, BigForestInfo { 2 }, 99, angle, 2.0f); },
		  12,
		  1,
		  true,
		  false,
		  { at, Yaw(angle), glm::vec3(2) },
		  [&](Entity e) { EXPECT_TRUE((registry->AllOf<Forest, BigForest, MorphWithTerrain>(e))); } },
		{ "feature",
		  [&] { return FeatureArchetype::Create(at, FeatureInfo { 5 }, angle, 2.0f); },
		  13,
		  1,
		  true,
		  false,
		  { at, Yaw(angle), glm::vec3(2) },
		  [&](Entity e)
		  {
		      EXPECT_EQ(registry->Get<Feature>(e).type, FeatureInfo { 5 });
		      EXPECT_FALSE(registry->AllOf<RigidBody>(e)) << "its mesh has no hull";
		  } },
		{ "tree",
		  [&] { return TreeArchetype::Create(7, at, TreeInfo { 22 }, true, angle, 2.0f, 1.5f); },
		  14,
		  255,
		  true,
		  false,
		  { at, Yaw(angle), glm::vec3(1.5f) },
		  [&](Entity e)
		  {
		      EXPECT_EQ(registry->Get<Tree>(e).type, TreeInfo { 22 });
		      // The tree takes two sizes: 2.0 is kept in its component, while the last argument,
		      // 1.5, becomes the transform's scale.
		      EXPECT_EQ(registry->Get<Tree>(e).size, 2.0f);
		  } },
		{ "mobile object",
		  [&] { return MobileObjectArchetype::Create(at, MobileObjectInfo { 31 }, angle, 2.0f); },
		  15,
		  1,
		  false,
		  true,
		  { at, Yaw(angle), glm::vec3(2) },
		  [&](Entity e) { EXPECT_EQ(registry->Get<MobileObject>(e).type, MobileObjectInfo { 31 }); } },
		{ "mobile static",
		  [&] { return MobileStaticArchetype::Create(at, MobileStaticInfo { 60 }, 2.0f, 0.1f, 0.2f, 0.3f, 3.0f); },
		  16,
		  1,
		  false,
		  true,
		  { at + glm::vec3(0, 2, 0), RotationX(-0.1f) * RotationY(-0.2f) * RotationZ(-0.3f), glm::vec3(3) },
		  [&](Entity e) { EXPECT_EQ(registry->Get<MobileStatic>(e).type, MobileStaticInfo { 60 }); } },
		{ "mobile static unturned",
		  [&] { return MobileStaticArchetype::Create(at, MobileStaticInfo { 60 }, 2.0f, 0, 0, 0, 1.0f); },
		  16,
		  1,
		  false,
		  true,
		  { at + glm::vec3(0, 2, 0) },
		  [](Entity) {} },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto entity = c.create();
		const auto& transform = registry->Get<Transform>(entity);
		ExpectNear(transform.position, c.transform.position);
		ExpectNear(transform.rotation, c.transform.rotation);
		ExpectNear(transform.scale, c.transform.scale);
		const auto& mesh = registry->Get<Mesh>(entity);
		EXPECT_EQ(mesh.id, resources::MakeResourceId(c.meshIndex));
		EXPECT_EQ(mesh.drawGroup, 0);
		EXPECT_EQ(mesh.extraFlags, c.secondByte);
		EXPECT_EQ(registry->AllOf<Fixed>(entity), c.fixed);
		EXPECT_EQ(registry->AllOf<Mobile>(entity), c.mobile);
		if (c.fixed)
		{
			// The expected circle is computed from the entity's own transform, so the exact
			// comparison of the radii holds only if the factory used the final scale and rotation.
			const auto expected = MakeFixedFromMesh(c.meshIndex, transform);
			EXPECT_EQ(registry->Get<Fixed>(entity).radius, expected.radius);
		}
		c.kind(entity);
	}
}

// The rows try the first index past the end of each table, and for two of them -1 as well. The
// factories create the entity before they look up the record, so a refusal leaves one more entity
// alive but without a Transform.
TEST_F(Archetypes, AnIndexOutsideItsTableThrowsAndLeavesABareEntity)
{
	const glm::vec3 at {};
	// The fixed text names what was out of range, as the script wrote it.
	const std::pair<std::function<Entity()>, std::string> refused[] = {
		{ [&] { return AnimatedStaticArchetype::Create(at, 16, 0, 1); }, "animated static type 16, valid 0..15" },
		{ [&] { return AnimatedStaticArchetype::Create(at, -1, 0, 1); }, "animated static type -1, valid 0..15" },
		{ [&] { return BigForestArchetype::Create(at, BigForestInfo { 4 }, 0, 0, 1); }, "forest type 4, valid 0..3" },
		{ [&] { return FeatureArchetype::Create(at, FeatureInfo { 76 }, 0, 1); }, "feature type 76, valid 0..75" },
		{ [&] { return TreeArchetype::Create(0, at, TreeInfo { 23 }, false, 0, 1, 1); }, "tree type 23, valid 0..22" },
		{ [&] { return MobileObjectArchetype::Create(at, MobileObjectInfo { -1 }, 0, 1); },
		  "mobile object type -1, valid 0..31" },
		{ [&] { return MobileStaticArchetype::Create(at, MobileStaticInfo { 61 }, 0, 0, 0, 0, 1); },
		  "mobile static type 61, valid 0..60" },
		{ [&] { return VillagerArchetype::Create(at, at, 84, 20); }, "villager type 84, valid 0..83" },
		{ [&] { return AbodeArchetype::Create(0, at, 147, 0, 1, 0, 0); }, "abode type 147, valid 0..146" },
	};
	// Made before the loop, so it is not counted among the refused entities; its Transform is the
	// single one expected at the end.
	TownArchetype::Create(0, at, 0, Tribe::CELTIC);
	for (const auto& [create, what] : refused)
	{
		// Taken again for every row, because the entities of earlier refusals stay alive.
		const auto before = registry->Raw().Alive();
		const auto text = "invalid array<T, N> subscript (" + what + ")";
		ExpectOutOfRange([&] { create(); }, text.c_str());
		EXPECT_EQ(registry->Raw().Alive(), before + 1) << "the entity was made";
	}
	EXPECT_EQ(registry->Count<Transform>(), 1u) << "only the town's";
}

// Follows the body from the factory into the physics world and back to the Transform.
TEST_F(Archetypes, AFeatureWithAHullGetsARigidBodyAtItsPlace)
{
	Set<v120::FeatureInfo>(0, 272, int32_t { 40 });
	// The last argument adds the second submesh, which gives the mesh its physics shape.
	AddMesh(40, { -1, 0, -2 }, { 1, 4, 2 }, true);
	const glm::vec3 at { 5, 6, 7 };
	const float angle = 0.75f;
	const auto feature = FeatureArchetype::Create(at, FeatureInfo { 0 }, angle, 3.0f);

	const auto& body = *registry->Get<RigidBody>(feature).body;
	const auto mesh = Locator::resources.value().GetMeshes().Handle(resources::MakeResourceId(40));
	// The body points at the mesh's own shape, so the feature's scale of 3 is not applied to the
	// hull.
	EXPECT_EQ(body.getCollisionShape(), mesh->GetPhysicsShape());
	// Bullet stores the inverse of the mass, so this expects a mass of 1, the same mass the
	// inertia below is calculated for.
	EXPECT_FLOAT_EQ(1.0f / body.getInvMass(), 1.0f);
	btVector3 inertia;
	mesh->GetPhysicsShape()->calculateLocalInertia(1.0f, inertia);
	EXPECT_EQ(body.getLocalInertia(), inertia);

	btTransform world;
	body.getMotionState()->getWorldTransform(world);
	EXPECT_EQ(world.getOrigin(), btVector3(5, 6, 7));
	const auto yaw = Yaw(angle);
	for (int c = 0; c < 3; ++c)
	{
		for (int r = 0; r < 3; ++r)
		{
			// Bullet's basis is indexed by row and then column, glm's matrix by column and then
			// row. Element [2][0] here is therefore yaw[0][2]; with equal indices the test would
			// expect the opposite turn.
			EXPECT_NEAR(world.getBasis()[r][c], yaw[c][r], k_Tolerance);
		}
	}

	// In the world, the body's placement is copied back without unturning it.
	auto& dynamics = Locator::dynamicsSystem.emplace<systems::DynamicsSystem>();
	// The body must be in the world before the update for its placement to be copied back to the
	// feature.
	dynamics.RegisterRigidBodies();
	EXPECT_TRUE(dynamics.Contains(body));
	dynamics.UpdatePhysicsTransforms();
	const auto& transform = registry->Get<Transform>(feature);
	ExpectNear(transform.rotation, yaw);
	ExpectNear(transform.position, at);
	// A Bullet transform carries no scale, so the copy back must leave the entity's own scale as
	// it was.
	EXPECT_EQ(transform.scale, glm::vec3(3));
	registry->Destroy(feature); // the body leaves the world before the world goes
	EXPECT_EQ(dynamics.GetWorld().getNumCollisionObjects(), 0);
	Locator::dynamicsSystem.reset();
}

// Mesh 41 is named by the record but never added. The whole log is compared, so the missing mesh
// must be reported exactly once, and the feature still gets its other components.
TEST_F(Archetypes, FeatureWithoutItsMeshHasNoBody)
{
	Set<v120::FeatureInfo>(0, 272, int32_t { 41 });
	testing::LogCapture log("game");
	const auto feature = FeatureArchetype::Create({ 1, 2, 3 }, FeatureInfo { 0 }, 0, 1);
	EXPECT_EQ(log.Text(), "[error] Mesh 41 is not loaded\n");
	EXPECT_TRUE((registry->AllOf<Transform, Fixed, Feature, Mesh>(feature)));
	EXPECT_FALSE(registry->AllOf<RigidBody>(feature));
}

// These factories use mesh ids made from text, so no information record or mesh has to be set up
// first.
TEST_F(Archetypes, LampsTemplesAndCreatures)
{
	const glm::vec3 at { 1, 2, 3 };
	const auto lantern = StreetLanternArchetype::Create(at);
	const auto light = StreetLightArchetype::Create(at);
	for (const auto& [lamp, name] : { std::pair { lantern, "148" }, std::pair { light, "398" } })
	{
		const auto& transform = registry->Get<Transform>(lamp);
		EXPECT_EQ(transform.position, at);
		// A half turn about the y axis: x and z change sign and y is kept.
		ExpectNear(transform.rotation, glm::mat3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
		EXPECT_EQ(transform.scale, glm::vec3(1));
		EXPECT_EQ(registry->Get<Mesh>(lamp).id, resources::MakeResourceId(std::string(name)));
		EXPECT_EQ(registry->Get<Mesh>(lamp).extraFlags, 1);
	}

	const glm::mat4 rotation = glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 1, 0));
	const glm::vec3 scale { 1, 2, 3 };
	const auto temple = TempleArchetype::Create(at, 2, rotation, scale);
	// A planned temple must end up with the same transform, owner and mesh as a placed one, so
	// both go through the same checks.
	const auto planned = TempleArchetype::CreatePlanned(-5, at, 2, rotation, scale);
	for (const auto entity : { temple, planned })
	{
		const auto& transform = registry->Get<Transform>(entity);
		// The factory takes a 4 x 4 matrix, of which the upper left 3 x 3 part is kept. It is
		// copied, not recomputed, so exact equality is expected.
		EXPECT_EQ(transform.rotation, glm::mat3(rotation));
		EXPECT_EQ(transform.scale, scale);
		EXPECT_EQ(registry->Get<Temple>(entity).owner, 2);
		EXPECT_EQ(registry->Get<Mesh>(entity).id, resources::MakeResourceId("temple/b_first_temple_y3d"));
		EXPECT_EQ(registry->Get<Mesh>(entity).extraFlags, 0);
	}

	const auto creature = CreatureArchetype::Create(at, 1, CreatureType { 14 }, 0xABCD, 0.5f, 2.0f);
	const auto& body = registry->Get<Creature>(creature);
	EXPECT_EQ(body.owner, 1);
	EXPECT_EQ(body.type, CreatureType { 14 });
	EXPECT_EQ(body.mindId, 0xABCDu);
	EXPECT_EQ(registry->Get<Mesh>(creature).id, resources::MakeResourceId("creature/14/1"));
	ExpectNear(registry->Get<Transform>(creature).rotation, RotationY(0.5f));
	EXPECT_EQ(registry->Get<Transform>(creature).scale, glm::vec3(2));
}

class Villagers : public Archetypes
{
protected:
	void SetUp() override
	{
		// Must run first: Set writes through the info pointer, which is null until the base
		// fixture has created the image.
		Archetypes::SetUp();
		// Record 0: a housewife of the Norse; record 1: a Celtic forester.
		SetVillager(0, 7, 0, 65536, 30);
		SetVillager(1, 0, 1, 0, 31);
		Set<v120::AbodeInfo>(0, 356, uint32_t { 4 });
	}
	// Fills the four fields of a villager record that these tests rely on. The raw number is the
	// stored form of the speed: 65536 is expected to come out as about 99.9992, and 0 as 0.
	void SetVillager(std::size_t record, int32_t tribe, int32_t number, uint32_t raw, int32_t mesh)
	{
		Set<v120::VillagerInfo>(record, 244, raw);
		Set<v120::VillagerInfo>(record, 484, tribe);
		Set<v120::VillagerInfo>(record, 492, number);
		Set<v120::VillagerInfo>(record, 512, mesh);
	}
	// Adds the bare component to a new entity instead of calling the abode factory, so the abode
	// has no transform or mesh. The town is named by its id, not by its entity.
	Entity MakeAbode(uint32_t townId)
	{
		const auto abode = registry->Create();
		registry->Emplace<Abode>(abode, Abode { 0, townId });
		return abode;
	}
};

// Ages 17 and 18 lie on either side of the step from child to adult, and -1 counts as an adult
// too. Sex, tribe, number, speed and mesh come from the record and do not change with the age.
TEST_F(Villagers, AgeKindAndRecordFields)
{
	struct Case
	{
		uint32_t record;
		int32_t age;
		Villager::LifeStage stage;
		Villager::Sex sex;
		Tribe tribe;
		int32_t number;
		float speed;
		int32_t mesh;
	};
	const Case cases[] = {
		{ 0, 17, Villager::LifeStage::Child, Villager::Sex::FEMALE, Tribe::NORSE, 0, 65535.5f / 655.36f, 30 },
		{ 0, 18, Villager::LifeStage::Adult, Villager::Sex::FEMALE, Tribe::NORSE, 0, 65535.5f / 655.36f, 30 },
		{ 1, -1, Villager::LifeStage::Adult, Villager::Sex::MALE, Tribe::CELTIC, 1, 0.0f, 31 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.age);
		const auto entity = VillagerArchetype::Create({}, { 4, 5, 6 }, c.record, c.age);
		const auto& villager = registry->Get<Villager>(entity);
		EXPECT_EQ(villager.health, 100);
		EXPECT_EQ(villager.hunger, 100);
		EXPECT_EQ(villager.age, c.age);
		EXPECT_EQ(villager.lifeStage, c.stage);
		EXPECT_EQ(villager.sex, c.sex);
		EXPECT_EQ(villager.tribe, c.tribe);
		EXPECT_EQ(villager.villagerNumber, c.number);
		EXPECT_EQ(villager.task, Villager::Task::IDLE);
		const auto& walk = registry->Get<WallHug>(entity);
		// The bound is tight enough to tell 99.9992 from a plain 100.
		EXPECT_NEAR(walk.speed, c.speed, 1e-4f);
		EXPECT_EQ(walk.yAngle, 0.0f);
		EXPECT_EQ(walk.goal, glm::vec2(0));
		EXPECT_EQ(walk.step, glm::vec2(0));
		EXPECT_EQ(registry->Get<Mesh>(entity).id, resources::MakeResourceId(c.mesh));
		EXPECT_EQ(registry->Get<Mesh>(entity).extraFlags, 0);
		const auto& transform = registry->Get<Transform>(entity);
		EXPECT_EQ(transform.position, glm::vec3(4, 5, 6));
		ExpectNear(transform.rotation, RotationY(k_Pi));
		EXPECT_TRUE(registry->AllOf<Mobile>(entity));
	}
}

// The count-down is checked by repeating the draw with a second generator of the same seed. It
// matches only while the villager's draw is the first one made from the service, and with the same
// integer type and range, so an extra draw earlier in the factory would break this test.
TEST_F(Villagers, StartInCreatedWithADrawnCountDown)
{
	const auto entity = VillagerArchetype::Create({}, {}, 0, 20);
	std::mt19937 generator(k_Seed);
	const auto expected = std::uniform_int_distribution<uint16_t>(1, 500)(generator);
	const auto& action = registry->Get<LivingAction>(entity);
	EXPECT_EQ(action.states,
	          (std::array { VillagerStates::CREATED, VillagerStates::INVALID_STATE, VillagerStates::INVALID_STATE }));
	EXPECT_EQ(action.turnsUntilNextStateChange, expected);
	EXPECT_EQ(action.turnsSinceStateChange, 0);
}

// An idle villager carries its record's speed but no walk: its goal is the origin,
// and standing within one step of it must not put it there.
TEST_F(Villagers, AnIdleVillagerNearTheOriginStaysWhereItIs)
{
	// Ground at height 0 everywhere, while the villager starts at y 5, so even a change of height
	// alone would show.
	struct LevelGround final : testing::HeightOnlyIsland
	{
		[[nodiscard]] float GetHeightAt(glm::vec2) const override { return 0.0f; }
	};
	auto& map = Locator::ecsMap.emplace<ecs::MapProduction>();
	Locator::landIsland.emplace<LevelGround>();
	auto& pathfinding = Locator::pathfindingSystem.emplace<ecs::systems::PathfindingSystem>();

	const auto villager = VillagerArchetype::Create({}, { 3, 5, 4 }, 0, 20);
	// The villager stands at x 3, z 4, which is 5 from the origin. With a shorter step the test
	// would pass without reaching the case it is about.
	ASSERT_GT(registry->Get<WallHug>(villager).speed, 5.0f); // the origin is within one step
	for (int turn = 0; turn < 50; ++turn)
	{
		// The map is rebuilt before each update so that pathfinding works on the current
		// positions.
		map.Rebuild();
		pathfinding.Update();
	}
	EXPECT_EQ(registry->Get<Transform>(villager).position, glm::vec3(3, 5, 4));
	EXPECT_FALSE(ecs::systems::GetMoveState(*registry, villager).has_value());

	// A walk started from outside still ends on its goal.
	registry->Get<WallHug>(villager).goal = { 0.0f, 0.0f };
	// The tag is what sets the villager walking; the goal alone was already the origin during the
	// 50 idle turns. On arrival y is 0, the height of the ground.
	registry->Emplace<MoveStateLinearTag>(villager);
	for (int turn = 0; turn < 3; ++turn)
	{
		map.Rebuild();
		pathfinding.Update();
	}
	EXPECT_EQ(registry->Get<Transform>(villager).position, glm::vec3(0, 0, 0));

	// The base fixture's TearDown does not reset these three, so they are released here, in the
	// reverse order of their creation.
	Locator::pathfindingSystem.reset();
	Locator::landIsland.reset();
	Locator::ecsMap.reset();
}

TEST_F(Villagers, TownFromTheSearchPositionAndAnAbodeWithSpace)
{
	// With no town in the registry both links stay null and creation still succeeds.
	const auto villageless = VillagerArchetype::Create({}, {}, 0, 20);
	EXPECT_EQ(registry->Get<Villager>(villageless).town, registry::null);
	EXPECT_EQ(registry->Get<Villager>(villageless).abode, registry::null);

	const auto near = TownArchetype::Create(1, { 0, 0, 0 }, 0, Tribe::CELTIC);
	TownArchetype::Create(2, { 500, 0, 0 }, 0, Tribe::CELTIC);
	// The search position, not the villager's own, picks the town.
	const auto homeless = VillagerArchetype::Create({ 10, 0, 0 }, { 490, 0, 0 }, 0, 20);
	// The search position is 10 from town 1, whereas the villager itself stands 10 from town 2, so
	// a mix-up of the two arguments would pick the other town.
	EXPECT_EQ(registry->Get<Villager>(homeless).town, near);
	// The town has no abode yet, so the villager belongs to it without a home.
	EXPECT_EQ(registry->Get<Villager>(homeless).abode, registry::null);

	// Carries the id of the nearer town, so villagers created from now on can find a home there.
	const auto abode = MakeAbode(1);
	const auto first = VillagerArchetype::Create({ 10, 0, 0 }, {}, 0, 20);
	const auto second = VillagerArchetype::Create({ 10, 0, 0 }, {}, 0, 20);
	EXPECT_EQ(registry->Get<Villager>(first).abode, abode);
	EXPECT_EQ(registry->Get<Villager>(second).abode, abode) << "villagers are not entered as inhabitants";
	EXPECT_TRUE(registry->Get<Abode>(abode).inhabitants.empty());
	EXPECT_TRUE(registry->Get<Town>(near).villagers.empty());
}

} // namespace
} // namespace velmorand::ecs::archetypes
