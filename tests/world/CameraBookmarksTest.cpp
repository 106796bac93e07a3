/*
 * Tests the eight camera bookmark markers, from creation by the archetype to setting, animating
 * and clearing them through the system. Each marker is an entity that keeps its sprite and
 * bookmark data; a Transform is added when it is set and removed when it is cleared, so having a
 * Transform means being visible. AddAtlas must run before the markers are created, because they
 * take their texture from the cache.
 */
#include "ECS/Archetypes/CameraBookmarkArchetype.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Sprite.h"
#include "ECS/Components/Transform.h"
#include "ECS/Systems/CameraBookmarkSystem.h"
#include "Graphics/Texture2D.h"
#include "WorldFixture.h"

#include <cmath>
#include <stdexcept>

namespace velmorand
{
namespace
{
using namespace std::chrono_literals;
using ecs::components::CameraBookmark;
using ecs::components::Sprite;
using ecs::components::Transform;

class CameraBookmarksTest : public testing::WorldTest
{
protected:
	// The atlas as the texture cache holds it, without a GPU texture behind it.
	void AddAtlas()
	{
		// The lookup uses the "raw/" path, whereas the error message in the first test names the
		// atlas without it.
		auto texture = std::make_shared<graphics::Texture2D>("raw/misc0a");
		// Handle 17 is the value that the sprites are later expected to carry as their texture.
		texture->AttachFrameBufferTexture(rhi::TextureHandle { 17 }, 256, 256, rhi::TextureFormat::BGR5A1, false);
		_resources->GetTextures().Insert(resources::MakeResourceId("raw/misc0a"), texture);
	}
};

TEST_F(CameraBookmarksTest, MissingAtlasCreatesNothing)
{
	ecs::systems::CameraBookmarkSystem bookmarks;
	try
	{
		bookmarks.Initialize();
		FAIL() << "no atlas, no bookmarks";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "Failed to get Camera Bookmark sprite: misc0a");
	}
	EXPECT_EQ(_registry->Count<CameraBookmark>(), 0u);
	// Slots stay null, and operations on them do nothing.
	for (const auto entity : bookmarks.GetBookmarks())
	{
		EXPECT_EQ(entity, registry::null);
	}
	// If an empty slot were mistaken for id 0, SetBookmark would give this entity a Transform, and
	// the last check would find it.
	const auto live = _registry->Create(); // id 0 is live now
	bookmarks.SetBookmark(0, glm::vec3(1.0f), glm::vec3(2.0f));
	bookmarks.ClearBookmark(0);
	EXPECT_EQ(_registry->TryGet<Transform>(live), nullptr);
}

TEST_F(CameraBookmarksTest, EightNumberedMarkers)
{
	AddAtlas();
	const auto entities = ecs::archetypes::CameraBookmarkArchetype::Create();
	for (std::size_t j = 0; j < entities.size(); ++j)
	{
		SCOPED_TRACE(j);
		const auto& sprite = _registry->Get<Sprite>(entities[j]);
		EXPECT_EQ(sprite.texture, 17);
		// The markers lie side by side in one atlas row, an eighth apart: j = 3 gives u = 0.375
		// and number 4. Eighths are exact in binary, so comparing with == is sound.
		EXPECT_EQ(sprite.uvOffset, glm::vec2(static_cast<float>(j) / 8.0f, 0.375f));
		EXPECT_EQ(sprite.uvSize, glm::vec2(0.125f));
		EXPECT_EQ(sprite.tint, glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
		const auto& bookmark = _registry->Get<CameraBookmark>(entities[j]);
		EXPECT_EQ(bookmark.number, j + 1);
		EXPECT_EQ(bookmark.animationTime, 0.0f);
		EXPECT_EQ(bookmark.savedOrigin, glm::vec3(0.0f));
		EXPECT_EQ(_registry->TryGet<Transform>(entities[j]), nullptr); // not drawn until set
	}
}

TEST_F(CameraBookmarksTest, SetPulseAndClear)
{
	AddAtlas();
	ecs::systems::CameraBookmarkSystem bookmarks;
	bookmarks.Initialize();
	const auto& entities = bookmarks.GetBookmarks();

	bookmarks.Update(100000us); // nothing is set: nothing to animate
	for (const auto entity : entities)
	{
		EXPECT_EQ(_registry->Get<CameraBookmark>(entity).animationTime, 0.0f);
	}

	// Out-of-range indices change nothing.
	for (const uint8_t index : { uint8_t { 8 }, uint8_t { 255 } })
	{
		bookmarks.SetBookmark(index, glm::vec3(1.0f), glm::vec3(1.0f));
		bookmarks.ClearBookmark(index);
	}
	EXPECT_EQ(_registry->Count<Transform>(), 0u);

	bookmarks.SetBookmark(2, { 10.0f, 20.0f, 30.0f }, { 1.0f, 2.0f, 3.0f });
	const auto& transform = _registry->Get<Transform>(entities[2]);
	// The marker floats one unit above the given position, so y = 20 becomes 21, while the saved
	// origin is stored unchanged.
	EXPECT_EQ(transform.position, glm::vec3(10.0f, 21.0f, 30.0f));
	EXPECT_EQ(transform.rotation, glm::mat3(1.0f));
	EXPECT_EQ(_registry->Get<CameraBookmark>(entities[2]).savedOrigin, glm::vec3(1.0f, 2.0f, 3.0f));

	// Taken after SetBookmark, so only what Update does is measured.
	const int dirtyBefore = _rendering->dirty;
	bookmarks.Update(100000us);
	EXPECT_EQ(_rendering->dirty, dirtyBefore); // the pulse does not rebuild draw lists
	// The scale is computed before the time advances: at time 0 it is 0.5 + 0.5 * sin(0) = 0.5
	// across and 0.5 + 0.5 * cos(0) = 1 upwards.
	EXPECT_EQ(transform.scale, glm::vec3(0.5f, 1.0f, 1.0f));
	EXPECT_FLOAT_EQ(_registry->Get<CameraBookmark>(entities[2]).animationTime, 0.1f);
	bookmarks.Update(100000us);
	// The second step uses the 0.1 s stored by the first, at five radians per second, hence 0.5.
	EXPECT_FLOAT_EQ(transform.scale.x, 0.5f + 0.5f * std::sin(0.5f));
	EXPECT_FLOAT_EQ(transform.scale.y, 0.5f + 0.5f * std::cos(0.5f));
	EXPECT_EQ(transform.scale.z, 1.0f);

	// Setting again moves the marker and restarts its pulse.
	bookmarks.SetBookmark(2, { 0.0f, 0.0f, 0.0f }, { 5.0f, 5.0f, 5.0f });
	// Fetched anew instead of using the earlier reference, which is valid only while the component
	// stays where it was.
	EXPECT_EQ(_registry->Get<Transform>(entities[2]).position, glm::vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(_registry->Get<CameraBookmark>(entities[2]).animationTime, 0.0f);

	// Clearing hides the marker and keeps the saved origin; a never-set one still marks dirty.
	bookmarks.ClearBookmark(2);
	EXPECT_EQ(_registry->TryGet<Transform>(entities[2]), nullptr);
	EXPECT_EQ(_registry->Get<CameraBookmark>(entities[2]).savedOrigin, glm::vec3(5.0f));
	const int beforeClear = _rendering->dirty;
	bookmarks.ClearBookmark(5);
	EXPECT_GT(_rendering->dirty, beforeClear);
	// The sprite stays when a marker is cleared, so the marker can be shown again by giving it a
	// Transform.
	EXPECT_NE(_registry->TryGet<Sprite>(entities[5]), nullptr);
}

} // namespace
} // namespace velmorand
