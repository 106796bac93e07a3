#pragma once
// The naming rule that joins creature body files and creatures: a body's mesh id
// is the resource id of "creature/{species}/{appearance}".

#include "ECS/Components/CreatureType.h"

#include <cstdint>
#include <map>
#include <string>

namespace velmorand::creature
{

enum class CreatureAppearance : uint8_t
{
	Base = 1,
	Good = 2,
	Evil = 3,
	Strong = 4,
	Weak = 5,
	Fat = 6,
	Thin = 7,
};

// Species and appearance words of body file names, lower case.
extern const std::map<std::string, CreatureType> k_CreatureSpecies;
extern const std::map<std::string, CreatureAppearance> k_CreatureAppearances;

[[nodiscard]] uint32_t GetMeshId(CreatureType type, CreatureAppearance appearance);
// From a name such as "C_Cow_Base": species, then the appearance word after the
// last underscore, in any letter case. An unknown word or species is logged and
// taken as appearance 1 or species 0.
[[nodiscard]] uint32_t GetIdFromMeshName(const std::string& name);

} // namespace velmorand::creature
