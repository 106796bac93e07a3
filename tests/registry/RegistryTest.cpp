/*
 * Exercises component storage in a Registry: the order in which storages are emptied, removal and
 * lookup of components that may be missing, and the per-type context values. Logged components
 * append their letter to a log when destroyed, and the fixture points g_log at that log for the
 * length of a test. Comparing the log with a list of letters then shows the visiting order.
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

// Null outside a running test, in which case destructors record nothing.
std::vector<std::string>* g_log = nullptr;

// Records its destruction, so the order in which storages are visited shows.
template <char Name> struct Logged
{
	Logged() = default;
	// The moved-from object gives up its live flag, so a component that a storage relocates is
	// logged once, by its last holder, and not again by the empty shell.
	Logged(Logged&& other) noexcept : live(std::exchange(other.live, false)) {}
	Logged& operator=(Logged&& other) noexcept
	{
		// The overwritten value is not logged; only destructors write to the log.
		live = std::exchange(other.live, false);
		return *this;
	}
	~Logged()
	{
		if (live && g_log != nullptr)
		{
			g_log->push_back(std::string(1, Name));
		}
	}
	bool live = true;
};

class RegistryTest : public ::testing::Test
{
protected:
	void SetUp() override { g_log = &log; }
	// Runs before the fixture's members are destroyed, so g_log does not outlive the log it points
	// to.
	void TearDown() override { g_log = nullptr; }
	std::vector<std::string> log;
};

TEST_F(RegistryTest, DestroyVisitsTheNewestStorageFirstAndOnlyThisId)
{
	Registry registry;
	const Entity a = registry.Create();
	const Entity b = registry.Create();
	registry.Emplace<Logged<'x'>>(a);
	registry.Emplace<Logged<'y'>>(b);
	registry.Emplace<Logged<'z'>>(a);
	// The y storage already exists because of b, so a's late y does not make it the newest. The
	// storages were made in the order x, y, z, hence the expected z, y, x.
	registry.Emplace<Logged<'y'>>(a);

	registry.Destroy(a);
	EXPECT_EQ(log, (std::vector<std::string> { "z", "y", "x" }));
	EXPECT_FALSE(registry.Valid(a));
	EXPECT_TRUE(registry.AllOf<Logged<'y'>>(b));
	EXPECT_EQ(registry.Count<Logged<'x'>>(), 0u);

	// Destroying an entity without components only releases its id.
	const Entity bare = registry.Create();
	registry.Destroy(bare);
	EXPECT_FALSE(registry.Valid(bare));
	// The y that remains is b's.
	EXPECT_EQ(registry.Count<Logged<'y'>>(), 1u);
}

TEST_F(RegistryTest, ClearStoragesEmptiesNewestFirstAndKeepsThemRegistered)
{
	Registry registry;
	const Entity a = registry.Create();
	registry.Emplace<Logged<'p'>>(a);
	registry.Emplace<Logged<'q'>>(a);
	registry.ClearStorages();
	EXPECT_EQ(log, (std::vector<std::string> { "q", "p" }));
	EXPECT_EQ(registry.StorageCount(), 2u);
	EXPECT_TRUE(registry.Valid(a));
}

struct A
{
	int v = 0;
};
struct B
{
	float f = 0.0f;
};
struct Tag
{
};

TEST_F(RegistryTest, RemoveToleratesMissingComponentsAndTakesSeveralTypes)
{
	Registry registry;
	const Entity e = registry.Create();
	registry.Emplace<A>(e, 1);
	registry.Emplace<Tag>(e);
	// The result counts components actually removed: A and Tag are present, B is not, giving 2.
	// The extra parentheses protect the template commas from the macro.
	EXPECT_EQ((registry.Remove<A, B, Tag>(e)), 2u);
	EXPECT_FALSE((registry.AnyOf<A, B, Tag>(e)));
	EXPECT_EQ((registry.Remove<A, Tag>(e)), 0u);
}

TEST_F(RegistryTest, GetThrowsAndTryGetNeverMakesAStorage)
{
	Registry registry;
	const Entity e = registry.Create();
	EXPECT_EQ(registry.TryGet<A>(e), nullptr);
	EXPECT_EQ(std::as_const(registry).TryGet<A>(e), nullptr);
	EXPECT_EQ(registry.Find<A>(), nullptr);
	EXPECT_EQ(registry.StorageCount(), 0u);
	EXPECT_THROW((void)registry.Get<A>(e), std::out_of_range);

	// B now has a storage, but holds another entity's component. Get must throw here as well, not
	// just when the storage is absent.
	registry.Emplace<B>(registry.Create(), 2.0f);
	EXPECT_THROW((void)registry.Get<B>(e), std::out_of_range);
	EXPECT_EQ(registry.StorageCount(), 1u);

	registry.Emplace<A>(e, 5);
	registry.Get<A>(e).v = 6;
	EXPECT_EQ(registry.TryGet<A>(e)->v, 6);
	EXPECT_TRUE((registry.AllOf<A>(e)));
	EXPECT_FALSE((registry.AllOf<A, B>(e)));
	// Replaces the value in place, so the count below stays at 1.
	EXPECT_EQ(registry.EmplaceOrReplace<A>(e, 7).v, 7);
	EXPECT_EQ(registry.Count<A>(), 1u);
}

TEST_F(RegistryTest, ContextHoldsOneValuePerType)
{
	struct Record
	{
		int level = 0;
	};
	Registry registry;
	Context& context = registry.Ctx();
	EXPECT_FALSE(context.Contains<Record>());
	EXPECT_EQ(context.Find<Record>(), nullptr);
	EXPECT_THROW((void)context.Get<Record>(), std::logic_error);

	context.Emplace<Record>(3);
	// The call returns the stored value, so the argument 4 is dropped and 3 comes back.
	// InsertOrAssign is the one that overwrites.
	EXPECT_EQ(context.Emplace<Record>(4).level, 3) << "emplace keeps the present value";
	EXPECT_EQ(context.InsertOrAssign<Record>(5).level, 5);
	EXPECT_EQ(std::as_const(context).Get<Record>().level, 5);
	// The result tells whether a value was there to erase, so the second call gives false.
	EXPECT_TRUE(context.Erase<Record>());
	EXPECT_FALSE(context.Erase<Record>());
	EXPECT_FALSE(context.Contains<Record>());
}

} // namespace
} // namespace velmorand::registry
