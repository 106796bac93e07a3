#include "velmorand/registry/Registry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace velmorand::registry
{
namespace
{

struct A
{
	int value = 0;
};
struct B
{
	int value = 0;
};
struct C
{
};
struct Other
{
	int value = 0;
};

template <typename ViewT> std::vector<Entity> Walk(const ViewT& view)
{
	return { view.begin(), view.end() };
}

class ViewTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		e.resize(6);
		registry.Create(e.begin(), e.end());
	}
	Registry registry;
	std::vector<Entity> e;
};

TEST_F(ViewTest, LeadsWithTheSmallestStorage)
{
	// A holds e0..e4; B holds e3, e1, e4 (in that order).
	for (int i = 0; i < 5; ++i)
	{
		registry.Emplace<A>(e[i], i);
	}
	registry.Emplace<B>(e[3], 30);
	registry.Emplace<B>(e[1], 10);
	registry.Emplace<B>(e[4], 40);

	// Whichever way the types are listed, B's order is followed.
	const std::vector<Entity> expected { e[4], e[1], e[3] };
	EXPECT_EQ(Walk(registry.View<A, B>()), expected);
	EXPECT_EQ(Walk(registry.View<B, A>()), expected);
	EXPECT_EQ((registry.View<A, B>().Lead()), registry.Find<B>());

	std::vector<int> sums;
	registry.View<A, B>().Each([&](Entity, A& a, B& b) { sums.push_back(a.value + b.value); });
	EXPECT_EQ(sums, (std::vector<int> { 44, 11, 33 }));

	auto [a, b] = registry.View<A, B>().Get<A, B>(e[3]);
	EXPECT_EQ(a.value + b.value, 33);
	EXPECT_EQ((registry.View<A, B>().Get<B>(e[1]).value), 10);
}

TEST_F(ViewTest, TieGoesToTheFirstListed)
{
	registry.Emplace<A>(e[0]);
	registry.Emplace<A>(e[1]);
	registry.Emplace<B>(e[1]);
	registry.Emplace<B>(e[0]);
	EXPECT_EQ(Walk(registry.View<A, B>()), (std::vector<Entity> { e[1], e[0] }));
	EXPECT_EQ(Walk(registry.View<B, A>()), (std::vector<Entity> { e[0], e[1] }));
}

TEST_F(ViewTest, ExclusionSkipsEntitiesInAnExcludedStorage)
{
	for (int i = 0; i < 4; ++i)
	{
		registry.Emplace<A>(e[i]);
	}
	registry.Emplace<C>(e[1]);
	registry.Emplace<Other>(e[2]);

	EXPECT_EQ(Walk(registry.View<A>(Exclude<C>)), (std::vector<Entity> { e[3], e[2], e[0] }));
	EXPECT_EQ(Walk(registry.View<A>(Exclude<C, Other>)), (std::vector<Entity> { e[3], e[0] }));
	EXPECT_FALSE(registry.View<A>(Exclude<C>).Contains(e[1]));
	EXPECT_TRUE(registry.View<A>(Exclude<C>).Contains(e[0]));

	int visited = 0;
	registry.View<A>(Exclude<C, Other>).Each([&](A&) { ++visited; });
	EXPECT_EQ(visited, 2);
}

TEST_F(ViewTest, ConstViewsNeverMakeStorages)
{
	registry.Emplace<A>(e[0]);
	const Registry& constRegistry = registry;
	EXPECT_EQ(Walk(constRegistry.View<A>(Exclude<C>)), (std::vector<Entity> { e[0] }));
	EXPECT_TRUE(Walk(constRegistry.View<A, B>()).empty());
	EXPECT_EQ(constRegistry.Find<B>(), nullptr);
	EXPECT_EQ(constRegistry.Find<C>(), nullptr);
	constRegistry.View<A>().Each([](const A& a) { EXPECT_EQ(a.value, 0); });
}

// The patterns the game's systems use while walking a view.
TEST_F(ViewTest, MutationDuringTheWalkVisitsEachEntityOnce)
{
	std::vector<Entity> many(300);
	registry.Create(many.begin(), many.end());
	for (size_t i = 0; i < many.size(); ++i)
	{
		registry.Emplace<A>(many[i], static_cast<int>(i));
		if (i % 3 != 0)
		{
			registry.Emplace<C>(many[i]);
		}
	}
	const size_t tagged = registry.Count<C>();

	// Exchange the tag of the current entity (remove one storage's entry, add to
	// another), destroy some, and add components to other entities, also to the
	// lead storage C: those land behind the walk.
	std::map<Entity, int> visits;
	registry.View<A, C>().Each(
	    [&](Entity entity, A& a, C&)
	    {
		    ++visits[entity];
		    if (a.value % 5 == 0)
		    {
			    registry.Destroy(entity);
			    return;
		    }
		    registry.Remove<C>(entity);
		    registry.Emplace<B>(entity, a.value);
		    const Entity untagged = many[static_cast<size_t>(a.value / 3 * 3)];
		    registry.EmplaceOrReplace<C>(untagged);
		    registry.EmplaceOrReplace<Other>(untagged, a.value);
	    });
	EXPECT_EQ(visits.size(), tagged);
	EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const auto& v) { return v.second == 1; }));
	for (size_t i = 0; i < many.size(); i += 3)
	{
		EXPECT_EQ(visits.count(many[i]), 0u) << "added during the walk, behind it";
	}

	// The same with the iterator form, walking a single storage and removing the
	// current entity's component of that storage.
	visits.clear();
	const size_t bs = registry.Count<B>();
	for (const Entity entity : registry.View<B>())
	{
		++visits[entity];
		registry.Remove<B>(entity);
		registry.Emplace<C>(entity);
	}
	EXPECT_EQ(visits.size(), bs);
	EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const auto& v) { return v.second == 1; }));
	EXPECT_EQ(registry.Count<B>(), 0u);
}

// Storages filled together hold their entities at the same positions; the walk
// over such storages must keep the order and the mutation rules of the others.
TEST_F(ViewTest, AlignedStoragesKeepTheOrderAndTheMutationRules)
{
	std::vector<Entity> many(1000); // several pages
	registry.Create(many.begin(), many.end());
	for (size_t i = 0; i < many.size(); ++i)
	{
		registry.Emplace<A>(many[i], static_cast<int>(i));
		registry.Emplace<B>(many[i], static_cast<int>(i));
	}
	registry.Remove<A, B>(many[500]); // a hole, filled by the last entity in both

	std::vector<Entity> order;
	registry.View<A, B>().Each([&](Entity entity, A&, B&) { order.push_back(entity); });
	EXPECT_EQ(order, Walk(registry.View<A, B>()));
	EXPECT_EQ(order.front(), many[998]);
	EXPECT_EQ(order.size(), 999u);

	std::map<Entity, int> visits;
	const std::vector<Entity> expected = order;
	registry.View<A, B>().Each(
	    [&](Entity entity, A& a, B& b)
	    {
		    ++visits[entity];
		    EXPECT_EQ(a.value, b.value);
		    if (a.value % 7 == 0)
		    {
			    registry.Destroy(entity);
		    }
		    else if (a.value % 7 == 1)
		    {
			    registry.Remove<B>(entity);
			    registry.Emplace<C>(entity);
		    }
		    else if (a.value % 7 == 2)
		    {
			    // Into the lead storage, for an entity already visited: behind the walk.
			    const Entity extra = registry.Create();
			    registry.Emplace<A>(extra, -1);
			    registry.Emplace<B>(extra, -1);
		    }
	    });
	EXPECT_EQ(visits.size(), expected.size());
	EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const auto& v) { return v.second == 1; }));
	for (const Entity entity : expected)
	{
		EXPECT_EQ(visits.count(entity), 1u);
	}
}

// The aligned fast path remembers that two storages matched; a storage emptied in
// the middle of a partly filled page, or reordered between walks, must not be
// walked on that memory.
TEST_F(ViewTest, AlignedWalkStopsWhenAStorageIsEmptiedOrReordered)
{
	std::vector<Entity> many(100); // a full first page and a partly filled second one
	registry.Create(many.begin(), many.end());
	for (size_t i = 0; i < many.size(); ++i)
	{
		registry.Emplace<A>(many[i], static_cast<int>(i));
		registry.Emplace<B>(many[i], static_cast<int>(i));
	}
	const auto walk = [&](auto&& onVisit)
	{
		std::vector<int> seen;
		registry.View<A, B>().Each(
		    [&](Entity entity, A& a, B& b)
		    {
			    EXPECT_EQ(a.value, b.value);
			    seen.push_back(a.value);
			    onVisit(entity, a);
		    });
		return seen;
	};
	ASSERT_EQ(walk([](Entity, A&) {}).size(), 100u); // unchanged storages: remembered as aligned

	// Emptied at the tenth visit, inside the second page: the walk ends there.
	std::vector<int> seen = walk(
	    [&](Entity, A& a)
	    {
		    if (a.value == 90)
		    {
			    for (const Entity entity : many)
			    {
				    registry.Remove<B>(entity);
			    }
		    }
	    });
	EXPECT_EQ(seen.size(), 10u);
	EXPECT_EQ(seen.back(), 90);
	EXPECT_TRUE(walk([](Entity, A&) {}).empty());

	// Refilled in another order: same sizes, different positions.
	for (size_t i = many.size(); i-- > 0;)
	{
		registry.Emplace<B>(many[i], static_cast<int>(i));
	}
	seen = walk([](Entity, A&) {});
	std::vector<int> expected(100);
	for (int i = 0; i < 100; ++i)
	{
		expected[static_cast<size_t>(i)] = 99 - i;
	}
	EXPECT_EQ(seen, expected);
}

// The aligned walk reads each page from the slot of its highest filled position;
// pages filled only in part, and a storage emptied at a page's last visited element,
// must still hand every entity its own components and stop where the change is.
TEST(ViewPages, AlignedWalkOverPartlyFilledPages)
{
	struct Case
	{
		int size;
		int removed; // dense hole filled by the last entity; -1 for none
		int clearAt; // the value at whose visit a storage is emptied; -1 for none
		bool clearLead;
	};
	const Case cases[] = {
		{ 1, -1, -1, false },  { 63, -1, -1, false },   { 64, -1, -1, false },
		{ 65, -1, -1, false }, { 130, 10, -1, false },  { 300, 70, -1, false },
		{ 300, -1, 64, true }, { 300, -1, 128, false }, { 65, -1, 64, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "size " << c.size << " removed " << c.removed << " clear at " << c.clearAt
		                                  << (c.clearLead ? " (lead)" : " (other)"));
		Registry registry;
		std::vector<Entity> many(static_cast<size_t>(c.size));
		registry.Create(many.begin(), many.end());
		for (int i = 0; i < c.size; ++i)
		{
			registry.Emplace<A>(many[static_cast<size_t>(i)], i);
			registry.Emplace<B>(many[static_cast<size_t>(i)], i);
		}
		if (c.removed >= 0)
		{
			registry.Remove<A, B>(many[static_cast<size_t>(c.removed)]);
		}
		const SparseSet& lead = *registry.View<A, B>().Lead();
		ASSERT_EQ(&lead, registry.Find<A>());
		std::vector<Entity> expected { lead.begin(), lead.end() };

		for (int pass = 0; pass < 2; ++pass) // the second walk starts out known aligned
		{
			std::vector<Entity> seen;
			registry.View<A, B>().Each(
			    [&](Entity entity, A& a, B& b)
			    {
				    seen.push_back(entity);
				    EXPECT_EQ(entity, many[static_cast<size_t>(a.value)]);
				    EXPECT_EQ(b.value, a.value);
				    if (pass == 1 && a.value == c.clearAt)
				    {
					    (c.clearLead ? static_cast<SparseSet&>(*registry.Find<A>())
					                 : static_cast<SparseSet&>(*registry.Find<B>()))
					        .Clear();
				    }
			    });
			if (pass == 1 && c.clearAt >= 0)
			{
				expected.resize(static_cast<size_t>(c.size - c.clearAt));
			}
			EXPECT_EQ(seen, expected);
		}
	}
}

TEST_F(ViewTest, ReleasedEntitiesStayVisibleUntilTheirComponentsGo)
{
	registry.Emplace<A>(e[2]);
	registry.Release(e[2]);
	EXPECT_EQ(Walk(registry.View<A>()), (std::vector<Entity> { e[2] }));
	registry.Remove<A>(e[2]);
	EXPECT_TRUE(Walk(registry.View<A>()).empty());
}

} // namespace
} // namespace velmorand::registry
