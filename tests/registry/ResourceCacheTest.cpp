/*
 * Tests a cache that maps an id to a shared handle and calls its loader only when the id is
 * missing. The loader here counts its calls in g_loads, so a test can tell a hit from a load, and
 * it can be made to throw. Further tests cover handles that outlive their entries, inserting
 * without the loader, and the generation number that shows whether the entries changed.
 */
#include "velmorand/registry/ResourceCache.h"

#include "velmorand/registry/HashedString.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace velmorand::registry
{
namespace
{

struct Resource
{
	std::string name;
};

// Global because Loader is const and stateless; the fixture sets it back to 0 before each test.
int g_loads = 0;

struct Loader
{
	std::shared_ptr<Resource> operator()(const std::string& name) const
	{
		// Counted before the throw, so failed attempts show up in the total too.
		++g_loads;
		if (name == "broken")
		{
			throw std::runtime_error("cannot load");
		}
		return std::make_shared<Resource>(Resource { name });
	}
	// Loaders may hand out unique ownership; the cache shares it.
	std::unique_ptr<Resource> operator()(int number) const
	{
		++g_loads;
		return std::make_unique<Resource>(Resource { std::to_string(number) });
	}
};

class ResourceCacheTest : public ::testing::Test
{
protected:
	void SetUp() override { g_loads = 0; }
	ResourceCache<Resource, Loader> cache;
};

TEST_F(ResourceCacheTest, LoadsOnlyOnAMiss)
{
	// The int argument selects the loader overload that returns unique ownership and names the
	// resource "12".
	auto [entry, inserted] = cache.Load(HashName("12"), 12);
	EXPECT_TRUE(inserted);
	EXPECT_EQ(entry->first, HashName("12"));
	EXPECT_EQ(entry->second->name, "12");

	// The id alone decides a hit: the argument "other" does not reach the loader and the first
	// resource comes back.
	auto [again, insertedAgain] = cache.Load(HashName("12"), std::string("other"));
	EXPECT_FALSE(insertedAgain);
	EXPECT_EQ(again->second->name, "12");
	EXPECT_EQ(g_loads, 1);
	// The key's text finds what was stored under the number's decimal text.
	EXPECT_TRUE(cache.Contains(HashName(std::to_string(12))));
}

TEST_F(ResourceCacheTest, AThrowingLoaderStoresNothing)
{
	const ResourceId id = HashName("broken");
	EXPECT_THROW(cache.Load(id, std::string("broken")), std::runtime_error);
	EXPECT_FALSE(cache.Contains(id));
	EXPECT_TRUE(cache.Empty());
	EXPECT_THROW(cache.Load(id, std::string("broken")), std::runtime_error);
	EXPECT_EQ(g_loads, 2) << "a later load tries again";
}

TEST_F(ResourceCacheTest, LookupEraseClearAndSharedHandles)
{
	cache.Load(1, std::string("one"));
	cache.Load(2, std::string("two"));
	// Looking up a missing id yields an empty handle and adds no entry, as the size of 2 below
	// confirms.
	EXPECT_FALSE(cache.Handle(3));
	EXPECT_FALSE(cache[3]);
	EXPECT_EQ(cache.Size(), 2u);

	ResourceHandle<Resource> kept = cache.Handle(1);
	ASSERT_TRUE(kept);
	// One reference is the cache's and one is kept's. Erasing the entry drops it to 1.
	EXPECT_EQ(kept.use_count(), 2);

	size_t seen = 0;
	for (const auto& [id, handle] : cache)
	{
		EXPECT_EQ(handle->name, id == 1 ? "one" : "two");
		++seen;
	}
	EXPECT_EQ(seen, 2u);

	EXPECT_TRUE(cache.Erase(1));
	EXPECT_FALSE(cache.Erase(1));
	EXPECT_EQ(kept->name, "one") << "a user's handle outlives the entry";
	EXPECT_EQ(kept.use_count(), 1);
	cache.Clear();
	EXPECT_TRUE(cache.Empty());
	EXPECT_FALSE(cache.Contains(2));
}

TEST_F(ResourceCacheTest, InsertStoresOrReplacesWithoutTheLoader)
{
	auto [entry, inserted] = cache.Insert(7, std::make_shared<Resource>(Resource { "first" }));
	EXPECT_TRUE(inserted);
	// The structured bindings already exist, so std::tie assigns the second result to them. False
	// means the id was present and its resource was replaced.
	std::tie(entry, inserted) = cache.Insert(7, std::make_shared<Resource>(Resource { "second" }));
	EXPECT_FALSE(inserted);
	EXPECT_EQ(entry->second->name, "second");
	EXPECT_EQ(cache.Size(), 1u);
	EXPECT_EQ(g_loads, 0);
}

TEST_F(ResourceCacheTest, TheGenerationMovesWithEveryChangeOfTheEntries)
{
	uint64_t last = cache.Generation();
	// Compares with the last generation seen and then moves that mark forward, so each call
	// reports only changes since the previous call.
	const auto changed = [&]
	{
		const bool moved = cache.Generation() != last;
		last = cache.Generation();
		return moved;
	};
	cache.Load(1, 1);
	EXPECT_TRUE(changed());
	cache.Load(1, 1);
	std::ignore = cache.Handle(1);
	EXPECT_FALSE(changed()) << "a hit or a lookup changes nothing";
	// The failed load uses the new id 2, since id 1 would be a hit and not reach the loader.
	EXPECT_THROW(cache.Load(2, std::string("broken")), std::runtime_error);
	EXPECT_FALSE(changed()) << "a failed load stores nothing";
	cache.Insert(1, std::make_shared<Resource>(Resource { "replaced" }));
	EXPECT_TRUE(changed());
	cache.Erase(1);
	EXPECT_TRUE(changed());
	cache.Insert(3, std::make_shared<Resource>());
	// Entry 1 is already gone, so begin() is entry 3, the only one left. The check below covers
	// the insert and this erase together.
	cache.Erase(cache.begin());
	EXPECT_TRUE(changed());
	// The cache is already empty at this point, yet Clear is still expected to move the
	// generation.
	cache.Clear();
	EXPECT_TRUE(changed());
}

} // namespace
} // namespace velmorand::registry
