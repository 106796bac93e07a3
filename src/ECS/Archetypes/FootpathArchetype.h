#pragma once
// Footpath and footpath-link entities from a level's footpath file, the nodes set
// on the ground of the loaded island.

#include <filesystem>

namespace velmorand::ecs::archetypes
{

class FootpathArchetype
{
public:
	// Read errors pass through; entities made before the error stay.
	static void CreateFromFile(const std::filesystem::path& path);
};

} // namespace velmorand::ecs::archetypes
