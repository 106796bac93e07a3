#pragma once
// What an object of a level or a script holds of the game's load account
// (LoadAccount.h): given back when its entity goes, with its level at the latest.

#include <velmorand/LoadAccount.h>

namespace velmorand::ecs::components
{

struct Cost
{
	load::BuiltCost charge;
};

} // namespace velmorand::ecs::components
