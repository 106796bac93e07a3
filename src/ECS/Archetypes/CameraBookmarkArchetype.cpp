/*
 * Makes the bookmark entities in one batch, then gives each a sprite and a bookmark record that
 * follow from its array index. The returned array keeps that order, so entry j carries number j +
 * 1.
 */
#include "ECS/Archetypes/CameraBookmarkArchetype.h"

#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Sprite.h"
#include "ECS/Registry.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <stdexcept>

namespace velmorand::ecs::archetypes
{

std::array<registry::Entity, systems::CameraBookmarkSystemInterface::NumberOfBookmarks>
CameraBookmarkArchetype::Create()
{
	// Looked up before any entity is made, so a missing atlas throws with the registry unchanged.
	const auto texture = Locator::resources.value().GetTextures().Handle("raw/misc0a");
	if (!texture)
	{
		throw std::runtime_error("Failed to get Camera Bookmark sprite: misc0a");
	}
	auto& registry = Locator::ecsRegistry.value();
	std::array<registry::Entity, systems::CameraBookmarkSystemInterface::NumberOfBookmarks> entities {};
	registry.Create(entities.begin(), entities.end());
	// For j = 3 the sprite cell starts at (0.375, 0.375) and the record gets number 4; eight cells
	// of 0.125 fill the row.
	for (std::size_t j = 0; j < entities.size(); ++j)
	{
		// Cell j of the atlas row that holds the digits 1 to 8.
		registry.Emplace<components::Sprite>(entities[j], components::Sprite {
		                                                      texture->GetNativeHandle().idx,
		                                                      { static_cast<float>(j) * 0.125f, 0.375f },
		                                                      { 0.125f, 0.125f },
		                                                      { 1.0f, 1.0f, 0.0f, 1.0f },
		                                                  });
		registry.Emplace<components::CameraBookmark>(
		    entities[j], components::CameraBookmark { static_cast<uint8_t>(j + 1), 0.0f, glm::vec3(0.0f) });
	}
	return entities;
}

} // namespace velmorand::ecs::archetypes
