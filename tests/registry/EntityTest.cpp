/*
 * Pins down how entity ids are packed and recycled. An id holds an index and a version; releasing
 * it frees the index, and a later Create hands that index out again with the next version, so old
 * ids stop being valid. The tests drive a Registry through Create, Release, Destroy and Clear and
 * compare the exact ids returned, which makes the order of reuse part of the contract.
 */
#include "velmorand/registry/Registry.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace velmorand::registry
{
namespace
{

TEST(EntityId, BitsAndNullRule)
{
	// The version sits above the 20 index bits: 0xABC shifted left by 20, plus 0x12345, is
	// 0xABC12345.
	const Entity e = MakeEntity(0x12345, 0xABC);
	EXPECT_EQ(ToIntegral(e), 0xABC12345u);
	EXPECT_EQ(ToIndex(e), 0x12345u);
	EXPECT_EQ(ToVersion(e), 0xABCu);

	EXPECT_EQ(ToIntegral(Entity(null)), 0xFFFFFFFFu);
	// Null is decided by the index bits alone.
	EXPECT_TRUE(MakeEntity(0xFFFFF, 0) == null);
	EXPECT_TRUE(IsNull(MakeEntity(0xFFFFF, 7)));
	// A version of all ones does not make an id null while its index differs from 0xFFFFF.
	EXPECT_FALSE(MakeEntity(0xFFFFE, 0xFFF) == null);
	EXPECT_TRUE(Entity { 0 } != null);
}

// Each step acts on the registry and names the id it expects (create) or acts on.
TEST(EntityId, LifecycleTable)
{
	struct Step
	{
		enum Op
		{
			Create,
			Release,
		} op;
		uint32_t index;
		uint32_t version;
	};
	// Freed indices come back last in, first out: after 0 and then 2 are released, Create gives 2,
	// then 0, and only then the fresh index 3.
	const Step steps[] = {
		{ Step::Create, 0, 0 },  { Step::Create, 1, 0 },  { Step::Create, 2, 0 },
		{ Step::Release, 1, 0 }, { Step::Create, 1, 1 },  // reuse with version + 1
		{ Step::Release, 0, 0 }, { Step::Release, 2, 0 }, // last released, first reused
		{ Step::Create, 2, 1 },  { Step::Create, 0, 1 },  { Step::Create, 3, 0 },
	};
	Registry registry;
	for (const Step& step : steps)
	{
		const Entity id = MakeEntity(step.index, step.version);
		if (step.op == Step::Create)
		{
			EXPECT_EQ(registry.Create(), id);
			EXPECT_TRUE(registry.Valid(id));
		}
		else
		{
			registry.Release(id);
			EXPECT_FALSE(registry.Valid(id));
			// The slot's next version must stay invalid until Create hands it out, or a guessed id
			// would pass as alive.
			EXPECT_FALSE(registry.Valid(MakeEntity(step.index, step.version + 1))) << "not issued yet";
		}
	}
	// Seven creates less three releases leave four.
	EXPECT_EQ(registry.Alive(), 4u);
	EXPECT_FALSE(registry.Valid(null));
	EXPECT_FALSE(registry.Valid(MakeEntity(99, 0)));
}

TEST(EntityId, StaleAndInvalidReleaseAndDestroyDoNothing)
{
	Registry registry;
	const Entity a = registry.Create();
	registry.Release(a);
	const Entity b = registry.Create(); // same index, next version
	ASSERT_EQ(ToIndex(b), ToIndex(a));

	registry.Release(a);
	registry.Destroy(a);
	registry.Release(null);
	registry.Destroy(MakeEntity(500, 0));
	EXPECT_TRUE(registry.Valid(b));
	EXPECT_EQ(registry.Alive(), 1u);
	// Index 0 is still held by b, so a fresh index 1 is expected. Had a stale call freed the slot,
	// Create would have returned index 0 again.
	EXPECT_EQ(registry.Create(), MakeEntity(1, 0)) << "the stale release must not have freed the slot";
}

TEST(EntityId, VersionNeverReachesTheNullVersion)
{
	Registry registry;
	Entity e = registry.Create();
	// With a single slot, each round reuses index 0 and raises its version by one, up to 0xFFE.
	// The next reuse skips 0xFFF and wraps to 0.
	for (uint32_t expected = 1; expected <= 0xFFE; ++expected)
	{
		registry.Release(e);
		e = registry.Create();
		ASSERT_EQ(ToVersion(e), expected);
	}
	registry.Release(e);
	e = registry.Create();
	EXPECT_EQ(e, MakeEntity(0, 0)) << "version 0xFFE is followed by 0";
}

TEST(EntityId, CreateManyEqualsSingleCreates)
{
	auto prepare = [](Registry& registry)
	{
		std::array<Entity, 4> first {};
		registry.Create(first.begin(), first.end());
		// Releasing 1 and then 3 leaves 3 as the first index to be reused.
		registry.Release(first[1]);
		registry.Release(first[3]);
	};
	Registry many;
	Registry single;
	prepare(many);
	prepare(single);

	// Five is more than the two free slots, so the batch has to cross from reused indices (3, 1)
	// to new ones starting at 4.
	std::vector<Entity> batch(5);
	many.Create(batch.begin(), batch.end());
	std::vector<Entity> oneByOne;
	for (int i = 0; i < 5; ++i)
	{
		oneByOne.push_back(single.Create());
	}
	EXPECT_EQ(batch, oneByOne);
	EXPECT_EQ(batch[0], MakeEntity(3, 1));
	EXPECT_EQ(batch[1], MakeEntity(1, 1));
	EXPECT_EQ(batch[2], MakeEntity(4, 0));
}

TEST(EntityId, ClearInvalidatesEveryOldId)
{
	Registry registry;
	std::vector<Entity> before(3);
	registry.Create(before.begin(), before.end());
	registry.Clear();
	EXPECT_EQ(registry.Alive(), 0u);
	for (const Entity e : before)
	{
		EXPECT_FALSE(registry.Valid(e));
	}
	// Lowest index first again, each with a new version.
	EXPECT_EQ(registry.Create(), MakeEntity(0, 1));
	EXPECT_EQ(registry.Create(), MakeEntity(1, 1));
	EXPECT_EQ(registry.Create(), MakeEntity(2, 1));
	// Index 3 was not in use before the Clear, so it starts at version 0.
	EXPECT_EQ(registry.Create(), MakeEntity(3, 0));
}

} // namespace
} // namespace velmorand::registry
