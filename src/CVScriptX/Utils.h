#pragma once
// The words level scripts use for players, tribes and villager kinds, and the
// look-ups that turn them into numbers. Matches are exact and case-sensitive.

#include "ECS/Components/Tribe.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmorand::cvscriptx
{

enum class PlayerNames : uint8_t
{
	PLAYER_ONE,
	PLAYER_TWO,
	PLAYER_THREE,
	PLAYER_FOUR,
	PLAYER_FIVE,
	PLAYER_SIX,
	PLAYER_SEVEN,
	NEUTRAL,
};

// The villager numbers of the object-information file.
enum class VillagerNumber : int32_t
{
	HOUSEWIFE,
	FORESTER,
	FISHERMAN,
	FARMER,
	SHEPHERD,
	LEADER,
	TRADER,
};

// Each name's position is its value.
inline constexpr std::array<std::string_view, 8> k_PlayerNames {
	"PLAYER_ONE", "PLAYER_TWO", "PLAYER_THREE", "PLAYER_FOUR", "PLAYER_FIVE", "PLAYER_SIX", "PLAYER_SEVEN", "NEUTRAL",
};
inline constexpr std::array<std::string_view, 9> k_TribeStrs {
	"CELTIC", "AFRICAN", "AZTEC", "JAPANESE", "INDIAN", "EGYPTIAN", "GREEK", "NORSE", "TIBETAN",
};
inline constexpr std::array<std::string_view, 7> k_VillagerNumberStrs {
	"HOUSEWIFE", "FORESTER", "FISHERMAN", "FARMER", "SHEPHERD", "LEADER", "TRADER",
};

extern const std::unordered_map<std::string_view, PlayerNames> k_PlayerNameLookup;
extern const std::unordered_map<std::string_view, Tribe> k_TribeLookup;
extern const std::unordered_map<std::string_view, VillagerNumber> k_VillagerNumberLookup;

// Throws std::runtime_error "Could not recognize player name: <name>".
uint8_t FindPlayerNumber(const std::string& playerName);

// A villager kind is TRIBE_ROLE, split at the first underscore; returns (role, tribe).
// Throws std::runtime_error when either part is unknown.
std::pair<VillagerNumber, Tribe> FindTribeAndVillagerNumber(const std::string& villagerKind);

} // namespace velmorand::cvscriptx
