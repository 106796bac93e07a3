/*
 * Checks what the registry does to entities, components, its context maps and the renderer's dirty
 * mark. Tests that care about the mark run on a fixture whose rendering system only counts
 * SetDirty calls; the others use a plain registry, with the locator slot empty. The reset tests
 * fill a registry through one helper and check through another that nothing is left. The later
 * tests pin down stale ids, reused indices and emptying a storage from its end.
 */
#include "ECS/Registry.h"

#include "ECS/Components/Town.h"
#include "ECS/Components/Transform.h"
#include "ECS/Systems/RenderContext.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "Locator.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmorand::ecs
{
namespace
{

using components::Transform;
using registry::Entity;

// Only SetDirty has an effect; the prepare calls do nothing and GetContext hands back a context
// that stays empty.
struct CountingRenderingSystem final : systems::RenderingSystemInterface
{
	void SetDirty() override { ++dirty; }
	void PrepareDraw(bool, bool, bool) override {}
	[[nodiscard]] const systems::RenderContext& GetContext() const override { return context; }
	void PrepareDrawDescs(bool) override {}
	void PrepareDrawUploadUniforms(bool) override {}
	systems::RenderContext context;
	int dirty = 0;
};

struct Marker
{
};

// Puts a counting rendering system in the locator for the test's duration.
class WithRenderingSystem : public ::testing::Test
{
protected:
	void SetUp() override { system = &Locator::renderingSystem.emplace<CountingRenderingSystem>(); }
	void TearDown() override { Locator::renderingSystem.reset(); }
	CountingRenderingSystem* system = nullptr;
};

// Spreads three component types over three entities and fills three context maps as well, so a
// reset that clears only the component storages is caught by ExpectEmptied.
void Populate(Registry& registry, std::vector<Entity>& ids)
{
	ids.resize(3);
	registry.Create(ids.begin(), ids.end());
	registry.Emplace<Transform>(ids[0]);
	registry.Emplace<Marker>(ids[1]);
	registry.Emplace<components::Town>(ids[2], components::Town { 7 });
	registry.Context().towns.emplace(7, ids[2]);
	registry.Context().footpaths.emplace(1, ids[0]);
	registry.Context().streams.emplace(2, ids[1]);
}

void ExpectEmptied(const Registry& registry, const std::vector<Entity>& ids)
{
	EXPECT_EQ(registry.Count<Transform>(), 0u);
	EXPECT_EQ(registry.Count<Marker>(), 0u);
	EXPECT_EQ(registry.Count<components::Town>(), 0u);
	for (const Entity id : ids)
	{
		EXPECT_FALSE(registry.Valid(id));
	}
	EXPECT_TRUE(registry.Context().towns.empty());
	EXPECT_TRUE(registry.Context().footpaths.empty());
	EXPECT_TRUE(registry.Context().streams.empty());
}

TEST_F(WithRenderingSystem, ResetMarksDirtyOnceAndEmptiesTheWorld)
{
	Registry registry;
	std::vector<Entity> ids;
	Populate(registry, ids);
	// Emplacing components marks dirty too, so the count starts again here and only the mark made
	// by Reset is measured.
	system->dirty = 0;

	registry.Reset();
	EXPECT_EQ(system->dirty, 1);
	ExpectEmptied(registry, ids);

	// New ids differ from the old ones and can take components again.
	const Entity fresh = registry.Create();
	// The index is handed out again but the whole id differs, which is how an id kept from before
	// the reset can be told from the new entity.
	EXPECT_NE(fresh, ids[0]);
	EXPECT_EQ(registry::ToIndex(fresh), registry::ToIndex(ids[0]));
	registry.Emplace<Transform>(fresh);
	EXPECT_EQ(registry.Count<Transform>(), 1u);
}

TEST(RegistryWithoutRenderingSystem, ResetStillEmptiesEverything)
{
	// The fixture's TearDown must have emptied the slot, or this test would not cover the case
	// without a renderer.
	ASSERT_FALSE(Locator::renderingSystem.has_value());
	Registry registry;
	std::vector<Entity> ids;
	Populate(registry, ids);
	registry.Reset();
	ExpectEmptied(registry, ids);
	registry.SetDirty(); // with no rendering system: nothing happens
}

TEST_F(WithRenderingSystem, ComponentChangesMarkDirtyButCreateAndDestroyDoNot)
{
	Registry registry;
	const Entity e = registry.Create();
	EXPECT_EQ(system->dirty, 0);

	// The rows build on each other: the first adds the Transform, the second replaces it, the
	// third removes it. The last names two types, of which the entity has one, and still marks
	// once, so the count runs 1, 2, 3.
	const struct
	{
		const char* what;
		void (*change)(Registry&, Entity);
	} changes[] = {
		{ "emplace", [](Registry& r, Entity x) { r.Emplace<Transform>(x); } },
		{ "replace", [](Registry& r, Entity x) { r.EmplaceOrReplace<Transform>(x); } },
		{ "remove", [](Registry& r, Entity x) { r.Remove<Transform, Marker>(x); } },
	};
	int expected = 0;
	for (const auto& change : changes)
	{
		change.change(registry, e);
		EXPECT_EQ(system->dirty, ++expected) << change.what;
	}

	registry.Emplace<Marker>(e);
	system->dirty = 0;
	// The entity still holds a Marker, so even a destroy that takes a component away leaves the
	// mark alone.
	registry.Destroy(e);
	registry.Release(registry.Create());
	EXPECT_EQ(system->dirty, 0);
	EXPECT_EQ(registry.Count<Marker>(), 0u);
}

TEST(Registry, ReleaseLeavesComponentsAndDestroyIgnoresStaleIds)
{
	Registry registry;
	const Entity e = registry.Create();
	registry.Emplace<Transform>(e, Transform { glm::vec3(1.0f, 2.0f, 3.0f) });
	registry.Release(e);
	EXPECT_EQ(registry.View<Transform>().SizeHint(), 1u);
	EXPECT_EQ(registry.TryGet<Transform>(e)->position.y, 2.0f);

	const Entity reused = registry.Create();
	// The reused index still carries the Transform that Release left behind, so a second one
	// cannot be added.
	EXPECT_THROW(registry.Emplace<Transform>(reused), std::logic_error);
	registry.Destroy(e); // stale: nothing happens
	EXPECT_TRUE(registry.Valid(reused));
	EXPECT_EQ(registry.Count<Transform>(), 1u);
	// The leftover component still names the released id as its owner, not the entity that now has
	// the index.
	EXPECT_EQ(registry.ToEntity(registry.Get<Transform>(e)), e);
}

// The temple interior empties a storage by destroying its last element until none is left.
TEST(Registry, DestroyingTheLastElementOfAStorageUntilItIsEmpty)
{
	Registry registry;
	// A storage does not exist until its type is first used, so callers must expect null here.
	EXPECT_EQ(registry.FindStorage<Marker>(), nullptr);
	std::vector<Entity> ids(5);
	registry.Create(ids.begin(), ids.end());
	for (const Entity id : ids)
	{
		registry.Emplace<Marker>(id);
		registry.Emplace<Transform>(id);
	}
	std::vector<Entity> destroyed;
	// The storage is looked up once, while Empty and Back are read anew after each destroy. The
	// last id is noted before it is destroyed, and the order comes out as the reverse of
	// emplacing.
	for (const auto* storage = registry.FindStorage<Marker>(); !storage->Empty();)
	{
		destroyed.push_back(storage->Back());
		registry.Destroy(storage->Back());
	}
	EXPECT_EQ(destroyed, (std::vector<Entity> { ids[4], ids[3], ids[2], ids[1], ids[0] }));
	EXPECT_EQ(registry.Count<Transform>(), 0u);
}

} // namespace
} // namespace velmorand::ecs
