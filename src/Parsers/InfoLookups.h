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
#include <velmorand/info/AbodeTypes.h>

namespace velmorand
{

using info::AbodeType;
using info::k_AbodeTypeStrs;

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
