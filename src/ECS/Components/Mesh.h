#pragma once
// The mesh an entity is drawn with, and the marker of meshes bent to follow the
// landscape.

#include <cstdint>

namespace velmorand::ecs::components
{

struct Mesh
{
	uint32_t id = 0;        // resource id of the mesh
	int8_t drawGroup = 0;   // part of the rendering system's draw-list key
	uint8_t extraFlags = 0; // per archetype: 0, 1 or 255 (trees)
};

// The mesh is drawn bent to follow the landscape height.
struct MorphWithTerrain
{
};

} // namespace velmorand::ecs::components
