#pragma once
// Fills the resource caches from the game's installed data at start-up, in a fixed
// order. Files of the walked folders that fail to load are logged and skipped; a
// missing folder, a missing fixed file and a broken pack entry throw. A stop check,
// asked before each file, ends the loading where it is when it answers true (the
// game is quitting); that is no failure.

#include <functional>
#include <string>

namespace velmorand
{

// Temple and interior meshes, the mesh and animation packs, creature meshes, the
// fixed meshes and animation, campaign and playground levels, sound and music
// packs. False, logged, when the mesh or animation pack cannot be read; the
// failure then receives that reason with the pack's path, if given.
bool LoadGameResources(std::string* failure = nullptr, const std::function<bool()>& stop = {});

// The raw textures; they follow the object information.
void LoadRawTextures(const std::function<bool()>& stop = {});

} // namespace velmorand
