#pragma once
// Footpath and footpath-link entities from a level's footpath file, the nodes set
// on the ground of the loaded island.

#include "Serializer/GameThingSerializer.h"

#include <filesystem>

namespace velmorand::load
{
// What the footpath entities hold in all: nodes, at most MaxFootpathNodes and no more
// than the file's bytes, and as many entries of their links (saved links that name
// one link share its list in the file, not in their entities).
inline constexpr uint64_t MaxFootpathLinkEntries = MaxFootpathNodes;
} // namespace velmorand::load

namespace velmorand::ecs::archetypes
{

class FootpathArchetype
{
public:
	// Read errors pass through; entities made before the error stay.
	static void CreateFromFile(const std::filesystem::path& path);
};

} // namespace velmorand::ecs::archetypes
