#pragma once
// Fills the resource caches from the game's installed data at start-up, in a fixed
// order. Files of the walked folders that fail to load are logged and skipped; a
// missing folder, a missing fixed file and a broken pack entry throw.

namespace velmorand
{

// Temple and interior meshes, the mesh and animation packs, creature meshes, the
// fixed meshes and animation, campaign and playground levels, sound and music
// packs. False, logged, when the mesh or animation pack cannot be read.
bool LoadGameResources();

// The raw textures; they follow the object information.
void LoadRawTextures();

} // namespace velmorand
