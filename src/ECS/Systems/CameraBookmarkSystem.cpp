/*
 * Keeps one marker entity per bookmark slot and pulses the ones that are set. Setting a bookmark
 * gives its entity a Transform and clearing takes it away, so that component is the on/off switch:
 * Update's view visits just the entities that have both components. Initialize has to fill the
 * slots before setting or clearing has an effect.
 */
#include "ECS/Systems/CameraBookmarkSystem.h"

#include "ECS/Archetypes/CameraBookmarkArchetype.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <cmath>

namespace velmorand::ecs::systems
{

CameraBookmarkSystem::CameraBookmarkSystem()
{
	_bookmarks.fill(registry::null);
}

void CameraBookmarkSystem::Initialize()
{
	_bookmarks = archetypes::CameraBookmarkArchetype::Create();
}

void CameraBookmarkSystem::Update(const std::chrono::microseconds& dt)
{
	auto& registry = Locator::ecsRegistry.value();
	const float seconds = static_cast<float>(dt.count()) / 1000000.0f;
	registry.View<components::CameraBookmark, components::Transform>().Each(
	    [seconds](components::CameraBookmark& bookmark, components::Transform& transform)
	    {
		    // The time before this frame's step, so a new marker starts at (0.5, 1).
		    const float t = bookmark.animationTime;
		    // Sine and cosine keep x and y a quarter cycle apart, each swinging between 0 and 1
		    // about every 1.26 s (2 pi / 5).
		    transform.scale = { 0.5f + 0.5f * std::sin(5.0f * t), 0.5f + 0.5f * std::cos(5.0f * t), 1.0f };
		    bookmark.animationTime += seconds;
	    });
}

void CameraBookmarkSystem::SetBookmark(uint8_t index, const glm::vec3& position, const glm::vec3& savedOrigin)
{
	if (index >= NumberOfBookmarks)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = _bookmarks[index];
	if (!registry.AllOf<components::CameraBookmark>(entity))
	{
		return;
	}
	// The entity has no Transform after ClearBookmark but still has one when a set bookmark is
	// moved, so both cases must work.
	registry.EmplaceOrReplace<components::Transform>(
	    entity, components::Transform { position + glm::vec3(0.0f, 1.0f, 0.0f), glm::mat3(1.0f), glm::vec3(1.0f) });
	auto& bookmark = registry.Get<components::CameraBookmark>(entity);
	bookmark.animationTime = 0.0f;
	bookmark.savedOrigin = savedOrigin;
}

void CameraBookmarkSystem::ClearBookmark(uint8_t index)
{
	if (index >= NumberOfBookmarks)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	if (registry.Valid(_bookmarks[index]))
	{
		registry.Remove<components::Transform>(_bookmarks[index]);
	}
}

} // namespace velmorand::ecs::systems
