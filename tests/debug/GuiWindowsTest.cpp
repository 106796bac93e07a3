// The console and the profiler inside the GUI service: built in their places,
// reached through the GUI's events, frames and title bars.

#include "Debug/Console.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

// Adds to the shared fixture a reading of the renderer's profile flag and a way through the real
// menus, so the tests can open windows as a user would, not just by calling Open.
class GuiWindows : public GuiOverNoop
{
protected:
	[[nodiscard]] bool Profiling() const { return Locator::renderer.value().GetBgfxProfile(); }

	// Debug > Windows > the item, each clicked in turn; false when one is not found.
	bool ChooseWindowFromTheMenu(const char* item)
	{
		// ImGui creates the menu bar's window when a frame first draws it, so a test must run a
		// frame before calling this or it gets false.
		ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
		if (bar == nullptr)
		{
			return false;
		}
		// The bar's items are hashed on top of the "##menubar" id that ImGui pushes inside the
		// bar, not directly on the window's own id.
		const auto debug = FindItem(frame, "##MainMenuBar", ImHashStr("Debug", 0, bar->GetID("##menubar")));
		if (!debug)
		{
			return false;
		}
		Click(frame, *debug);
		// ImGui names menu popups by depth: "##Menu_00" hangs from the bar and "##Menu_01" from
		// the first popup. The second exists only after "Windows" is clicked, so the order
		// matters.
		for (const auto& [popup, label] : { std::pair { "##Menu_00", "Windows" }, std::pair { "##Menu_01", item } })
		{
			const auto position = FindItem(frame, popup, ItemId(popup, label));
			if (!position)
			{
				return false;
			}
			Click(frame, *position);
			// A popup sizes itself to its contents over the next frames.
			for (int i = 0; i < 3; ++i)
			{
				frame();
			}
		}
		return true;
	}
};

TEST_F(GuiWindows, TheProfilerComesFirstAndTheConsoleAfterIt)
{
	EXPECT_EQ(IndexOf("Profiler"), 0u);
	// IndexOf returns the list's size for a name it lacks, which would pass the next comparison
	// too. This check proves the console is really there.
	EXPECT_LT(IndexOf("Console"), gui->GetWindows().size());
	EXPECT_GT(IndexOf("Console"), IndexOf("Profiler"));
	for (const auto& window : gui->GetWindows())
	{
		EXPECT_FALSE(window->IsOpen()) << window->GetName();
	}
}

TEST_F(GuiWindows, TheWindowsMenuOpensTheProfilerWithTheLayersProfilerAndTheConsole)
{
	frame();
	// The flag has to start false for the later true to be the menu's doing.
	ASSERT_FALSE(Profiling());
	ASSERT_TRUE(ChooseWindowFromTheMenu("Profiler"));
	EXPECT_TRUE(gui->FindWindow("Profiler")->IsOpen());
	EXPECT_TRUE(Profiling());

	ASSERT_TRUE(ChooseWindowFromTheMenu("Console"));
	EXPECT_TRUE(gui->FindWindow("Console")->IsOpen());
	ASSERT_NE(ImGui::FindWindowByName("Console"), nullptr);
	// ImGui still finds a window that is no longer drawn, so Active is what tells that the last
	// frame showed it.
	EXPECT_TRUE(ImGui::FindWindowByName("Console")->Active);
}

TEST_F(GuiWindows, BackquoteTogglesTheConsoleThroughTheGuisEvents)
{
	SDL_Event backquote {};
	backquote.type = SDL_KEYDOWN;
	backquote.key.keysym.sym = SDLK_BACKQUOTE;
	gui->ProcessEvent(backquote);
	ASSERT_TRUE(gui->FindWindow("Console")->IsOpen());
	frame();
	ImGuiWindow* shown = ImGui::FindWindowByName("Console");
	ASSERT_NE(shown, nullptr);
	EXPECT_TRUE(shown->Active);
	// Opened, the console gives its command line the keyboard (asked for on the
	// first frame, taken on the second, reported by the third).
	frame();
	frame();
	EXPECT_TRUE(ImGui::GetIO().WantTextInput);

	gui->ProcessEvent(backquote);
	EXPECT_FALSE(gui->FindWindow("Console")->IsOpen());
	// Active changes with a new frame, so the closed console needs one before it reads false. The
	// pointer taken earlier still serves, as ImGui keeps the window.
	frame();
	EXPECT_FALSE(shown->Active);
}

TEST_F(GuiWindows, ClosingTheProfilerByItsTitleBarSwitchesTheLayersProfilerOff)
{
	gui->FindWindow("Profiler")->Open();
	// Open alone switches the flag on, before any frame has drawn the window.
	ASSERT_TRUE(Profiling());
	frame();
	const ImGuiID closeId = ImGui::FindWindowByName("Profiler")->GetID("#CLOSE");
	ASSERT_TRUE(FindItem(frame, "Profiler", closeId, 2.0f).has_value());
	// The search moved the mouse onto the close button, so the click goes to wherever the mouse
	// now is.
	Click(frame, ImGui::GetIO().MousePos);
	EXPECT_FALSE(gui->FindWindow("Profiler")->IsOpen());
	EXPECT_FALSE(Profiling());
}

TEST_F(GuiWindows, ACommandTypedIntoTheConsoleRunsThroughTheGuisFrames)
{
	auto* console = static_cast<debug::gui::Console*>(gui->FindWindow("Console"));
	console->Open();
	// Two frames let the command line ask for the keyboard and then take it; text typed sooner
	// would be lost.
	frame();
	frame();
	TypeText(frame, "help");
	PressKey(frame, ImGuiKey_Enter);
	ASSERT_FALSE(console->GetItems().empty());
	// The list shows the command echoed with a "# " prefix and a newline, while the history holds
	// the bare text.
	EXPECT_EQ(console->GetItems()[0], "# help\n");
	EXPECT_EQ(console->GetHistory(), (std::vector<std::string> { "help" }));
}

} // namespace

TEST_F(GuiWindows, AllNineAreBuiltClosedInTheMenusOrderAndOpenAtTheirDefaultSizes)
{
	const struct
	{
		const char* name;
		ImVec2 size;
	} expected[] = {
		{ "Profiler", { 650.0f, 800.0f } },       { "MeshPack Viewer", { 950.0f, 780.0f } },
		{ "Texture Viewer", { 950.0f, 780.0f } }, { "Console", { 520.0f, 600.0f } },
		{ "Land Island", { 600.0f, 600.0f } },    { "CVVM Viewer", { 720.0f, 612.0f } },
		{ "Path Finding", { 400.0f, 400.0f } },   { "Audio Player", { 600.0f, 600.0f } },
		{ "Citadel", { 250.0f, 165.0f } },
	};
	const auto& windows = gui->GetWindows();
	// Stops the test on a differing count, as the loop indexes both lists by the same i.
	ASSERT_EQ(windows.size(), std::size(expected));
	for (std::size_t i = 0; i < windows.size(); ++i)
	{
		EXPECT_EQ(windows[i]->GetName(), expected[i].name);
		EXPECT_FALSE(windows[i]->IsOpen()) << expected[i].name;
		windows[i]->Open();
	}
	frame();
	for (const auto& window : expected)
	{
		const ImGuiWindow* imguiWindow = ImGui::FindWindowByName(window.name);
		ASSERT_NE(imguiWindow, nullptr) << window.name;
		EXPECT_EQ(imguiWindow->Size.x, window.size.x) << window.name;
		EXPECT_EQ(imguiWindow->Size.y, window.size.y) << window.name;
	}
}
