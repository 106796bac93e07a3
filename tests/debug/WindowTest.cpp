/*
 * Checks when a debug window passes calls on to its subclass, using a window that only counts
 * them. Drawing and updating must reach it only while it is open, and closing must go through its
 * own Close, whether by Toggle or by the title bar button.
 */
#include "Debug/Window.h"

#include "fixtures/ImGuiDriver.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

class CountingWindow final : public debug::gui::Window
{
public:
	CountingWindow() : Window("Counting", { 300.0f, 200.0f }) {}

	void Close() override
	{
		++closes;
		// The base call does the actual closing; without it the window would be counted as closed
		// but stay open.
		Window::Close();
	}
	void Draw() override { ++draws; }
	void Update() override { ++updates; }
	void ProcessEventOpen(const SDL_Event&) override { ++openEvents; }
	void ProcessEventAlways(const SDL_Event&) override { ++alwaysEvents; }

	int closes = 0;
	int draws = 0;
	int updates = 0;
	int openEvents = 0;
	int alwaysEvents = 0;
};

} // namespace

TEST(Window, ClosedWindowsDrawAndUpdateNothing)
{
	ImGuiTestContext gui;
	CountingWindow window;
	gui.Frame([&] { window.WindowDraw(); });
	window.WindowUpdate();
	EXPECT_EQ(window.draws, 0);
	EXPECT_EQ(window.updates, 0);

	window.Toggle();
	ASSERT_TRUE(window.IsOpen());
	gui.Frame([&] { window.WindowDraw(); });
	window.WindowUpdate();
	EXPECT_EQ(window.draws, 1);
	EXPECT_EQ(window.updates, 1);
	ASSERT_NE(ImGui::FindWindowByName("Counting"), nullptr);
	// The width comes from the size given to the constructor, 300 x 200.
	EXPECT_EQ(ImGui::FindWindowByName("Counting")->Size.x, 300.0f);

	window.Toggle();
	EXPECT_FALSE(window.IsOpen());
	EXPECT_EQ(window.closes, 1);
}

TEST(Window, TheTitleBarCloseButtonRunsTheWindowsClose)
{
	ImGuiTestContext gui;
	CountingWindow window;
	window.Open();
	const FrameFunction frame = [&] { gui.Frame([&] { window.WindowDraw(); }); };
	frame();
	ImGuiWindow* imguiWindow = ImGui::FindWindowByName("Counting");
	ASSERT_NE(imguiWindow, nullptr);
	// ImGui derives the title bar button's id from this string, seeded with the window's own id.
	const ImGuiID closeId = imguiWindow->GetID("#CLOSE");
	ASSERT_TRUE(FindItem(frame, "Counting", closeId, 2.0f).has_value());
	// FindItem leaves the mouse on the button, so the click goes to the current position.
	Click(frame, ImGui::GetIO().MousePos);
	EXPECT_FALSE(window.IsOpen());
	EXPECT_EQ(window.closes, 1);
}
