/*
 * Exercises component storages through a Registry, and through the storage that Assure returns
 * where positions or exact ids matter. Each test builds its own Registry, so no state passes
 * between them. The version tests follow a fixed order: add a component, Release the entity, then
 * Create again, which leaves two ids with one index and the old component still stored. The others
 * watch walking order, stable addresses, a throwing constructor and the way back from a component
 * to its entity.
 */
#include "velmorand/registry/Registry.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmorand::registry
{
namespace
{

struct Position
{
	int x = 0;
};
struct Tag
{
};
// Neither value is zero, so a zeroed component could not pass for A or B.
enum class Kind : int32_t
{
	A = 1,
	B = 2,
};

std::vector<Entity> Walk(const SparseSet& set)
{
	return { set.begin(), set.end() };
}

TEST(Storage, IteratesFromLastToFirstAlsoAfterAMiddleRemoval)
{
	Registry registry;
	std::vector<Entity> e(5);
	registry.Create(e.begin(), e.end());
	auto& storage = registry.Assure<Position>();
	for (int i = 0; i < 5; ++i)
	{
		storage.Emplace(e[i], i);
	}
	EXPECT_EQ(Walk(storage), (std::vector<Entity> { e[4], e[3], e[2], e[1], e[0] }));
	EXPECT_EQ(storage.Back(), e[4]);

	// Swap and pop: the last element takes the removed one's place.
	EXPECT_TRUE(storage.Remove(e[1]));
	// The dense order is now e0, e4, e2, e3, and the walk reads it from the back.
	EXPECT_EQ(Walk(storage), (std::vector<Entity> { e[3], e[2], e[4], e[0] }));
	EXPECT_EQ(storage.Get(e[4]).x, 4);
	EXPECT_EQ(storage.Back(), e[3]);
	EXPECT_FALSE(storage.Remove(e[1]));
	EXPECT_EQ(storage.Size(), 4u);

	storage.Clear();
	EXPECT_TRUE(storage.Empty());
	EXPECT_EQ(storage.Back(), null);
}

TEST(Storage, AddressesStayPutWhileTheStorageGrows)
{
	Registry registry;
	const Entity first = registry.Create();
	Position* address = &registry.Emplace<Position>(first, 42);
	for (int i = 0; i < 5000; ++i)
	{
		registry.Emplace<Position>(registry.Create(), i);
	}
	EXPECT_EQ(&registry.Get<Position>(first), address);
	EXPECT_EQ(address->x, 42);
}

TEST(Storage, ContainsIsExactToTheVersion)
{
	Registry registry;
	const Entity old = registry.Create();
	registry.Emplace<Position>(old, 1);
	registry.Release(old); // the component stays behind
	const Entity reused = registry.Create();
	// The checks below mean something only if the index was reused, hence ASSERT.
	ASSERT_EQ(ToIndex(reused), ToIndex(old));

	auto& storage = registry.Assure<Position>();
	EXPECT_TRUE(storage.Contains(old));
	EXPECT_FALSE(storage.Contains(reused));
	EXPECT_EQ(registry.TryGet<Position>(reused), nullptr);
	EXPECT_FALSE(registry.AllOf<Position>(reused));
	EXPECT_EQ(registry.Remove<Position>(reused), 0u);
	EXPECT_EQ(storage.Size(), 1u);
}

TEST(Storage, AddingOverAStaleComponentOrTwiceIsALogicError)
{
	Registry registry;
	const Entity old = registry.Create();
	registry.Emplace<Position>(old, 1);
	registry.Release(old);
	const Entity reused = registry.Create();

	EXPECT_THROW(registry.Emplace<Position>(reused, 2), std::logic_error);
	// Replacing is refused too: the slot belongs to another version of the index, not to this
	// entity.
	EXPECT_THROW(registry.EmplaceOrReplace<Position>(reused, 2), std::logic_error);
	EXPECT_EQ(registry.Get<Position>(old).x, 1) << "the stale component is untouched";

	// Once the stale component is removed by its own id, the new entity may add one.
	EXPECT_EQ(registry.Remove<Position>(old), 1u);
	registry.Emplace<Position>(reused, 3);
	EXPECT_THROW(registry.Emplace<Position>(reused, 4), std::logic_error);
	EXPECT_THROW(registry.Emplace<Position>(old, 4), std::logic_error) << "released id";
	EXPECT_THROW(registry.Emplace<Tag>(null), std::logic_error);
	EXPECT_EQ(registry.Get<Position>(reused).x, 3);
}

TEST(Storage, EmptyTypesAndEnumsAreComponents)
{
	Registry registry;
	const Entity a = registry.Create();
	const Entity b = registry.Create();
	registry.Emplace<Tag>(a);
	registry.Emplace<Kind>(a, Kind::B);
	registry.Emplace<Kind>(b, Kind::A);
	EXPECT_TRUE(registry.AllOf<Tag>(a));
	EXPECT_FALSE(registry.AllOf<Tag>(b));
	EXPECT_EQ(registry.Get<Kind>(a), Kind::B);
	// Here the entity owns the component, so its value changes from A to B and the count stays at
	// 2.
	registry.EmplaceOrReplace<Kind>(b, Kind::B);
	EXPECT_EQ(registry.Get<Kind>(b), Kind::B);
	EXPECT_EQ(registry.Count<Tag>(), 1u);
	EXPECT_EQ(registry.Count<Kind>(), 2u);
}

struct Throwing
{
	explicit Throwing(bool fail)
	{
		if (fail)
		{
			throw std::runtime_error("no");
		}
	}
	// Initialised before the constructor body runs, so a throw there leaves a built string to be
	// destroyed.
	std::string payload = "x";
};

TEST(Storage, AThrowingConstructorLeavesTheStorageUnchanged)
{
	Registry registry;
	const Entity a = registry.Create();
	const Entity b = registry.Create();
	registry.Emplace<Throwing>(a, false);
	EXPECT_THROW(registry.Emplace<Throwing>(b, true), std::runtime_error);
	EXPECT_FALSE(registry.AllOf<Throwing>(b));
	EXPECT_EQ(registry.Count<Throwing>(), 1u);
	// Succeeds only if the failed attempt left no entry for b; a leftover would make this a second
	// add, which is a logic error.
	registry.Emplace<Throwing>(b, false);
	EXPECT_EQ(registry.Count<Throwing>(), 2u);
}

TEST(Storage, ToEntityFindsTheOwner)
{
	Registry registry;
	std::vector<Entity> e(1500); // spans two pages
	registry.Create(e.begin(), e.end());
	for (const Entity entity : e)
	{
		registry.Emplace<Position>(entity);
	}
	// Every Position here holds x = 0, so only the component's address can tell the owners apart.
	EXPECT_EQ(registry.ToEntity(registry.Get<Position>(e[0])), e[0]);
	EXPECT_EQ(registry.ToEntity(registry.Get<Position>(e[1400])), e[1400]);
	const Position outside;
	EXPECT_EQ(registry.ToEntity(outside), null);
	struct Unused
	{
		int v;
	};
	// No component of this type was ever added, and the answer is null as for an outside object.
	EXPECT_EQ(registry.ToEntity(Unused {}), null);
}

} // namespace
} // namespace velmorand::registry
