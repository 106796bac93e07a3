// Level files scanned for their name, description and landscape; creature body names.

#include "Level.h"

#include "3D/CreatureMeshNames.h"
#include "chlapi/AllocatedBytes.h"
#include "resources/NoopDevice.h"

#include <gtest/gtest.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/registry/HashedString.h>

namespace velmorand
{
namespace
{
using testing::LogCapture;
using LevelTest = testing::NoopDevice;

std::vector<uint8_t> Text(const std::string& text)
{
	return { text.begin(), text.end() };
}

TEST_F(LevelTest, WhatMakesALevelFile)
{
	Write("Scripts/plain.txt", Text("START_GAME_MESSAGE(\"x\")\nno landscape here\n"));
	Write("Scripts/comment.txt", Text("// LOAD_LANDSCAPE once\n"));
	Write("Scripts/empty.txt", {});
	EXPECT_FALSE(Level::IsLevelFile("Scripts/plain.txt"));
	EXPECT_TRUE(Level::IsLevelFile("Scripts/comment.txt"));
	EXPECT_FALSE(Level::IsLevelFile("Scripts/empty.txt"));
	EXPECT_THROW((void)Level::IsLevelFile("Scripts/missing.txt"), std::runtime_error);
}

// The scans read a level line by line at start-up, each line charged: a quit asked
// for during the scan of a level of a million lines ends it there.
TEST_F(LevelTest, AQuitEndsTheScanOfALongLevel)
{
	std::string text = "VERSION(2.0)\n";
	for (int i = 0; i < 1000000; ++i)
	{
		text += "1\n";
	}
	Write("Scripts/long.txt", Text(text + "LOAD_LANDSCAPE(\"x\")\n"));
	load::SetQuitCheck([] { return true; });
	EXPECT_THROW((void)Level::IsLevelFile("Scripts/long.txt"), load::Interrupted);
	EXPECT_THROW((void)Level::ParseLevel("Scripts/long.txt", Level::LevelType::Campaign), load::Interrupted);
	load::SetQuitCheck({});
	EXPECT_TRUE(Level::IsLevelFile("Scripts/long.txt"));
}

TEST_F(LevelTest, NameDescriptionAndLandscape)
{
	Write("Data/Landscape/Land1.lnd", { 0 });
	Write("Scripts/Land1.txt", Text("LOAD_LANDSCAPE(\"Data\\\\Landscape\\\\Missing.lnd\")\r\n"
	                                "START_GAME_MESSAGE(\"The first land\")\r\n"
	                                "ADD_GAME_MESSAGE_LINE(\"line one\")\r\n"
	                                "LOAD_LANDSCAPE(\".\\\\DATA\\\\LANDSCAPE\\\\Land1.lnd\")\r\n"
	                                "ADD_GAME_MESSAGE_LINE(\"line two\")\r\n"));
	Write("Scripts/Playgrounds/Two.txt", Text("LOAD_LANDSCAPE(\"Data\\\\Landscape\\\\Missing.lnd\")\n"
	                                          "ADD_GAME_MESSAGE_LINE(\"unclosed"));
	const Level level = Level::ParseLevel("Scripts/Land1.txt", Level::LevelType::Campaign);
	EXPECT_EQ(level.GetName(), "The first land");
	EXPECT_EQ(level.GetDescription(), "line two");
	EXPECT_TRUE(level.IsValid()) << "the second landscape exists";
	EXPECT_EQ(level.GetScriptPath(), "Scripts/Land1.txt");
	EXPECT_TRUE(level.IsCampaign());

	const Level playground = Level::ParseLevel("Scripts/Playgrounds/Two.txt", Level::LevelType::Playground);
	EXPECT_EQ(playground.GetName(), "Two");
	EXPECT_EQ(playground.GetDescription(), "unclosed");
	EXPECT_FALSE(playground.IsValid());
	EXPECT_EQ(playground.GetLevelType(), Level::LevelType::Playground);
}

// A level is charged before what it holds is made: past the account's bound it is
// refused with its line read, the name (as long as a line is read) never copied out of
// it.
TEST_F(LevelTest, ALevelPastTheAccountIsRefusedBeforeItsNameIsMade)
{
	const std::string name(900, 'n');
	// The name last, so that both reads do the same until it.
	Write("Scripts/named.txt", Text("LOAD_LANDSCAPE(\"x\")\nSTART_GAME_MESSAGE(\"" + name + "\")\n"));
	auto allocated = testing::AllocatedBytes();
	const auto builtBefore = load::Built();
	uint64_t built = 0;
	{
		const Level level = Level::ParseLevel("Scripts/named.txt", Level::LevelType::Campaign);
		EXPECT_TRUE(level.GetName() == name) << level.GetName().size() << " bytes";
		built = load::Built() - builtBefore;
	}
	const auto withRoom = testing::AllocatedBytes() - allocated;
	EXPECT_GT(built, name.size());
	EXPECT_EQ(load::Built(), builtBefore);

	load::BuiltCost standing;
	ASSERT_TRUE(standing.TryAdd(load::BuiltBound() - builtBefore - built / 2));
	allocated = testing::AllocatedBytes();
	EXPECT_THROW((void)Level::ParseLevel("Scripts/named.txt", Level::LevelType::Campaign), load::OverBudget);
	const auto refused = testing::AllocatedBytes() - allocated;
	// Refused, the parse makes its refusal's text in place of the name and the level: less
	// than the whole parse, where a name made before its charge would make more.
	EXPECT_LT(refused, withRoom) << withRoom << " bytes allocated with room, " << refused << " without";
	EXPECT_EQ(load::Built(), builtBefore + standing.Bytes());
}

TEST(CreatureMeshNames, NamesToIds)
{
	testing::EnsureLoggers();
	struct Case
	{
		const char* name;
		const char* key;
		const char* errors; // logged lines, in order
	};
	const Case cases[] {
		{ "C_Cow_Base", "creature/1/1", "" },
		{ "c_cow_BASE", "creature/1/1", "" },
		{ "C_COW_boned", "creature/1/1", "" },
		{ "a_tiger2_evil2", "creature/2/3", "" },
		{ "C_Mandrill_Boned_Fat", "creature/14/6", "" },
		{ "c_ape_boned_thin", "creature/17/7", "" },
		{ "Base", "creature/0/1", "[error] Unknown creature species: Base\n" },
		{ "Lonely", "creature/0/1",
		  "[error] Unknown creature appearance: Lonely\n[error] Unknown creature species: Lonely\n" },
		{ "C_Cow_", "creature/1/1", "[error] Unknown creature appearance: C_Cow_\n" },
		{ "Dodo_Fat", "creature/0/6", "[error] Unknown creature species: Dodo_Fat\n" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		LogCapture log("game");
		EXPECT_EQ(creature::GetIdFromMeshName(c.name), registry::HashName(c.key));
		EXPECT_EQ(log.Text(), c.errors);
	}
	EXPECT_EQ(creature::GetMeshId(CreatureType { 17 }, creature::CreatureAppearance::Thin),
	          registry::HashName("creature/17/7"));
}

} // namespace
} // namespace velmorand
