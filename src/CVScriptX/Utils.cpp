/*
 * Turns script words into enum values through three hash maps, filled from the header's name
 * arrays during static initialisation. Both finder functions only read those maps, and an unknown
 * word leaves them as a std::runtime_error.
 */
#include "Utils.h"

#include <fmt/format.h>
#include <stdexcept>
#include <velmorand/EchoText.h>

namespace velmorand::cvscriptx
{

namespace
{

template <typename Enum, size_t N>
std::unordered_map<std::string_view, Enum> MakeLookup(const std::array<std::string_view, N>& names)
{
	std::unordered_map<std::string_view, Enum> lookup;
	for (size_t i = 0; i < N; ++i)
	{
		// The index becomes the value, so an array must keep its enum's order: FARMER at index 3
		// becomes 3. The keys are views that copy no text, so the names need static storage.
		lookup.emplace(names[i], static_cast<Enum>(i));
	}
	return lookup;
}

} // namespace

const std::unordered_map<std::string_view, PlayerNames> k_PlayerNameLookup = MakeLookup<PlayerNames>(k_PlayerNames);
const std::unordered_map<std::string_view, Tribe> k_TribeLookup = MakeLookup<Tribe>(k_TribeStrs);
const std::unordered_map<std::string_view, VillagerNumber> k_VillagerNumberLookup =
    MakeLookup<VillagerNumber>(k_VillagerNumberStrs);

uint8_t FindPlayerNumber(const std::string& playerName)
{
	const auto it = k_PlayerNameLookup.find(playerName);
	if (it == k_PlayerNameLookup.end())
	{
		throw std::runtime_error(fmt::format("Could not recognize player name: {}", EchoText(playerName)));
	}
	return static_cast<uint8_t>(it->second);
}

std::pair<VillagerNumber, Tribe> FindTribeAndVillagerNumber(const std::string& villagerKind)
{
	const std::string_view kind = villagerKind;
	const size_t underscore = kind.find('_');
	const std::string_view tribePart = underscore == std::string_view::npos ? kind : kind.substr(0, underscore);
	// Without an underscore both parts are the whole word, which no two tables share, so the check
	// below throws. CELTIC_FARMER gives CELTIC and FARMER.
	const std::string_view rolePart = underscore == std::string_view::npos ? kind : kind.substr(underscore + 1);

	const auto tribe = k_TribeLookup.find(tribePart);
	const auto role = k_VillagerNumberLookup.find(rolePart);
	if (tribe == k_TribeLookup.end() || role == k_VillagerNumberLookup.end())
	{
		throw std::runtime_error("Could not recognize either villager tribe or role");
	}
	return { role->second, tribe->second };
}

} // namespace velmorand::cvscriptx
