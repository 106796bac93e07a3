/*
 * Turns the name of a creature body into the resource id of its mesh. GetIdFromMeshName splits the
 * name at its underscores, looks up the last word in one table and the rest in the other, and
 * hands both results to GetMeshId, which hashes them as a path. Both lookups have a default, so an
 * unknown name still yields an id.
 */
#include "3D/CreatureMeshNames.h"

#include "Common/Log.h"
#include "Common/StringUtils.h"

#include <fmt/format.h>
#include <vector>
#include <velmorand/registry/HashedString.h>

namespace velmorand::creature
{

// A key is what remains once the last word is cut off, so "boned" inside one belongs to the
// species: "a_bear_boned_good" is species 9 with appearance Good.
const std::map<std::string, CreatureType> k_CreatureSpecies {
	{ "c_cow", CreatureType { 1 } },          { "a_tiger2", CreatureType { 2 } },
	{ "c_leopard", CreatureType { 3 } },      { "c_wolf", CreatureType { 4 } },
	{ "c_lion", CreatureType { 5 } },         { "a_horse", CreatureType { 6 } },
	{ "c_tortoise", CreatureType { 7 } },     { "c_zebra", CreatureType { 8 } },
	{ "a_bear_boned", CreatureType { 9 } },   { "c_polar_bear", CreatureType { 10 } },
	{ "c_sheep", CreatureType { 11 } },       { "c_chimp", CreatureType { 12 } },
	{ "a_greek_boned", CreatureType { 13 } }, { "c_mandrill_boned", CreatureType { 14 } },
	{ "c_rhino", CreatureType { 15 } },       { "c_gorilla_boned", CreatureType { 16 } },
	{ "c_ape_boned", CreatureType { 17 } },
};

const std::map<std::string, CreatureAppearance> k_CreatureAppearances {
	{ "boned", CreatureAppearance::Base }, { "base", CreatureAppearance::Base },
	{ "base2", CreatureAppearance::Base }, { "good", CreatureAppearance::Good },
	{ "good2", CreatureAppearance::Good }, { "evil", CreatureAppearance::Evil },
	{ "evil2", CreatureAppearance::Evil }, { "strong", CreatureAppearance::Strong },
	{ "weak", CreatureAppearance::Weak },  { "fat", CreatureAppearance::Fat },
	{ "thin", CreatureAppearance::Thin },
};

uint32_t GetMeshId(CreatureType type, CreatureAppearance appearance)
{
	// The casts make both values print as decimal numbers. Changing this text changes every mesh
	// id.
	return registry::HashName(
	    fmt::format("creature/{}/{}", static_cast<uint8_t>(type), static_cast<uint8_t>(appearance)));
}

uint32_t GetIdFromMeshName(const std::string& name)
{
	std::vector<std::string> parts = SplitString(ToLower(name), "_");
	CreatureAppearance appearance = CreatureAppearance::Base;
	if (const auto found = k_CreatureAppearances.find(parts.back()); found != k_CreatureAppearances.end())
	{
		appearance = found->second;
	}
	else
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Unknown creature appearance: {}", name);
	}
	parts.pop_back();
	std::string species;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		// Puts back the underscores the split removed: "C_Polar_Bear_Evil2" leaves "c_polar_bear",
		// species 10, and the hashed text becomes "creature/10/3".
		species += (i == 0 ? "" : "_") + parts[i];
	}
	CreatureType type { 0 };
	if (const auto found = k_CreatureSpecies.find(species); found != k_CreatureSpecies.end())
	{
		type = found->second;
	}
	else
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Unknown creature species: {}", name);
	}
	return GetMeshId(type, appearance);
}

} // namespace velmorand::creature
