/*
 * Checks how TownSystem picks a town or an abode and how it records homeless villagers. Each test
 * fills a fresh registry through the fixture's helpers, then calls the system with only positions
 * or entities. The registry and the info table go through Locator, so SetUp must publish both
 * before a test body runs. An abode joins a town by matching town id, and its info index selects
 * the record that says how many villagers it houses.
 */
#include "ECS/Systems/TownSystem.h"

#include "ECS/Components/Abode.h"
#include "ECS/Components/Town.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmorand::ecs::systems
{
namespace
{

using components::Abode;
using components::Town;
using components::Transform;
using registry::Entity;

class Towns : public ::testing::Test
{
protected:
	void SetUp() override
	{
		registry = &Locator::ecsRegistry.emplace();
		auto constants = std::make_shared<v120::InfoConstants>();
		info = constants.get();
		// Locator's shared_ptr keeps the table alive once the local one is gone. It is published
		// as const, so later writes go through the raw pointer info.
		Locator::infoConstants.set(std::shared_ptr<const v120::InfoConstants>(constants));
		SetHouses(0, 2);
		SetHouses(1, 0);
	}
	void TearDown() override
	{
		// Both raw pointers dangle from here on; the next test gets a new fixture and its own
		// SetUp.
		Locator::infoConstants.reset();
		Locator::ecsRegistry.reset();
	}

	void SetHouses(std::size_t record, uint32_t houses)
	{
		// The table is plain bytes, so the count is copied in rather than written through a cast
		// pointer. For record 1 it lands at kOffset + kSize + 356.
		std::memcpy(info->bytes.data() + v120::AbodeInfo::kOffset + record * v120::AbodeInfo::kSize + 356, &houses,
		            sizeof houses);
	}

	Entity MakeAbode(uint32_t townId, int32_t infoIndex, std::size_t inhabitants)
	{
		const auto abode = registry->Create();
		Abode component { infoIndex, townId };
		for (std::size_t i = 0; i < inhabitants; ++i)
		{
			// Inhabitants are made-up ids never created in the registry: 2 gives 1000 and 1001.
			// They are distinct, so each one adds to the occupancy.
			component.inhabitants.insert(registry::MakeEntity(static_cast<uint32_t>(1000 + i), 0));
		}
		registry->Emplace<Abode>(abode, std::move(component));
		return abode;
	}

	Entity MakeTown(uint32_t id, glm::vec3 position)
	{
		const auto town = registry->Create();
		registry->Emplace<Town>(town, Town { id });
		registry->Emplace<Transform>(town, Transform { position });
		return town;
	}

	Registry* registry = nullptr;
	v120::InfoConstants* info = nullptr;
	TownSystem towns;
};

TEST_F(Towns, ClosestTownByStraightLineDistance)
{
	EXPECT_EQ(towns.FindClosestTown({ 0, 0, 0 }), registry::null) << "no town";

	const auto low = MakeTown(1, { 10, 0, 0 });
	const auto high = MakeTown(2, { 0, 9, 0 });
	// Both tie towns lie 100 from { 1000, 0, 0 }, so only the order of adding separates them.
	const auto tieFirst = MakeTown(3, { 1000, 0, 100 });
	const auto tieLast = MakeTown(4, { 1000, 0, -100 });
	// A town entity without a Transform is no candidate.
	registry->Emplace<Town>(registry->Create(), Town { 5 });

	struct Case
	{
		glm::vec3 position;
		Entity expected;
	};
	const Case cases[] = {
		{ { 0, 0, 0 }, high },       // the height counts: 9 beats 10
		{ { 10, 0, 0 }, low },       // distance 0
		{ { 1000, 0, 0 }, tieLast }, // equally far: the town added last
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(towns.FindClosestTown(c.position), c.expected);
	}
	(void)tieFirst;
}

// Record 0 houses 2 villagers, record 1 none.
TEST_F(Towns, AbodeWithSpaceIsTheLastAddedOfTheTownWithRoom)
{
	const auto town = MakeTown(1, {});
	EXPECT_EQ(towns.FindAbodeWithSpace(town), registry::null) << "no abodes";

	MakeAbode(1, 0, 2); // full
	MakeAbode(1, 1, 0); // houses nobody
	MakeAbode(2, 0, 0); // another town's, with room
	EXPECT_EQ(towns.FindAbodeWithSpace(town), registry::null);

	const auto first = MakeAbode(1, 0, 1);
	EXPECT_EQ(towns.FindAbodeWithSpace(town), first);
	// Both abodes now have room, 1 of 2 and 0 of 2 taken, and the later one wins.
	const auto last = MakeAbode(1, 0, 0);
	EXPECT_EQ(towns.FindAbodeWithSpace(town), last);
}

TEST_F(Towns, AnAbodeOfTheTownOutsideTheTableIsOutOfRange)
{
	const auto town = MakeTown(1, {});
	// 147 is one past the last record, 146, and -1 is just below the first.
	for (const int32_t index : { 147, -1 })
	{
		const auto abode = MakeAbode(1, index, 0);
		try
		{
			(void)towns.FindAbodeWithSpace(town);
			ADD_FAILURE() << index;
		}
		catch (const std::out_of_range& error)
		{
			EXPECT_EQ(error.what(),
			          "invalid array<T, N> subscript (abode type " + std::to_string(index) + ", valid 0..146)");
		}
		// The abode must go before the next pass, or its bad index would still be met there and in
		// the check after the loop.
		registry->Destroy(abode);
	}
	MakeAbode(2, 147, 0);
	EXPECT_EQ(towns.FindAbodeWithSpace(town), registry::null) << "other towns' abodes are not read";
}

TEST_F(Towns, AddingAHomelessVillagerTwiceKeepsOneEntry)
{
	const auto town = MakeTown(1, {});
	const auto villager = registry->Create();
	// The villager needs its component first, as its town is read back from it below.
	registry->Emplace<components::Villager>(villager);
	towns.AddHomelessVillagerToTown(town, villager);
	towns.AddHomelessVillagerToTown(town, villager);
	EXPECT_EQ(registry->Get<Town>(town).villagers, std::set<Entity> { villager });
	EXPECT_EQ(registry->Get<components::Villager>(villager).town, town);
}

} // namespace
} // namespace velmorand::ecs::systems
