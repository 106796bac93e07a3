/*
 * Checks the table of level script commands and the way a script line reaches its handler. The
 * tests give text to Script and watch what comes out: the text of an exception, the captured
 * scripting log, footpaths in the registry, or the values stored by a handler made for the
 * purpose. A fixture puts a recording island into the global Locator before the script runs,
 * because a vector argument takes its height from the land. The failure tests add a registry and
 * info constants on top. Parameterised suites run one script line per case.
 */
#include "CVScriptX/FeatureScriptCommands.h"

#include "3D/UnloadedIsland.h"
#include "CVScriptX/Script.h"
#include "CVScriptX/ScriptingBindingUtils.h"
#include "Common/FileLines.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "RecordingIsland.h"
#include "fixtures/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvscriptx;
using velmorand::Locator;
using velmorand::testing::LogCapture;
using velmorand::testing::RecordingIsland;

// The table as the console's help lists it: name, "(", the nine kinds, ")".
const std::vector<std::string> k_HelpLines {
	"- SET_A_TOWNS_INFLUENCE_MULTIPLIER(number, float, none, none, none, none, none, none, none)",
	"- CREATE_MIST(vector, float, number, float, float, none, none, none, none)",
	"- CREATE_PATH(number, number, number, number, none, none, none, none, none)",
	"- CREATE_TOWN(number, vector, string, number, string, none, none, none, none)",
	"- SET_TOWN_BELIEF(number, string, float, none, none, none, none, none, none)",
	"- SET_TOWN_BELIEF_CAP(number, string, float, none, none, none, none, none, none)",
	"- SET_TOWN_UNINHABITABLE(number, none, none, none, none, none, none, none, none)",
	"- SET_TOWN_CONGREGATION_POS(number, vector, none, none, none, none, none, none, none)",
	"- CREATE_ABODE(number, vector, string, number, number, number, number, none, none)",
	"- CREATE_PLANNED_ABODE(number, vector, string, number, number, number, number, none, none)",
	"- CREATE_TOWN_CENTRE(number, vector, string, number, number, number, none, none, none)",
	"- CREATE_TOWN_SPELL(number, string, none, none, none, none, none, none, none)",
	"- CREATE_NEW_TOWN_SPELL(number, string, none, none, none, none, none, none, none)",
	"- CREATE_TOWN_CENTRE_SPELL_ICON(number, string, none, none, none, none, none, none, none)",
	"- CREATE_SPELL_ICON(vector, string, number, number, number, none, none, none, none)",
	"- CREATE_PLANNED_SPELL_ICON(number, vector, string, number, number, number, none, none, none)",
	"- CREATE_VILLAGER(vector, vector, string, none, none, none, none, none, none)",
	"- CREATE_TOWN_VILLAGER(number, vector, string, number, none, none, none, none, none)",
	"- CREATE_SPECIAL_TOWN_VILLAGER(number, vector, number, number, none, none, none, none, none)",
	"- CREATE_VILLAGER_POS(vector, vector, string, number, none, none, none, none, none)",
	"- CREATE_CITADEL(vector, number, string, number, number, none, none, none, none)",
	"- CREATE_PLANNED_CITADEL(number, vector, number, string, number, number, none, none, none)",
	"- CREATE_CREATURE_PEN(vector, number, number, number, number, number, none, none, none)",
	"- CREATE_WORSHIP_SITE(vector, number, string, string, number, number, none, none, none)",
	"- CREATE_PLANNED_WORSHIP_SITE(vector, number, string, string, number, number, none, none, none)",
	"- CREATE_ANIMAL(vector, number, number, number, none, none, none, none, none)",
	"- CREATE_NEW_ANIMAL(vector, number, number, number, number, none, none, none, none)",
	"- CREATE_FOREST(number, vector, none, none, none, none, none, none, none)",
	"- CREATE_TREE(number, vector, number, number, number, none, none, none, none)",
	"- CREATE_NEW_TREE(number, vector, number, number, float, float, float, none, none)",
	"- CREATE_FIELD(vector, number, none, none, none, none, none, none, none)",
	"- CREATE_TOWN_FIELD(number, vector, number, none, none, none, none, none, none)",
	"- CREATE_FISH_FARM(vector, number, none, none, none, none, none, none, none)",
	"- CREATE_TOWN_FISH_FARM(number, vector, number, none, none, none, none, none, none)",
	"- CREATE_FEATURE(vector, number, number, number, number, none, none, none, none)",
	"- CREATE_FLOWERS(vector, number, float, float, none, none, none, none, none)",
	"- CREATE_WALL_SECTION(vector, number, number, number, number, none, none, none, none)",
	"- CREATE_PLANNED_WALL_SECTION(vector, number, number, number, number, none, none, none, none)",
	"- CREATE_PITCH(vector, number, number, number, number, number, none, none, none)",
	"- CREATE_POT(vector, number, number, number, none, none, none, none, none)",
	"- CREATE_TOWN_TEMPORARY_POTS(number, number, number, none, none, none, none, none, none)",
	"- CREATE_MOBILEOBJECT(vector, number, number, number, none, none, none, none, none)",
	"- CREATE_MOBILESTATIC(vector, number, float, float, none, none, none, none, none)",
	"- CREATE_MOBILE_STATIC(vector, number, float, float, float, float, float, none, none)",
	"- CREATE_DEAD_TREE(vector, string, number, float, float, float, float, none, none)",
	"- CREATE_SCAFFOLD(number, vector, number, number, number, none, none, none, none)",
	"- COUNTRY_CHANGE(vector, number, none, none, none, none, none, none, none)",
	"- HEIGHT_CHANGE(vector, number, none, none, none, none, none, none, none)",
	"- CREATE_CREATURE(vector, number, number, none, none, none, none, none, none)",
	"- CREATE_CREATURE_FROM_FILE(string, number, string, vector, none, none, none, none, none)",
	"- CREATE_FLOCK(number, vector, vector, number, number, number, none, none, none)",
	"- LOAD_LANDSCAPE(string, none, none, none, none, none, none, none, none)",
	"- VERSION(float, none, none, none, none, none, none, none, none)",
	"- CREATE_AREA(vector, float, none, none, none, none, none, none, none)",
	"- START_CAMERA_POS(vector, none, none, none, none, none, none, none, none)",
	"- FLY_BY_FILE(string, none, none, none, none, none, none, none, none)",
	"- TOWN_NEEDS_POS(number, vector, none, none, none, none, none, none, none)",
	"- CREATE_FURNITURE(vector, number, float, none, none, none, none, none, none)",
	"- CREATE_BIG_FOREST(vector, number, float, float, none, none, none, none, none)",
	"- CREATE_NEW_BIG_FOREST(vector, number, number, float, float, none, none, none, none)",
	"- CREATE_INFLUENCE_RING(vector, number, float, number, none, none, none, none, none)",
	"- CREATE_WEATHER_CLIMATE(number, number, vector, float, float, none, none, none, none)",
	"- CREATE_WEATHER_CLIMATE_RAIN(number, float, number, number, number, none, none, none, none)",
	"- CREATE_WEATHER_CLIMATE_TEMP(number, float, float, none, none, none, none, none, none)",
	"- CREATE_WEATHER_CLIMATE_WIND(number, float, float, float, none, none, none, none, none)",
	"- CREATE_WEATHER_STORM(number, vector, float, number, string, string, string, float, vector)",
	"- BRUSH_SIZE(float, float, none, none, none, none, none, none, none)",
	"- CREATE_STREAM(number, none, none, none, none, none, none, none, none)",
	"- CREATE_STREAM_POINT(number, vector, none, none, none, none, none, none, none)",
	"- CREATE_WATERFALL(vector, none, none, none, none, none, none, none, none)",
	"- CREATE_ARENA(vector, float, none, none, none, none, none, none, none)",
	"- CREATE_FOOTPATH(number, none, none, none, none, none, none, none, none)",
	"- CREATE_FOOTPATH_NODE(number, vector, none, none, none, none, none, none, none)",
	"- LINK_FOOTPATH(number, none, none, none, none, none, none, none, none)",
	"- CREATE_BONFIRE(vector, float, float, float, none, none, none, none, none)",
	"- CREATE_BASE(vector, number, none, none, none, none, none, none, none)",
	"- CREATE_NEW_FEATURE(vector, string, number, number, number, none, none, none, none)",
	"- SET_INTERACT_DESIRE(float, none, none, none, none, none, none, none, none)",
	"- TOGGLE_COMPUTER_PLAYER(string, number, none, none, none, none, none, none, none)",
	"- SET_COMPUTER_PLAYER_CREATURE_LIKE(string, string, none, none, none, none, none, none, none)",
	"- MULTIPLAYER_DEBUG(number, number, none, none, none, none, none, none, none)",
	"- CREATE_STREET_LANTERN(vector, number, none, none, none, none, none, none, none)",
	"- CREATE_STREET_LIGHT(vector, none, none, none, none, none, none, none, none)",
	"- SET_LAND_NUMBER(number, none, none, none, none, none, none, none, none)",
	"- CREATE_ONE_SHOT_SPELL(vector, string, none, none, none, none, none, none, none)",
	"- CREATE_ONE_SHOT_SPELL_PU(vector, string, none, none, none, none, none, none, none)",
	"- CREATE_FIRE_FLY(vector, none, none, none, none, none, none, none, none)",
	"- TOWN_DESIRE_BOOST(number, string, float, none, none, none, none, none, none)",
	"- CREATE_ANIMATED_STATIC(vector, string, number, number, none, none, none, none, none)",
	"- FIRE_FLY_SPELL_REWARD_PROB(string, float, none, none, none, none, none, none, none)",
	"- CREATE_NEW_TOWN_FIELD(number, vector, number, float, none, none, none, none, none)",
	"- CREATE_SPELL_DISPENSER(number, vector, string, string, float, float, float, none, none)",
	"- LOAD_COMPUTER_PLAYER_PERSONALLTY(number, vector, none, none, none, none, none, none, none)",
	"- SET_COMPUTER_PLAYER_PERSONALLTY(string, vector, float, none, none, none, none, none, none)",
	"- SET_GLOBAL_LAND_BALANCE(number, float, none, none, none, none, none, none, none)",
	"- SET_LAND_BALANCE(string, number, float, none, none, none, none, none, none)",
	"- CREATE_DRINK_WAYPOINT(vector, none, none, none, none, none, none, none, none)",
	"- SET_TOWN_INFLUENCE_MULTIPLIER(float, none, none, none, none, none, none, none, none)",
	"- SET_PLAYER_INFLUENCE_MULTIPLIER(float, none, none, none, none, none, none, none, none)",
	"- SET_TOWN_BALANCE_BELIEF_SCALE(number, float, none, none, none, none, none, none, none)",
	"- START_GAME_MESSAGE(string, number, none, none, none, none, none, none, none)",
	"- ADD_GAME_MESSAGE_LINE(string, number, none, none, none, none, none, none, none)",
	"- EDIT_LEVEL(none, none, none, none, none, none, none, none, none)",
	"- SET_NIGHTTIME(float, float, float, none, none, none, none, none, none)",
	"- MAKE_LAST_OBJECT_ARTIFACT(number, string, float, none, none, none, none, none, none)",
	"- SET_LOST_TOWN_SCALE(float, none, none, none, none, none, none, none, none)",
};

std::string KindName(ParameterType type)
{
	// There is no default label, so a compiler that warns about unhandled enumerators can point
	// here when a kind is added.
	switch (type)
	{
	case ParameterType::None:
		return "none";
	case ParameterType::String:
		return "string";
	case ParameterType::Float:
		return "float";
	case ParameterType::Number:
		return "number";
	case ParameterType::Vector:
		return "vector";
	}
	// Reached only by a value with no case above. The question mark matches nothing in the
	// expected lines, so the table comparison then fails and shows the row.
	return "?";
}

// The island sits in a global slot that outlives the test object, so it is put in before a test
// and taken out after it. A test may swap in another island in its body, and TearDown clears the
// slot all the same.
class CommandTableTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		Locator::landIsland.emplace<RecordingIsland>();
	}
	void TearDown() override { Locator::landIsland.reset(); }

	// Runs the text with the default command table and turns the outcome into a value: the
	// exception's message, or nullopt when the load went through. The optional keeps a successful
	// load apart from an exception with an empty message. The exception's type is lost here, so a
	// test that cares about the type has to call Load itself.
	static std::optional<std::string> ErrorOf(const std::string& text)
	{
		try
		{
			Script().Load(text);
		}
		catch (const std::exception& e)
		{
			// The message is copied because the exception object, and the characters what() points
			// to, are gone once the handler is left.
			return std::string(e.what());
		}
		return std::nullopt;
	}
};

// Compares the rendered table as a whole, so a row that is added, removed, moved or given another
// parameter type fails the test. A new command therefore needs its line in k_HelpLines at the same
// position.
TEST_F(CommandTableTest, RowsInOrderWithTheirKinds)
{
	std::vector<std::string> lines;
	for (const auto& row : FeatureScriptCommands::Signatures)
	{
		std::string line = "- " + std::string(row.Name()) + "(";
		for (size_t i = 0; i < row.parameters.size(); ++i)
		{
			// All slots are printed, used or not, and only the first goes without a separator.
			// VERSION has one parameter, so its line reads float followed by none eight times.
			line += (i == 0 ? "" : ", ") + KindName(row.parameters[i]);
		}
		lines.push_back(line + ")");

		// The name buffer is NUL-padded to its end.
		for (size_t i = row.Name().size(); i < row.name.size(); ++i)
		{
			ASSERT_EQ(row.name[i], '\0') << row.Name();
		}
	}
	EXPECT_EQ(lines, k_HelpLines);
}

TEST_F(CommandTableTest, NamesMatchOnlyAsWritten)
{
	for (const auto& row : FeatureScriptCommands::Signatures)
	{
		const std::string name(row.Name());
		// The address is compared, not just the name, so two rows with the same name would fail:
		// the lookup can return only one of them.
		EXPECT_EQ(FindCommand(FeatureScriptCommands::Signatures, name), &row);
		std::string lowered = name;
		// The cast matters because tolower is undefined for negative values other than EOF, and
		// char may be signed. The check also relies on names ending in a capital letter. One
		// ending in a digit would come through unchanged and be found as a real command.
		lowered.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered.back())));
		EXPECT_EQ(ErrorOf(lowered + "()"), "unknown command: " + lowered);
		// The name without its last letter must be unknown too, which rules out matching by
		// prefix. It also means that a new command named like an existing one plus a single
		// letter, such as CREATE_TOWNS beside CREATE_TOWN, would fail here, because the shortened
		// text is then a real command.
		EXPECT_EQ(ErrorOf(name.substr(0, name.size() - 1) + "()"),
		          "unknown command: " + name.substr(0, name.size() - 1));
	}
}

TEST_F(CommandTableTest, ArityAndKindsOfRealRows)
{
	LogCapture log("scripting");
	// Eight of the nine arguments, with the bracket left open, so that the next two checks can
	// finish the line with or without the ninth. This row fills all nine slots, and its strings
	// come both bare and quoted.
	const std::string storm = "CREATE_WEATHER_STORM(1, \"10,20\", 1.5, 2, A, B, \"c d\", 0.5";
	EXPECT_EQ(ErrorOf(storm + ", \"4,8\")"), std::nullopt);
	EXPECT_EQ(ErrorOf(storm + ")"), "Invalid number of script arguments");
	// A row whose kinds are all None takes exactly zero arguments, so a single one is already too
	// many.
	EXPECT_EQ(ErrorOf("EDIT_LEVEL()"), std::nullopt);
	EXPECT_EQ(ErrorOf("EDIT_LEVEL(1)"), "Invalid number of script arguments");
	// The decimal point makes a literal a float, even with no digits after it. A bare 2 is a
	// number and is not widened, so the same command refuses it on the next line.
	EXPECT_EQ(ErrorOf("VERSION(2.300000)\nVERSION(2.)"), std::nullopt);
	EXPECT_EQ(ErrorOf("VERSION(2)"), "Invalid script argument type");
	EXPECT_EQ(ErrorOf("START_GAME_MESSAGE(HELLO, 1)\nADD_GAME_MESSAGE_LINE(\"hi there\", 2)"), std::nullopt);
	EXPECT_EQ(ErrorOf("LOAD_COMPUTER_PLAYER_PERSONALLTY(1, \"10,20\")"), std::nullopt);
	// The rows above do nothing, so nothing is logged.
	EXPECT_EQ(log.Text(), "");
}

// A handler of every argument kind, to watch the binding hand values over.
struct Received
{
	// This and the enumeration below both arrive as script numbers, which is why the row made from
	// EveryKind starts with two Number kinds.
	int32_t number;
	velmorand::TreeInfo tree;
	float real;
	glm::vec3 position;
	std::string text;
};

// A handler is a plain function named as a template argument, so it cannot reach the test object
// and leaves its values in this shared slot instead. Reset the slot before a load, or values from
// an earlier call would pass for new ones.
std::optional<Received>& LastReceived()
{
	static std::optional<Received> received;
	return received;
}

void EveryKind(int32_t number, velmorand::TreeInfo tree, float real, const glm::vec3& position, const std::string& text)
{
	// The vector and the string arrive by reference and are copied into the record, so the test
	// can read them after the call has returned.
	LastReceived() = Received { number, tree, real, position, text };
}

// The kinds are worked out from the handler's parameter types at compile time, so changing
// EveryKind changes this row and the assertion below has to follow.
constexpr auto k_EveryKindRow = MakeSignature<&EveryKind>("EVERY_KIND");
// Only five kinds are written out. The other four elements are zero-initialised, which equals None
// as long as None is the enumerator with the value zero.
static_assert(k_EveryKindRow.parameters == std::array<ParameterType, 9> { ParameterType::Number, ParameterType::Number,
                                                                          ParameterType::Float, ParameterType::Vector,
                                                                          ParameterType::String });
// A handler without parameters counts as 0, although its array of kinds still has nine slots.
static_assert(MakeSignature<&NoOperation<>>("NOTHING").ParameterCount() == 0);

TEST_F(CommandTableTest, BindingHandsEachKindToTheHandler)
{
	// Passing a table makes the script look up commands there instead of in the game's own, so
	// EVERY_KIND need not exist outside this test.
	const std::array<ScriptCommandSignature, 1> table { k_EveryKindRow };
	LastReceived().reset();
	// The second number is the largest an int32_t can hold, and the first shows that a sign is
	// accepted.
	Script(table).Load("EVERY_KIND(-3, 2147483647, 1.5, \"10,20\", \"a b\")");
	ASSERT_TRUE(LastReceived().has_value());
	EXPECT_EQ(LastReceived()->number, -3);
	// No range test: the enumeration holds whatever number the script gave.
	EXPECT_EQ(static_cast<int32_t>(LastReceived()->tree), 2147483647);
	// Exact comparison is fine here because 1.5 has an exact binary form.
	EXPECT_EQ(LastReceived()->real, 1.5f);
	// The two numbers in the text are x and z. The height between them is looked up on the island
	// at that point, so the script never gives it.
	EXPECT_EQ(LastReceived()->position, glm::vec3(10.0f, RecordingIsland::HeightFor({ 10.0f, 20.0f }), 20.0f));
	EXPECT_EQ(LastReceived()->text, "a b");
}

// The log line with the source line number replaced by N.
std::string WithoutLineNumber(std::string text)
{
	// Only the first occurrence is handled, and text without the marker comes back as it was. For
	// example, FeatureScriptCommands.cpp:57: becomes FeatureScriptCommands.cpp:N: and the rest of
	// the message is untouched.
	const std::string marker = "FeatureScriptCommands.cpp:";
	const size_t at = text.find(marker);
	if (at != std::string::npos)
	{
		const size_t digits = at + marker.size();
		size_t end = digits;
		while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
		{
			++end;
		}
		// With no digits after the marker nothing is put in, so a message that has lost its line
		// number still differs from the expected text.
		if (end > digits)
		{
			text.replace(digits, end - digits, "N");
		}
	}
	return text;
}

// Pairs a script line with the C++ style call that its log message has to show.
struct LogOnlyCase
{
	std::string line;
	std::string call; // what the message says was called
};

// CommandTableTest already derives from Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class LogOnlyRows : public CommandTableTest, public ::testing::WithParamInterface<LogOnlyCase>
{
};

TEST_P(LogOnlyRows, LogTheirCallOnceAtErrorLevel)
{
	LogCapture log("scripting");
	Script().Load(GetParam().line);
	// The whole captured log is compared, including the level and the final newline, so a second
	// message or another level fails the case.
	EXPECT_EQ(WithoutLineNumber(log.Text()),
	          "[error] CVScriptX: FeatureScriptCommands.cpp:N: Function " + GetParam().call + " not implemented.\n");
}

// The island's height at "10,20" is 17 and at "4,8" is 11.
#define AT_10_20 "vec3(10.000000, 17.000000, 20.000000)"
// These are macros rather than constants because adjacent string literals are joined by the
// compiler, which lets the expected calls below be written as one literal around them.
#define AT_4_8 "vec3(4.000000, 11.000000, 8.000000)"

// The expected calls show how arguments are printed: strings lose their quotes, a vector appears
// with its height in the middle, and floats use their short form, so 2. is logged as 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, LogOnlyRows,
    ::testing::Values(
        LogOnlyCase { "CREATE_MIST(\"10,20\", 1.5, 3, 0.1, 2.)", "CreateMist(" AT_10_20 ", 1.5, 3, 0.1, 2)" },
        LogOnlyCase { "CREATE_PATH(1, 2, 3, -4)", "CreatePath(1, 2, 3, -4)" },
        LogOnlyCase { "SET_TOWN_BELIEF_CAP(2, PLAYER_ONE, 0.75)", "SetTownBeliefCap(2, PLAYER_ONE, 0.75)" },
        LogOnlyCase { "SET_TOWN_UNINHABITABLE(9)", "SetTownUninhabitable(9)" },
        LogOnlyCase { "SET_TOWN_CONGREGATION_POS(1, \"10,20\")", "SetTownCongregationPos(1, " AT_10_20 ")" },
        LogOnlyCase { "CREATE_PLANNED_ABODE(0, \"10,20\", CELTIC_ABODE_F, 11100, 1095, 0, 5)",
                      "CreatePlannedAbode(0, " AT_10_20 ", CELTIC_ABODE_F, 11100, 1095, 0, 5)" },
        LogOnlyCase { "CREATE_TOWN_SPELL(3, \"MAGIC WATER\")", "CreateTownSpell(3, MAGIC WATER)" },
        LogOnlyCase { "CREATE_NEW_TOWN_SPELL(3, WATER)", "CreateNewTownSpell(3, WATER)" },
        LogOnlyCase { "CREATE_TOWN_CENTRE_SPELL_ICON(3, FOOD)", "CreateTownCentreSpellIcon(3, FOOD)" },
        LogOnlyCase { "CREATE_SPELL_ICON(\"10,20\", HEAL, 1, 2, 3)", "CreateSpellIcon(" AT_10_20 ", HEAL, 1, 2, 3)" },
        LogOnlyCase { "CREATE_PLANNED_SPELL_ICON(7, \"10,20\", HEAL, 1, 2, 3)",
                      "CreatePlannedSpellIcon(7, " AT_10_20 ", HEAL, 1, 2, 3)" },
        LogOnlyCase { "CREATE_VILLAGER(\"10,20\", \"4,8\", CELTIC_FARMER)",
                      "CreateVillager(" AT_10_20 ", " AT_4_8 ", CELTIC_FARMER)" },
        LogOnlyCase { "CREATE_TOWN_VILLAGER(1, \"10,20\", NORSE_LEADER, 30)",
                      "CreateTownVillager(1, " AT_10_20 ", NORSE_LEADER, 30)" },
        LogOnlyCase { "CREATE_SPECIAL_TOWN_VILLAGER(1, \"10,20\", 5, 30)",
                      "CreateSpecialTownVillager(1, " AT_10_20 ", 5, 30)" },
        LogOnlyCase { "CREATE_CREATURE(\"10,20\", 1, 2)", "CreateCreature(" AT_10_20 ", 1, 2)" },
        LogOnlyCase { "LINK_FOOTPATH(12)", "LinkFootpath(12)" },
        LogOnlyCase { "SET_LAND_NUMBER(3)", "SetLandNumber(3)" }));

// In a level's load each command that is not carried out says so once; the rest of
// its lines are counted, under its name, when the level's load ends.
TEST_F(CommandTableTest, LogOnlyRowsRepeatedInALevelAreCounted)
{
	LogCapture log("scripting");
	{
		// The inner braces matter. The summary of left-out lines is written when these objects go
		// out of scope, so the log may only be read after the closing brace.
		velmorand::FileLines lines("Scripts/Land9.txt");
		const velmorand::FileLinesScope scope(lines);
		Script().Load(
		    "CREATE_PATH(1, 2, 3, 4)\nCREATE_PATH(5, 6, 7, 8)\nSET_LAND_NUMBER(3)\nCREATE_PATH(9, 9, 9, 9)\n");
	}
	const auto text = log.Text();
	// Three CREATE_PATH lines were run. The first is logged in full and the other two are counted,
	// although their arguments differ, because the count goes by command and shows (...) in place
	// of the arguments.
	const auto counted = text.find("[error] Scripts/Land9.txt: 2 more lines \"CVScriptX: Function CreatePath(...) "
	                               "not implemented.\" were left out of the log\n");
	ASSERT_NE(counted, std::string::npos) << text;
	// Takes the text up to the first newline, so this also checks that the full message comes
	// first in the log.
	EXPECT_EQ(WithoutLineNumber(text.substr(0, text.find('\n') + 1)),
	          "[error] CVScriptX: FeatureScriptCommands.cpp:N: Function CreatePath(1, 2, 3, 4) not implemented.\n");
	EXPECT_EQ(text.find("CreatePath(5"), std::string::npos) << text;
	EXPECT_NE(text.find("Function SetLandNumber(3) not implemented.\n"), std::string::npos) << text;
	// One full CreatePath line, one SetLandNumber line and one summary make three. Another command
	// has its own count, so SET_LAND_NUMBER is still logged in full after CREATE_PATH has been
	// seen.
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST_F(CommandTableTest, TownInfluenceMultiplierHasItsOwnText)
{
	LogCapture log("scripting");
	Script().Load("SET_A_TOWNS_INFLUENCE_MULTIPLIER(4, 0.5)");
	// This message names its arguments and carries no source position, so it is compared directly,
	// without WithoutLineNumber.
	EXPECT_EQ(log.Text(), "[error] CVScriptX Function SetATownInfluenceMultiplier(townId=4, multiplier=0.5) not "
	                      "implemented.\n");
}

TEST_F(CommandTableTest, LogOnlyRowsCheckTheirArgumentsFirst)
{
	// Replaces the fixture's island with one that has no landscape. Turning "10,20" into a
	// position needs a height, so the conversion throws before the handler can log anything.
	Locator::landIsland.emplace<velmorand::UnloadedIsland>();
	LogCapture log("scripting");
	EXPECT_EQ(ErrorOf("CREATE_MIST(\"10,20\", 1.5, 3, 0.1, 2.)"), "Cannot get landscape before any are loaded");
	// This one needs no land at all: 3.0 is a float, the row wants a number, and the kind check
	// refuses it. The empty log afterwards shows that neither handler was reached.
	EXPECT_EQ(ErrorOf("SET_LAND_NUMBER(3.0)"), "Invalid script argument type");
	EXPECT_EQ(log.Text(), "");
}

// Plain pointers are enough because the cases are built from string literals, which live as long
// as the program.
struct FailureCase
{
	const char* line;
	const char* error;
};

// Adds what the handlers under test reach for beyond the island. The base SetUp runs first and the
// base TearDown last, so the added services go away in the reverse of the order in which they were
// put in.
class HandlerFailures : public CommandTableTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
	void SetUp() override
	{
		CommandTableTest::SetUp();
		Locator::ecsRegistry.emplace();
		// The constants are made in place, without reading an info file, so names such as
		// NORSE_HUT in the cases below find no entry.
		Locator::infoConstants.set(std::make_shared<const velmorand::v120::InfoConstants>());
	}
	void TearDown() override
	{
		Locator::infoConstants.reset();
		Locator::ecsRegistry.reset();
		CommandTableTest::TearDown();
	}
};

// Each fails with its text; the footpath made on the line before stays.
TEST_P(HandlerFailures, StopTheLevelAndKeepWhatWasMade)
{
	LogCapture log("scripting");
	// The failing line sits between two good ones. Footpath 1 shows that earlier work is not
	// rolled back, and the absence of footpath 2 shows that no line after the failure is run.
	const std::string text = std::string("CREATE_FOOTPATH(1)\n") + GetParam().line + "\nCREATE_FOOTPATH(2)";
	EXPECT_EQ(ErrorOf(text), GetParam().error);
	const auto& footpaths = Locator::ecsRegistry.value().Context().footpaths;
	EXPECT_EQ(footpaths.count(1), 1u);
	EXPECT_EQ(footpaths.count(2), 0u);
	// The failure is reported through the exception alone; the handler must not log it as well.
	EXPECT_EQ(log.Text(), "");
}

// In the CREATE_TOWN rows only one argument is wrong at a time, so the expected message does not
// depend on whether tribe or player is checked first. The lower-case norse and player_one show
// that these names are matched by case. The footpath node row uses id 3 because footpath 1 already
// exists by then. The LOAD_LANDSCAPE row fails because of when it runs: the test calls Load
// directly, outside a level's load.
INSTANTIATE_TEST_SUITE_P(
    Rows, HandlerFailures,
    ::testing::Values(
        FailureCase { "CREATE_TOWN(1, \"10,20\", \"PLAYER_ONE\", 0, \"norse\")", "Could not recognize village tribe" },
        FailureCase { "CREATE_TOWN(1, \"10,20\", \"PLAYER_NINE\", 0, \"NORSE\")",
                      "Could not recognize player name: PLAYER_NINE" },
        FailureCase { "CREATE_CITADEL(\"10,20\", 0, \"NOBODY\", 0, 1000)", "Could not recognize player name: NOBODY" },
        FailureCase { "CREATE_PLANNED_CITADEL(1, \"10,20\", 0, \"\", 0, 1000)", "Could not recognize player name: " },
        FailureCase { "TOGGLE_COMPUTER_PLAYER(\"player_one\", 0)", "Could not recognize player name: player_one" },
        FailureCase { "CREATE_VILLAGER_POS(\"1,1\", \"10,20\", \"NORSE\", 30)",
                      "Could not recognize either villager tribe or role" },
        FailureCase { "CREATE_ABODE(1, \"10,20\", \"NORSE_HUT\", 0, 1000, 0, 0)", "Could not find info for NORSE_HUT" },
        FailureCase { "CREATE_TOWN_CENTRE(1, \"10,20\", \"X\", 0, 1000, 0)", "Could not find info for X" },
        FailureCase { "CREATE_NEW_FEATURE(\"10,20\", \"ROCK\", 0, 1000, 0)", "Could not find info for ROCK" },
        FailureCase { "CREATE_ANIMATED_STATIC(\"10,20\", \"MILL\", 0, 1000)", "Could not find info for MILL" },
        FailureCase { "SET_TOWN_BELIEF(9, \"PLAYER_ONE\", 0.5)", "SET_TOWN_BELIEF: no town 9" },
        FailureCase { "CREATE_FOOTPATH_NODE(3, \"10,20\")", "CREATE_FOOTPATH_NODE: no footpath 3" },
        FailureCase { "CREATE_STREAM_POINT(7, \"10,20\")", "CREATE_STREAM_POINT: no stream 7" },
        FailureCase { "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")",
                      "LOAD_LANDSCAPE is only allowed while a level loads" }));

// Reuses the services of HandlerFailures under a suite name of its own, so these plain tests stay
// apart from the parameterised ones. They are run without a parameter, so GetParam must not be
// called in them.
class MissingIds : public HandlerFailures
{
};

TEST_F(MissingIds, AreOutOfRange)
{
	// Checks the exception's type, which ErrorOf cannot show because it catches std::exception and
	// keeps only the message. Code that catches std::out_of_range for an unknown id depends on it.
	EXPECT_THROW(Script().Load("CREATE_STREAM_POINT(7, \"10,20\")"), std::out_of_range);
	EXPECT_THROW(Script().Load("SET_TOWN_BELIEF(9, \"PLAYER_ONE\", 0.5)"), std::out_of_range);
}

} // namespace
