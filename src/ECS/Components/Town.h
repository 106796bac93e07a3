#pragma once
// A town: its script id, the players' beliefs in it and its villagers. Town
// entities also carry the Tribe enumeration as a component of its own.

#include "ECS/Components/Tribe.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace velmorand::ecs::components
{

struct Town
{
	uint32_t id = 0;
	std::unordered_map<std::string, float> beliefs; // player name as in the script -> belief
	std::set<registry::Entity> villagers;
};

} // namespace velmorand::ecs::components
