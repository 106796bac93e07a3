#pragma once
// Buildings of a town: abodes, storage pits with their pots, and fields.

#include "velmorand/registry/Entity.h"

#include <array>
#include <cstdint>
#include <set>

namespace velmorand::ecs::components
{

struct Abode
{
	int32_t infoIndex = 0; // abode record of the object information
	uint32_t townId = 0;   // compared with Town ids
	uint32_t foodAmount = 0;
	uint32_t woodAmount = 0;
	std::set<registry::Entity> inhabitants;
};

// On a storage-pit abode. Entries where no pot was made stay 0 (not null).
struct StoragePit
{
	std::array<registry::Entity, 5> pots {}; // the chained pots, in chain order
	registry::Entity extraPot {};            // the pot at the sixth point
};

struct Pot
{
	uint16_t amount = 0;
	uint16_t potInfoValue = 0; // the pot record's 16-bit value at offset 268
};

// On a field's abode; pathfinding never takes it as an obstacle.
struct Field
{
	uint32_t townId = 0;
};

} // namespace velmorand::ecs::components
