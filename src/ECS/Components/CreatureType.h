#pragma once
// A creature's species: 1-17 for the species whose meshes the game has, 0 for one
// that is not known. Values come from scripts and mesh names, so the type has a
// fixed width and no named values.

#include <cstdint>

namespace velmorand
{

enum class CreatureType : int32_t
{
};

} // namespace velmorand
