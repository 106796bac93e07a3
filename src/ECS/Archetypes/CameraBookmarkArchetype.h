#pragma once
// The eight camera-bookmark markers: a numbered sprite of the "raw/misc0a" atlas
// and the bookmark record each. They get a transform (and so are drawn) only once set.

#include "ECS/Systems/CameraBookmarkSystemInterface.h"

namespace velmorand::ecs::archetypes
{

class CameraBookmarkArchetype
{
public:
	// std::runtime_error when the atlas is not in the texture cache.
	static std::array<registry::Entity, systems::CameraBookmarkSystemInterface::NumberOfBookmarks> Create();
};

} // namespace velmorand::ecs::archetypes
