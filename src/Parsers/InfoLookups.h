#pragma once
// Turning names and kinds from level scripts into indices of the object-information
// tables. A miss throws std::runtime_error "Could not find info for ...". The forms
// without tables read Locator::infoConstants.

#include "CVScriptX/Utils.h"
#include "ECS/Components/Tribe.h"
#include "Parsers/InfoConstants.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorand
{

enum class AbodeType : int32_t
{
	A,
	B,
	C,
	D,
	E,
	F,
	TOTEM,
	STORAGE_PIT,
	CRECHE,
	WORKSHOP,
	WONDER,
	GRAVEYARD,
	TOWN_CENTRE,
	FOOTBALL_PITCH,
	SPELL_DISPENSER,
	FIELD,
};

inline constexpr std::array<std::string_view, 16> k_AbodeTypeStrs {
	"A",
	"B",
	"C",
	"D",
	"E",
	"F",
	"TOTEM",
	"STORAGE_PIT",
	"CRECHE",
	"WORKSHOP",
	"WONDER",
	"GRAVEYARD",
	"TOWN_CENTRE",
	"FOOTBALL_PITCH",
	"SPELL_DISPENSER",
	"FIELD",
};

// The record whose tribe name, "_" and name equal the text (case-sensitive).
[[nodiscard]] uint32_t FindAbodeInfo(const v120::InfoConstants& info, const std::string& name);
// The last record of the type for the tribe or for every tribe (-1). A tribe or
// type without a name throws std::out_of_range when there is no match.
[[nodiscard]] uint32_t FindAbodeInfoForTribe(const v120::InfoConstants& info, Tribe tribe, AbodeType type);
[[nodiscard]] uint32_t FindAnimatedStaticInfo(const v120::InfoConstants& info, const std::string& name);
[[nodiscard]] uint32_t FindFeatureInfo(const v120::InfoConstants& info, const std::string& name);
// The last record of the tribe and villager number.
[[nodiscard]] uint32_t FindVillagerInfo(const v120::InfoConstants& info, Tribe tribe, cvscriptx::VillagerNumber number);

[[nodiscard]] uint32_t FindAbodeInfo(const std::string& name);
[[nodiscard]] uint32_t FindAbodeInfoForTribe(Tribe tribe, AbodeType type);
[[nodiscard]] uint32_t FindAnimatedStaticInfo(const std::string& name);
[[nodiscard]] uint32_t FindFeatureInfo(const std::string& name);
[[nodiscard]] uint32_t FindVillagerInfo(Tribe tribe, cvscriptx::VillagerNumber number);

} // namespace velmorand
