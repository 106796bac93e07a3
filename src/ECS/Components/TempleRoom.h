#pragma once
// The rooms of the temple interior.

#include <cstdint>

namespace velmorand
{

enum class TempleRoom : int32_t
{
	Challenge = 0,
	Creature = 1,
	Credits = 2,
	Main = 3,
	Multi = 4,
	Options = 5,
	Savegame = 6,
};

} // namespace velmorand
