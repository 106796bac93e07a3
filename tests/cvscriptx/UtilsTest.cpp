/*
 * Checks the lookups of player and villager names against tables in which an empty optional marks
 * a name that must be refused. Known names are compared by number; for the others the lookup has
 * to throw std::runtime_error with the exact message, and returning at all is a failure.
 */
#include "CVScriptX/Utils.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

using namespace velmorand::cvscriptx;

TEST(NameLookups, PlayerNames)
{
	// Player numbers count from zero, so PLAYER_SEVEN is 6. A different case or a trailing blank
	// is enough for a refusal.
	const std::vector<std::pair<std::string, std::optional<int>>> cases {
		{ "PLAYER_ONE", 0 },
		{ "PLAYER_SEVEN", 6 },
		{ "NEUTRAL", 7 },
		{ "player_one", std::nullopt },
		{ "", std::nullopt },
		{ "PLAYER_ONE ", std::nullopt },
		{ "PLAYER_EIGHT", std::nullopt },
	};
	for (const auto& [name, number] : cases)
	{
		if (number)
		{
			EXPECT_EQ(FindPlayerNumber(name), *number) << name;
			continue;
		}
		try
		{
			FindPlayerNumber(name);
			ADD_FAILURE() << "no error for " << name;
		}
		catch (const std::runtime_error& e)
		{
			EXPECT_EQ(e.what(), "Could not recognize player name: " + name);
		}
	}
}

TEST(NameLookups, VillagerKinds)
{
	// (villager number, tribe) as numbers.
	using Result = std::optional<std::pair<int, int>>;
	// The name puts the tribe first, the result the villager number: NORSE_HOUSEWIFE is {0, 7}.
	// Both halves must be known, in that order, with nothing after them.
	const std::vector<std::pair<std::string, Result>> cases {
		{ "CELTIC_FARMER", std::pair { 3, 0 } },
		{ "TIBETAN_TRADER", std::pair { 6, 8 } },
		{ "NORSE_HOUSEWIFE", std::pair { 0, 7 } },
		{ "NORSE", std::nullopt },
		{ "CELTIC_", std::nullopt },
		{ "_FARMER", std::nullopt },
		{ "GREEK_FARMER_X", std::nullopt },
		{ "celtic_farmer", std::nullopt },
		{ "FARMER_CELTIC", std::nullopt },
	};
	for (const auto& [kind, expected] : cases)
	{
		if (expected)
		{
			const auto [number, tribe] = FindTribeAndVillagerNumber(kind);
			EXPECT_EQ(std::pair(static_cast<int>(number), static_cast<int>(tribe)), *expected) << kind;
			continue;
		}
		try
		{
			FindTribeAndVillagerNumber(kind);
			ADD_FAILURE() << "no error for " << kind;
		}
		catch (const std::runtime_error& e)
		{
			EXPECT_STREQ(e.what(), "Could not recognize either villager tribe or role") << kind;
		}
	}
}

} // namespace
