/*
 * Drives the debug console without a real window: its command log, history, completion, line
 * editing, colours, clipboard and the ray cast under the mouse. The fixture opens the console and
 * keeps in `frame` a function that draws it once in a headless ImGui context; tests call the
 * console directly or send keys and clicks through `frame`, then read its getters or ImGui's draw
 * lists. Window, physics and hand services are fixed fakes that a test puts in the global Locator
 * when it needs them, and TearDown takes them out again.
 */
#include "Debug/Console.h"

#include "CVScriptX/FeatureScriptCommands.h"
#include "Camera/Camera.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "GuiInspect.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

using namespace velmorand;
using namespace velmorand::testing;
using debug::gui::Console;

namespace
{

class FixedWindow final : public windowing::WindowingInterface
{
public:
	SDL_Window* GetWindow() const override { return nullptr; }
	windowing::NativeHandles GetNativeHandles() const override { return { nullptr, nullptr }; }
	uint32_t GetWindowId() const override { return 1; }
	glm::ivec2 GetSize() const override { return { 1280, 720 }; }
	float GetAspectRatio() const override { return 1280.0f / 720.0f; }
	void SetDisplayMode(windowing::DisplayMode) override {}
};

// Answers a ray cast with `tag` whatever the ray, or with no hit while `tag` is empty, and records
// the call so a test can tell whether the console cast at all.
class FixedHit final : public ecs::systems::DynamicsSystemInterface
{
public:
	void Reset() override {}
	void Update(std::chrono::microseconds) override {}
	void AddRigidBody(btRigidBody*) override {}
	void RegisterRigidBodies() override {}
	void RegisterIslandRigidBodies(LandIslandInterface&) override {}
	void UpdatePhysicsTransforms() override {}
	void RemoveRigidBody(btRigidBody&) override {}
	std::optional<std::pair<ecs::components::Transform, ecs::systems::RigidBodyTag>>
	RayCastClosestHit(const glm::vec3&, const glm::vec3&, float length) const override
	{
		++casts;
		lastLength = length;
		if (!tag)
		{
			return std::nullopt;
		}
		return std::pair { ecs::components::Transform {}, *tag };
	}

	std::optional<ecs::systems::RigidBodyTag> tag;
	mutable int casts = 0;
	mutable float lastLength = 0.0f;
};

class FixedHands final : public ecs::systems::HandSystemInterface
{
public:
	void Initialize() override {}
	std::array<registry::Entity, 2> GetPlayerHands() const override { return {}; }
	std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override { return hands; }

	// Written directly by the tests; an empty entry stands for a hand with no position.
	std::array<std::optional<glm::vec3>, 2> hands;
};

// Sets only the type and the key symbol; the rest, scancode and window id included, stays zero.
SDL_Event KeyDown(SDL_Keycode key)
{
	SDL_Event event {};
	event.type = SDL_KEYDOWN;
	event.key.keysym.sym = key;
	return event;
}

// `clicks` is SDL's own count of successive clicks, so 2 makes a double click. The position stays
// 0, 0; the tests place the mouse through the ImGui driver instead.
SDL_Event MouseDown(uint8_t clicks)
{
	SDL_Event event {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.clicks = clicks;
	return event;
}

class ConsoleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		console.Open();
		frame = [this] { gui.Frame([this] { console.WindowDraw(); }); };
		// The command line takes the keyboard on the frame after the window opens.
		frame();
		frame();
	}
	void TearDown() override
	{
		// The Locator outlives the fixture, so a service left here would reach the next test; the
		// interpreter error test counts on finding none.
		Locator::windowing.reset();
		Locator::dynamicsSystem.reset();
		Locator::handSystem.reset();
		Locator::camera.reset();
	}

	void Type(const std::string& text) { TypeText(frame, text); }
	void Enter() { PressKey(frame, ImGuiKey_Enter); }
	void Run(const std::string& text)
	{
		Type(text);
		Enter();
	}
	// Returns a copy, which stays valid while later commands change the log.
	[[nodiscard]] std::vector<std::string> Items() const { return console.GetItems(); }

	ImGuiTestContext gui;
	Console console;
	FrameFunction frame;
};

TEST_F(ConsoleTest, HelpListsTheConsoleCommandsThenEveryScriptCommandWithItsKinds)
{
	console.ExecCommand("help");
	const auto items = Items();
	const std::size_t scriptCommands = cvscriptx::FeatureScriptCommands::Signatures.size();
	// Two lines for the echo and the heading, three for the console's own commands, then one per
	// script command, so signature i is at items[5 + i].
	ASSERT_EQ(items.size(), 2 + 3 + scriptCommands);
	EXPECT_EQ(items[0], "# help\n");
	EXPECT_EQ(items[1], "Commands:");
	EXPECT_EQ(items[2], "- help    - Display list of possible commands.");
	EXPECT_EQ(items[3], "- history - Display previously executed commands.");
	EXPECT_EQ(items[4], "- clear   - Clear the output log.");
	EXPECT_EQ(items[5], "- SET_A_TOWNS_INFLUENCE_MULTIPLIER(number, float, none, none, none, none, none, none, none)");
	EXPECT_EQ(items[8], "- CREATE_TOWN(number, vector, string, number, string, none, none, none, none)");
	for (std::size_t i = 0; i < scriptCommands; ++i)
	{
		const std::string name(cvscriptx::FeatureScriptCommands::Signatures[i].Name());
		EXPECT_TRUE(items[5 + i].starts_with("- " + name + "(")) << items[5 + i];
		EXPECT_TRUE(items[5 + i].ends_with(")")) << items[5 + i];
	}
}

TEST_F(ConsoleTest, HistoryPrintsTheLastTenEntriesWithTheirIndices)
{
	struct Case
	{
		int before;
		std::vector<std::string> expected;
	};
	// With 14 commands before it, history itself becomes the fifteenth entry, index 14, so the
	// last ten run from 5 to 14. With 3 before it there are only four entries and all are printed.
	const std::vector<Case> cases = {
		{ 3, { "  0: c0\n", "  1: c1\n", "  2: c2\n", "  3: history\n" } },
		{ 14,
		  { "  5: c5\n", "  6: c6\n", "  7: c7\n", "  8: c8\n", "  9: c9\n", " 10: c10\n", " 11: c11\n", " 12: c12\n",
		    " 13: c13\n", " 14: history\n" } },
	};
	for (const Case& c : cases)
	{
		Console fresh;
		for (int i = 0; i < c.before; ++i)
		{
			fresh.ExecCommand("c" + std::to_string(i));
		}
		const std::size_t logged = fresh.GetItems().size();
		fresh.ExecCommand("history");
		// The 1 skips the echo of the history command itself.
		const std::vector<std::string> printed(fresh.GetItems().begin() + static_cast<std::ptrdiff_t>(logged) + 1,
		                                       fresh.GetItems().end());
		EXPECT_EQ(printed, c.expected) << c.before << " commands before";
	}
}

TEST_F(ConsoleTest, ARepeatedCommandKeepsOneHistoryEntryAtTheEnd)
{
	for (const char* command : { "a", "b", "a", "a" })
	{
		console.ExecCommand(command);
	}
	// The history goes a, then a b, then b a when the second a moves to the end; the last a is
	// already there and changes nothing.
	EXPECT_EQ(console.GetHistory(), (std::vector<std::string> { "b", "a" }));
}

TEST_F(ConsoleTest, ClearRemovesEveryLineWithItsOwnEcho)
{
	console.AddLog("one");
	console.AddLog("two");
	console.ExecCommand("clear");
	EXPECT_TRUE(Items().empty());
	// Clearing the log leaves the history alone, and the clear command is recorded there.
	EXPECT_EQ(console.GetHistory(), (std::vector<std::string> { "clear" }));
}

TEST_F(ConsoleTest, EnterRunsTheTrimmedLineAndClearsIt)
{
	// A line of blanks is not a command: it leaves no echo and no history entry, yet the input is
	// still emptied.
	Run("   \t ");
	EXPECT_TRUE(Items().empty());
	EXPECT_TRUE(console.GetHistory().empty());
	EXPECT_STREQ(console.GetInput(), "");

	// The command line keeps the keyboard after Enter, so lines follow one another.
	Run("  help  ");
	Run("clear");
	EXPECT_EQ(console.GetHistory(), (std::vector<std::string> { "help", "clear" }));
	EXPECT_TRUE(Items().empty());
	EXPECT_STREQ(console.GetInput(), "");
}

TEST_F(ConsoleTest, ErrorsOfTheInterpreterAreLoggedAndTheConsoleGoesOn)
{
	struct Case
	{
		std::string command;
		std::string error;
	};
	const std::vector<Case> cases = {
		{ "NOT_A_COMMAND(1)", "[error]: unknown command: NOT_A_COMMAND" },
		{ "CREATE_TOWN", "[error]: expected ( after identifier CREATE_TOWN" },
	};
	for (const Case& c : cases)
	{
		console.ExecCommand(c.command);
		EXPECT_EQ(Items().back(), c.error);
	}
	// A command that reaches a service the test never made: the locator's error.
	console.ExecCommand("CREATE_TOWN(1, \"10,20\", \"PLAYER_ONE\", 0, \"NORSE\")");
	EXPECT_TRUE(Items().back().starts_with("[error]: ")) << Items().back();
	// Failed commands stay in the history too: two cases and the last command make three.
	EXPECT_EQ(console.GetHistory().size(), cases.size() + 1);
}

TEST_F(ConsoleTest, TabCompletesTheWordBeforeTheCursor)
{
	struct Case
	{
		std::string typed;
		std::string completed;
		std::string firstLog; // the first line the completion logs, empty for none
		// 0 means the count is not checked, not that nothing is logged; an empty `firstLog` is
		// what demands an empty log.
		std::size_t logged;
	};
	const std::size_t all = console.GetCommands().size();
	// Completion works on the word after the last separator, so "1, his" keeps its "1, ". A single
	// match is filled in whole, with ( after a script command; several matches extend the word to
	// their common start, as CREATE_TO to CREATE_TOWN, and are listed. An empty word matches every
	// command, hence 1 + all lines.
	const std::vector<Case> cases = {
		// TOWN and TREE part after "CREATE_T": nothing to add, the candidates listed.
		{ "CREATE_T", "CREATE_T", "Possible matches:\n", 0 }, { "CREATE_TO", "CREATE_TOWN", "Possible matches:\n", 0 },
		{ "CREATE_TOWN_V", "CREATE_TOWN_VILLAGER(", "", 0 },  { "1, his", "1, history", "", 0 },
		{ "x;CREATE_MI", "x;CREATE_MIST(", "", 0 },           { "ZZZ", "ZZZ", "No match for \"ZZZ\"!\n", 1 },
		{ "", "", "Possible matches:\n", 1 + all },
	};
	for (const Case& c : cases)
	{
		console.ExecCommand("clear");
		Type(c.typed);
		PressKey(frame, ImGuiKey_Tab);
		EXPECT_EQ(console.GetInput(), c.completed) << c.typed;
		const auto items = Items();
		if (c.firstLog.empty())
		{
			EXPECT_TRUE(items.empty()) << c.typed;
		}
		else
		{
			ASSERT_FALSE(items.empty()) << c.typed;
			EXPECT_EQ(items[0], c.firstLog) << c.typed;
		}
		if (c.logged != 0)
		{
			EXPECT_EQ(items.size(), c.logged) << c.typed;
		}
		if (c.typed.starts_with("CREATE_T") && !c.firstLog.empty())
		{
			for (std::size_t i = 1; i < items.size(); ++i)
			{
				EXPECT_TRUE(items[i].starts_with("- " + c.completed)) << items[i];
			}
			EXPECT_GT(items.size(), 3u);
		}
		// Clear the line for the next case.
		for (std::size_t i = 0; i < c.completed.size() + 1; ++i)
		{
			PressKey(frame, ImGuiKey_Backspace);
		}
		ASSERT_STREQ(console.GetInput(), "");
	}
}

TEST_F(ConsoleTest, TheArrowKeysWalkTheHistoryAndReturnToTheTypedText)
{
	Type("draft");
	PressKey(frame, ImGuiKey_UpArrow);
	EXPECT_STREQ(console.GetInput(), "draft"); // an empty history changes nothing

	// ExecCommand bypasses the command line, so "draft" is still in it when the walk starts.
	console.ExecCommand("first");
	console.ExecCommand("second");
	// The rows form one walk: each starts where the one before it stopped.
	for (const auto& [key, shown] : std::vector<std::pair<ImGuiKey, std::string>> {
	         { ImGuiKey_UpArrow, "second" },
	         { ImGuiKey_UpArrow, "first" },
	         { ImGuiKey_UpArrow, "first" }, // the oldest entry stays
	         { ImGuiKey_DownArrow, "second" },
	         { ImGuiKey_DownArrow, "draft" },
	         { ImGuiKey_DownArrow, "draft" },
	     })
	{
		PressKey(frame, key);
		EXPECT_EQ(console.GetInput(), shown);
	}
}

TEST_F(ConsoleTest, ADoubleClickInTheWorldInsertsTheHandPositionAtTheCursor)
{
	auto& hands = Locator::handSystem.emplace<FixedHands>();
	// The insert is x and z with two decimals, y left out: 1234.567 and -6.789 give 1234.57,-6.79.
	hands.hands = { std::nullopt, glm::vec3(1234.567f, 5.0f, -6.789f) }; // only the second hand
	Type("AB");
	// Puts the cursor between A and B, where the insert is expected although the click then takes
	// the keyboard away.
	PressKey(frame, ImGuiKey_LeftArrow);

	// The first click in the world leaves the command line; the second, a double
	// click, asks for the insert.
	const ImVec2 world { 1000.0f, 600.0f };
	Click(frame, world);
	console.ProcessEvent(MouseDown(2));
	frame();
	EXPECT_STREQ(console.GetInput(), "A1234.57,-6.79B");

	// A single click inserts nothing; neither does a double click with no hand.
	console.ProcessEvent(MouseDown(1));
	frame();
	// `hands` refers to the object inside the Locator, so the console sees the change.
	hands.hands = {};
	console.ProcessEvent(MouseDown(2));
	frame();
	EXPECT_STREQ(console.GetInput(), "A1234.57,-6.79B");
}

TEST_F(ConsoleTest, TheHandInsertIsBoundedByTheLine)
{
	auto& hands = Locator::handSystem.emplace<FixedHands>();
	// Both hands have a position, and the first one is used.
	hands.hands = { glm::vec3(1.0f, 0.0f, 2.0f), glm::vec3(9.0f, 0.0f, 9.0f) };
	// The insert "1.00,2.00" has 9 characters and 250 + 9 passes 255, so only its first 5 fit.
	Type(std::string(250, 'x'));
	const ImVec2 world { 1000.0f, 600.0f };
	Click(frame, world);
	console.ProcessEvent(MouseDown(2));
	frame();
	const std::string line = console.GetInput();
	EXPECT_EQ(line, std::string(250, 'x') + "1.00,"); // cut at 255 characters
}

TEST_F(ConsoleTest, ALongLogLineIsCutAt1023Characters)
{
	console.AddLog("%s", std::string(5000, 'y').c_str());
	// A short line after the long one shows that nothing of the cut text is left behind.
	console.AddLog("%d %s", 7, "ok");
	EXPECT_EQ(Items()[0], std::string(1023, 'y'));
	EXPECT_EQ(Items()[1], "7 ok");
}

TEST_F(ConsoleTest, BackquoteTogglesTheWindowWhetherOpenOrNot)
{
	ASSERT_TRUE(console.IsOpen());
	console.ProcessEvent(KeyDown(SDLK_BACKQUOTE));
	EXPECT_FALSE(console.IsOpen());
	console.ProcessEvent(KeyDown(SDLK_a));
	EXPECT_FALSE(console.IsOpen());
	// The window is closed here, so the key must be handled even when nothing is drawn.
	console.ProcessEvent(KeyDown(SDLK_BACKQUOTE));
	EXPECT_TRUE(console.IsOpen());
}

TEST_F(ConsoleTest, LinesAreColouredByWhatTheyHold)
{
	const ImU32 error = IM_COL32(255, 102, 102, 255);
	const ImU32 echo = IM_COL32(255, 204, 153, 255);
	const ImU32 plain = ImGui::GetColorU32(ImGuiCol_Text);
	// The error mark counts anywhere in the line and wins over the echo colour; an echo needs "# "
	// at the very start, so "#no space" stays plain.
	const std::vector<std::pair<std::string, ImU32>> cases = {
		{ "[error]: bad", error },   { "late [error] too", error }, { "# [error] echo", error },
		{ "# CREATE_TOWN()", echo }, { "#no space", plain },        { "not # an echo", plain },
	};
	for (const auto& [line, colour] : cases)
	{
		console.ExecCommand("clear"); // the log holds nothing but the line
		console.AddLog("%s", line.c_str());
		frame();
		ImGuiWindow* region = FindWindowByPrefix("Console/ScrollingRegion");
		ASSERT_NE(region, nullptr);
		const auto colours = VertexColours(*region);
		EXPECT_TRUE(colours.contains(colour)) << line;
		for (const ImU32 other : { error, echo, plain })
		{
			if (other != colour)
			{
				EXPECT_FALSE(colours.contains(other)) << line;
			}
		}
	}
}

TEST_F(ConsoleTest, CopyPutsEveryLineOnTheClipboardNotOnlyTheVisibleOnes)
{
	for (int i = 0; i < 2000; ++i)
	{
		console.AddLog("line %d", i);
	}
	frame();
	ASSERT_TRUE(ClickItem(frame, "Console", "Copy"));
	const std::string clipboard = ImGui::GetClipboardText();
	EXPECT_NE(clipboard.find("line 0\n"), std::string::npos);
	EXPECT_NE(clipboard.find("line 1000\n"), std::string::npos);
	// Searched without a line break, so it does not matter whether one ends the last line.
	EXPECT_NE(clipboard.find("line 1999"), std::string::npos);

	// Without copying only what fits the region is drawn, the newest lines at the
	// bottom.
	frame();
	const std::string shown = DrawnText(*FindWindowByPrefix("Console/ScrollingRegion"));
	EXPECT_NE(shown.find("line1999"), std::string::npos) << shown;
	EXPECT_EQ(shown.find("line1000"), std::string::npos);
}

TEST_F(ConsoleTest, HoveringTheWorldShowsWhatLiesUnderTheMouse)
{
	Locator::windowing.emplace<FixedWindow>();
	auto& camera = Locator::camera.emplace(glm::vec3(0.0f));
	camera.SetProjectionMatrixPerspective(70.0f, 1280.0f / 720.0f, 1.0f, 65536.0f);
	auto& physics = Locator::dynamicsSystem.emplace<FixedHit>();
	const ImVec2 world { 1000.0f, 600.0f };
	MoveMouse(frame, world);

	// The first number of the tag picks the text: 0 shows a block index, 1 an entity, and 2 shows
	// nothing.
	const std::vector<std::pair<ecs::systems::RigidBodyTag, std::string>> cases = {
		{ { 0, 7, nullptr }, "BlockIndex:7" },
		{ { 1, 42, nullptr }, "Entity42" },
		{ { 2, 42, nullptr }, "" }, // a body of no known kind
	};
	for (const auto& [tag, tooltip] : cases)
	{
		physics.tag = tag;
		frame(); // a tooltip takes its size from the frame before
		frame();
		EXPECT_EQ(TooltipText(), tooltip);
	}
	EXPECT_EQ(physics.lastLength, 1e10f);

	// Nothing is cast while the mouse is over a GUI window.
	const int casts = physics.casts;
	// The count was taken before this move, so a cast in a frame the move itself runs would be
	// noticed as well.
	MoveMouse(frame, ImGui::FindWindowByName("Console")->Rect().GetCenter());
	frame();
	EXPECT_EQ(physics.casts, casts);
}

TEST_F(ConsoleTest, NoHoverCastWithoutPhysicsOrWithADegenerateCamera)
{
	Locator::windowing.emplace<FixedWindow>();
	auto& camera = Locator::camera.emplace(glm::vec3(0.0f));
	camera.SetProjectionMatrixPerspective(70.0f, 1280.0f / 720.0f, 1.0f, 65536.0f);
	MoveMouse(frame, { 1000.0f, 600.0f });
	frame(); // no physics service: nothing to ask, nothing fails

	// No frame runs between adding the physics and spoiling the projection, since a frame with the
	// good camera would cast and the count would not stay 0.
	auto& physics = Locator::dynamicsSystem.emplace<FixedHit>();
	// With a tag set, a cast would also show a tooltip, so the empty text below is a second proof.
	physics.tag = ecs::systems::RigidBodyTag { 1, 42, nullptr };
	// A projection made for a window of no height.
	camera.SetProjectionMatrixPerspective(70.0f, 1280.0f / 0.0f, 1.0f, 65536.0f);
	frame();
	EXPECT_EQ(physics.casts, 0);
	EXPECT_EQ(TooltipText(), "");
}

} // namespace
