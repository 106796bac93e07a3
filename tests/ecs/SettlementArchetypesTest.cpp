/*
 * Checks how towns, abodes, storage pits, pots and fields are made from info records and what is
 * left behind when making them fails. Each test first writes the records it needs through the
 * fixture, then creates a town, because abodes and fields look theirs up by id and fall back to
 * the closest one. A storage pit also follows a chain of pot records and stands each pot on a
 * metric point of its mesh. Failures come in three kinds: a null entity, an exception that keeps
 * the pots already made, and a refusal that leaves nothing.
 */
#include "ECS/Archetypes/SettlementArchetypes.h"

#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Abode.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Town.h"
#include "Resources/ResourceId.h"
#include "ecs/ArchetypeWorld.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velmorand::ecs::archetypes
{
namespace
{

using namespace components;
using registry::Entity;
using v120::AbodeInfo;

class Settlements : public testing::ArchetypeWorld
{
protected:
	// Writes the record in place, so a test can change the same record between two creations. A
	// tribe of -1 marks a record tied to no tribe.
	void SetAbode(std::size_t record, int32_t category, int32_t tribe, int32_t mesh, int32_t type = 0)
	{
		Set<AbodeInfo>(record, 272, category);
		Set<AbodeInfo>(record, 276, type);
		Set<AbodeInfo>(record, 328, tribe);
		Set<AbodeInfo>(record, 332, mesh);
	}
	// The next value links to another pot record. Records run from 0 to 18, and 19 ends a chain.
	void SetPot(std::size_t record, int32_t mesh, int32_t flag, uint16_t value, int32_t next)
	{
		Set<v120::PotInfo>(record, 248, mesh);
		Set<v120::PotInfo>(record, 260, flag);
		Set<v120::PotInfo>(record, 268, value);
		Set<v120::PotInfo>(record, 276, next);
	}
	// A storage-pit record whose chain starts at `first`, with `extra` as its extra pot.
	void SetStoragePit(std::size_t record, int32_t mesh, int32_t first, int32_t extra)
	{
		// Records of this category become storage pits and, as StoragePitsPlaceTheirPots checks,
		// follow the terrain without a tribe.
		SetAbode(record, 36, -1, mesh);
		Set<AbodeInfo>(record, 392, extra);
		Set<AbodeInfo>(record, 396, first);
	}
	// Six metric points on the x axis at 1..6.
	void AddPitMesh(int32_t mesh, std::size_t points = 6)
	{
		// Six points serve a full pit: five for the chain and the sixth for the extra pot. Each x
		// is the point's place in the list plus one, so a pot's position tells which point it was
		// given.
		std::vector<glm::vec3> metrics;
		for (std::size_t k = 0; k < points; ++k)
		{
			metrics.push_back({ static_cast<float>(k + 1), 0, 0 });
		}
		AddMesh(mesh, { -1, 0, -1 }, { 1, 1, 1 }, false, metrics);
	}
};

TEST_F(Settlements, TownsKeepTheFirstOfAnId)
{
	const auto first = TownArchetype::Create(1, { 1, 2, 3 }, 4, Tribe::NORSE);
	const auto second = TownArchetype::Create(1, { 9, 9, 9 }, 4, Tribe::AZTEC);
	// The second town is still made as an entity of its own; only the id's entry in the context
	// map stays with the first.
	EXPECT_NE(first, second);
	EXPECT_EQ(registry->Context().towns.at(1), first);
	EXPECT_EQ(registry->Get<Town>(first).id, 1u);
	EXPECT_EQ(registry->Get<Tribe>(first), Tribe::NORSE);
	EXPECT_EQ(registry->Get<Transform>(first).position, glm::vec3(1, 2, 3));
	EXPECT_EQ(registry->Get<Transform>(first).rotation, glm::mat3(1));

	SetAbode(0, 0, -1, 50);
	const auto abode = AbodeArchetype::Create(1, { 9, 9, 9 }, 0, 0, 1, 0, 0);
	EXPECT_EQ(registry->Get<Abode>(abode).townId, 1u);
}

TEST_F(Settlements, AnAbodeOfAnUnknownTownJoinsTheClosestOrNone)
{
	SetAbode(0, 0, -1, 50);
	{
		testing::LogCapture log("scripting");
		// With no town to fall back on, nothing is made: the caller gets null and both messages
		// are logged.
		EXPECT_EQ(AbodeArchetype::Create(99, {}, 0, 0, 1, 0, 0), registry::null);
		EXPECT_EQ(log.Text(), "[warning] Function Create has invalid Town (99).\n"
		                      "[error] Function Create has could not find closest town.\n");
		EXPECT_EQ(registry->Raw().Alive(), 0u);
	}
	TownArchetype::Create(1, { 100, 0, 0 }, 0, Tribe::CELTIC);
	TownArchetype::Create(7, { 0, 0, 100 }, 0, Tribe::CELTIC);
	testing::LogCapture log("scripting");
	// Town 1 is 10 away and town 7 about 135, so the abode joins town 1 and only the warning is
	// logged.
	const auto abode = AbodeArchetype::Create(99, { 90, 0, 0 }, 0, 0, 1, 0, 0);
	EXPECT_EQ(log.Text(), "[warning] Function Create has invalid Town (99).\n");
	EXPECT_EQ(registry->Get<Abode>(abode).townId, 1u);
	// Looking up an unknown id must not add an entry to the map.
	EXPECT_EQ(registry->Context().towns.count(99), 0u);
}

TEST_F(Settlements, AbodeComponentsAndTerrainFollowing)
{
	TownArchetype::Create(3, {}, 0, Tribe::CELTIC);
	AddMesh(50, { -4, 0, -1 }, { 4, 2, 1 });
	struct Case
	{
		int32_t category;
		int32_t tribe;
		bool follows;
	};
	// 68 and 16388 both contain the bit of value 4 and follow the terrain whatever the tribe here.
	// Category 256 follows it only for some tribes, and 257 with tribe 0 does not, so 256 has to
	// match as a whole and not as a bit.
	const Case cases[] = {
		{ 68, -1, true },  { 16388, 6, true }, { 256, 0, true },  { 256, 3, true },
		{ 256, 4, true },  { 256, 7, true },   { 256, 8, true },  { 256, 1, false },
		{ 256, 6, false }, { 256, -1, false }, { 257, 0, false }, { 0, 0, false },
	};
	const glm::vec3 at { 10, 1, 20 };
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::PrintToString(c.category) + " " + ::testing::PrintToString(c.tribe));
		SetAbode(5, c.category, c.tribe, 50);
		const auto abode = AbodeArchetype::Create(3, at, 5, 0.25f, 2.0f, 11, 22);
		EXPECT_EQ(registry->AllOf<MorphWithTerrain>(abode), c.follows);
		const auto& data = registry->Get<Abode>(abode);
		EXPECT_EQ(data.infoIndex, 5);
		EXPECT_EQ(data.townId, 3u);
		EXPECT_EQ(data.foodAmount, 11u);
		EXPECT_EQ(data.woodAmount, 22u);
		EXPECT_EQ(registry->Get<Mesh>(abode).id, resources::MakeResourceId(50));
		const auto& transform = registry->Get<Transform>(abode);
		EXPECT_EQ(transform.rotation, Yaw(0.25f));
		EXPECT_EQ(transform.scale, glm::vec3(2));
		// The radius depends on the scaled transform, so the expected value is worked out from the
		// abode's own.
		EXPECT_EQ(registry->Get<Fixed>(abode).radius, MakeFixedFromMesh(50, transform).radius);
		EXPECT_FALSE(registry->AllOf<StoragePit>(abode));
	}
}

TEST_F(Settlements, StoragePitsPlaceTheirPots)
{
	TownArchetype::Create(0, {}, 0, Tribe::CELTIC);
	AddPitMesh(60);
	// Record 2 leads to 4, which ends the chain. Record 9 stands outside it and serves as the
	// extra pot.
	SetPot(2, 70, 1, 0xBEEF, 4);
	SetPot(4, 71, 0, 7, 19);
	SetPot(9, 72, 0, 8, 19);
	const glm::vec3 at { 100, 5, 200 };

	// An entry the chain never reaches keeps its default Entity {}, while one that is reached but
	// has nothing to hold becomes null. The two are different values, so reached and chained are
	// kept apart.
	struct Case
	{
		const char* name;
		int32_t first;
		uint32_t food;
		uint32_t wood;
		std::array<bool, 5> chained; // a pot entity (else null) in the entries the chain reaches
		std::size_t reached;
		bool extra;
	};
	// Wood goes into the chained pots and food into the extra one. In the last row the chain is
	// still walked over two entries, but with amounts of 0 each pot comes back null.
	const Case cases[] = {
		{ "chain of two and the extra pot", 2, 30, 40, { true, true }, 2, true },
		{ "no chain", 19, 30, 40, {}, 0, true },
		{ "nothing to hold", 2, 0, 0, {}, 2, false },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetStoragePit(0, 60, c.first, 9);
		const auto pit = AbodeArchetype::Create(0, at, 0, glm::half_pi<float>(), 1, c.food, c.wood);
		EXPECT_TRUE(registry->AllOf<MorphWithTerrain>(pit));
		const auto& pots = registry->Get<StoragePit>(pit);
		for (std::size_t k = 0; k < 5; ++k)
		{
			const auto pot = pots.pots[k];
			if (k >= c.reached)
			{
				EXPECT_EQ(pot, Entity {}) << k;
			}
			else if (!c.chained[k])
			{
				EXPECT_EQ(pot, registry::null) << k;
			}
			else
			{
				// The k-th point (k + 1, 0, 0), turned a quarter: +x goes to +z.
				const auto& transform = registry->Get<Transform>(pot);
				// With the pit at (100, 5, 200), the first pot stands at z = 201 and the second at
				// 202. Each holds the full 40 wood; the amount is not shared out.
				EXPECT_NEAR(transform.position.x, at.x, 1e-4f);
				EXPECT_NEAR(transform.position.z, at.z + static_cast<float>(k + 1), 1e-4f);
				EXPECT_EQ(registry->Get<Pot>(pot).amount, c.wood);
			}
		}
		if (c.extra)
		{
			// The extra pot stands on the sixth point, z = 206, even when the chain is empty.
			EXPECT_NEAR(registry->Get<Transform>(pots.extraPot).position.z, at.z + 6, 1e-4f);
			EXPECT_EQ(registry->Get<Pot>(pots.extraPot).amount, c.food);
			EXPECT_EQ(registry->Get<Mesh>(pots.extraPot).id, resources::MakeResourceId(72));
		}
		else
		{
			EXPECT_EQ(pots.extraPot, registry::null);
		}
	}
}

TEST_F(Settlements, PotRecordsAndLimits)
{
	SetPot(2, 70, 1, 0xBEEF, 19);
	SetPot(18, 71, 0, 3, 19);
	const auto pot = PotArchetype::Create({ 1, 2, 3 }, 0.5f, PotInfo { 2 }, 70000);
	// 70000 - 65536 = 4464.
	EXPECT_EQ(registry->Get<Pot>(pot).amount, 4464) << "the low 16 bits";
	EXPECT_EQ(registry->Get<Pot>(pot).potInfoValue, 0xBEEF);
	EXPECT_EQ(registry->Get<Mesh>(pot).id, resources::MakeResourceId(70));
	// The record's flag of 1 ends up in the mesh's extra flags and also makes the pot follow the
	// terrain. Record 18, with flag 0, does not follow it.
	EXPECT_EQ(registry->Get<Mesh>(pot).extraFlags, 1);
	EXPECT_TRUE(registry->AllOf<MorphWithTerrain>(pot));
	EXPECT_EQ(registry->Get<Transform>(pot).rotation, Yaw(0.5f));
	EXPECT_FALSE(registry->AllOf<MorphWithTerrain>(PotArchetype::Create({}, 0, PotInfo { 18 }, 1)));

	// A pot type outside the table, or an amount of zero or less, gives null, and the unchanged
	// count shows that no entity was made on the way.
	const auto alive = registry->Raw().Alive();
	EXPECT_EQ(PotArchetype::Create({}, 0, PotInfo { 19 }, 5), registry::null);
	EXPECT_EQ(PotArchetype::Create({}, 0, PotInfo { -1 }, 5), registry::null);
	EXPECT_EQ(PotArchetype::Create({}, 0, PotInfo { 2 }, 0), registry::null);
	EXPECT_EQ(PotArchetype::Create({}, 0, PotInfo { 2 }, -3), registry::null);
	EXPECT_EQ(registry->Raw().Alive(), alive);
}

TEST_F(Settlements, StoragePitChainErrorsKeepThePotsMade)
{
	TownArchetype::Create(0, {}, 0, Tribe::CELTIC);
	AddPitMesh(60);
	AddPitMesh(61, 2);
	for (std::size_t k = 0; k < 6; ++k)
	{
		SetPot(k, 70, 0, 0, static_cast<int32_t>(k + 1)); // 0 -> 1 -> ... -> 6
	}
	SetPot(6, 70, 0, 0, 19);
	SetPot(10, 70, 0, 0, 25); // leads out of the table
	SetPot(11, 70, 0, 0, 19);

	struct Case
	{
		const char* name;
		int32_t mesh;
		int32_t first;
		const char* error;
		std::size_t potsMade;
	};
	// The first chain has seven pots for five entries: the sixth is made and only storing it
	// throws, so six remain. In the second, record 10 gives one pot before its link to 25 is found
	// to be outside the table.
	const Case cases[] = {
		{ "more than five in the chain", 60, 0, "invalid array<T, N> subscript", 6 },
		{ "chain leaving the table", 60, 10, "invalid array<T, N> subscript (pot type 25, valid 0..18)", 1 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetStoragePit(0, c.mesh, c.first, 11);
		// Pots of the case before are still in the registry, so only the difference is compared.
		const auto before = registry->Count<Pot>();
		try
		{
			AbodeArchetype::Create(0, {}, 0, 0, 1, 5, 5);
			ADD_FAILURE() << "no exception";
		}
		catch (const std::out_of_range& error)
		{
			EXPECT_STREQ(error.what(), c.error);
		}
		EXPECT_EQ(registry->Count<Pot>() - before, c.potsMade);
	}
}

// A pit whose mesh lacks the points its pots stand on is refused before anything of it
// is made, naming the mesh and what it lacks: the level goes on without it.
TEST_F(Settlements, AStoragePitWhoseMeshLacksItsPotsPointsIsRefused)
{
	TownArchetype::Create(0, {}, 0, Tribe::CELTIC);
	AddPitMesh(61, 2);
	AddPitMesh(62, 5);
	for (std::size_t k = 0; k < 6; ++k)
	{
		SetPot(k, 70, 0, 0, static_cast<int32_t>(k + 1)); // 0 -> 1 -> ... -> 6
	}
	SetPot(6, 70, 0, 0, 19);
	SetPot(11, 70, 0, 0, 19);
	struct Case
	{
		const char* name;
		int32_t mesh;
		int32_t first;
		const char* held;
	};
	// Record 11 is a chain of one, for which two points would do, but the extra pot needs the
	// sixth. Five points are therefore one too few, whatever the chain's length.
	const Case cases[] = {
		{ "too few points for the chain", 61, 0, "holds 2" },
		{ "too few points for the extra pot", 61, 11, "holds 2" },
		{ "one point short", 62, 11, "holds 5" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetStoragePit(0, c.mesh, c.first, 11);
		const auto alive = registry->Raw().Alive();
		try
		{
			AbodeArchetype::Create(0, {}, 0, 0, 1, 5, 5);
			ADD_FAILURE() << "no refusal";
		}
		catch (const ObjectRefused& refusal)
		{
			EXPECT_EQ(std::string(refusal.what()), "AllMeshes.g3d: mesh " + std::to_string(c.mesh) + " (test mesh) " +
			                                           c.held +
			                                           " extra metrics: a storage pit needs 6 to place its pots");
		}
		// The points are checked before the pit's own entity is made, so there is nothing to undo.
		EXPECT_EQ(registry->Raw().Alive(), alive) << "nothing of the pit is made";
	}
}

// A pit whose pots find no entity index left is refused whole: neither it nor the
// pots made before the one refused stay, and the next line finds the indices free.
TEST_F(Settlements, AStoragePitRefusedForWantOfIndicesLeavesNothing)
{
	TownArchetype::Create(0, {}, 0, Tribe::CELTIC);
	AddPitMesh(60);
	// A chain of two, so the pit would need four entities in all with its extra pot.
	SetPot(2, 70, 0, 0, 3);
	SetPot(3, 70, 0, 0, 19);
	SetPot(9, 70, 0, 0, 19);
	SetStoragePit(0, 60, 2, 9);
	// Room for the pit and its first pot, not its second.
	std::vector<Entity> filler(registry::k_EntityIndexMask - registry->Raw().Alive() - 2);
	registry->Create(filler.begin(), filler.end());
	const auto alive = registry->Raw().Alive();

	// The filler leaves two indices free. The pit takes one and pot 2 the other, so pot 3 finds
	// none and the whole creation is rolled back.
	EXPECT_THROW(AbodeArchetype::Create(0, {}, 0, 0, 1, 5, 5), registry::NoEntityIndexLeft);
	EXPECT_EQ(registry->Raw().Alive(), alive);
	EXPECT_EQ(registry->Count<Abode>(), 0u);
	EXPECT_EQ(registry->Count<Pot>(), 0u);

	// The indices freed hold a pit without pots.
	SetStoragePit(0, 60, 19, 9);
	// The chain is empty now, so the pit and its extra pot with 5 food fit exactly into the two
	// indices given back.
	const auto pit = AbodeArchetype::Create(0, {}, 0, 0, 1, 5, 0);
	EXPECT_EQ(registry->Count<Pot>(), 1u);
	EXPECT_TRUE(registry->Valid(registry->Get<StoragePit>(pit).extraPot));
}

TEST_F(Settlements, AStoragePitWithoutItsMeshStaysEmpty)
{
	TownArchetype::Create(0, {}, 0, Tribe::CELTIC);
	// Mesh 62 is not loaded in this test. That is not a refusal, unlike a loaded mesh with too few
	// points: the pit itself is still made.
	SetStoragePit(0, 62, 2, 9);
	SetPot(2, 70, 0, 0, 19);
	SetPot(9, 70, 0, 0, 19);
	testing::LogCapture log("game");
	const auto pit = AbodeArchetype::Create(0, {}, 0, 0, 1, 5, 5);
	EXPECT_EQ(log.Text(), "[error] Mesh 62 is not loaded\n") << "once for the abode";
	const auto& pots = registry->Get<StoragePit>(pit);
	// The entries are the default Entity {} and not null, which shows that the chain was not
	// walked at all.
	EXPECT_EQ(pots.pots, (std::array<Entity, 5> {}));
	EXPECT_EQ(pots.extraPot, Entity {});
	EXPECT_EQ(registry->Count<Pot>(), 0u);
}

TEST_F(Settlements, FieldsTakeTheFieldRecordOfTheirTownsTribe)
{
	constexpr int32_t k_Field = 15;
	// Record 3 serves any tribe, 4 and 5 one tribe each, and 6 has another type and must never be
	// picked for a field.
	SetAbode(3, 0, -1, 80, k_Field);
	SetAbode(4, 0, 7, 81, k_Field); // Norse
	SetAbode(5, 0, 0, 82, k_Field); // Celtic
	SetAbode(6, 0, -1, 83, 1);      // not a field
	const auto norse = TownArchetype::Create(2, { 0, 0, 0 }, 0, Tribe::NORSE);
	TownArchetype::Create(5, { 1000, 0, 0 }, 0, Tribe::GREEK);

	const auto field = FieldArchetype::Create(2, { 1, 0, 1 }, FieldTypeInfo { 5 }, 0.5f);
	// The Norse record wins although the common record 3 comes before it in the table.
	EXPECT_EQ(registry->Get<Abode>(field).infoIndex, 4);
	EXPECT_EQ(registry->Get<Abode>(field).townId, 2u);
	EXPECT_EQ(registry->Get<Field>(field).townId, 2u);
	EXPECT_EQ(registry->Get<Transform>(field).scale, glm::vec3(1));

	// The greek town has only the common record.
	EXPECT_EQ(registry->Get<Abode>(FieldArchetype::Create(5, {}, FieldTypeInfo { 0 }, 0)).infoIndex, 3);

	// No town of that id: the nearest town's tribe; the map gains no entry.
	testing::LogCapture log("scripting");
	// The field is 10 from the Norse town and 990 from the Greek one, so it takes record 4 and the
	// Norse town's id. The id -1 is read as unsigned, which is why the log shows 4294967295.
	const auto unowned = FieldArchetype::Create(-1, { 10, 0, 0 }, FieldTypeInfo { 0 }, 0);
	EXPECT_EQ(registry->Get<Abode>(unowned).infoIndex, 4);
	EXPECT_EQ(registry->Get<Abode>(unowned).townId, registry->Get<Town>(norse).id);
	EXPECT_EQ(registry->Context().towns.count(-1), 0u);
	EXPECT_EQ(log.Text(), "[warning] Function Create has invalid Town (4294967295).\n");

	// Field types 0 and 5 are accepted above; 6 and -1 lie outside the table and throw even though
	// the town exists.
	EXPECT_THROW(FieldArchetype::Create(2, {}, FieldTypeInfo { 6 }, 0), std::out_of_range);
	EXPECT_THROW(FieldArchetype::Create(2, {}, FieldTypeInfo { -1 }, 0), std::out_of_range);
}

TEST_F(Settlements, AFieldWithNoTownAtAllIsNotMade)
{
	testing::LogCapture log("scripting");
	EXPECT_EQ(FieldArchetype::Create(-1, {}, FieldTypeInfo { 0 }, 0), registry::null);
	// Only the error is logged here. The warning about the id, seen in the test before, appears
	// when a closest town was found, whereas an abode without any town logs both.
	EXPECT_EQ(log.Text(), "[error] Function Create has could not find closest town.\n");
	EXPECT_EQ(registry->Raw().Alive(), 0u);
	EXPECT_TRUE(registry->Context().towns.empty());
}

} // namespace
} // namespace velmorand::ecs::archetypes
