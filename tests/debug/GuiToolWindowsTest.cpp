// The land island, path finding, audio and citadel windows inside the GUI
// service: their places and sizes, frames with none of their services, and a
// world click reaching the path finding window through the GUI's events.

#include "Debug/Gui.h"
#include "Debug/PathFinding.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <SDL_events.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

class GuiToolWindows : public GuiOverNoop
{
};

} // namespace

TEST_F(GuiToolWindows, TheyFollowTheConsoleInOrderAndOpenAtTheirSizesWithoutTheirServices)
{
	const struct
	{
		const char* name;
		ImVec2 size;
	} windows[] = {
		{ "Land Island", { 600.0f, 600.0f } },
		{ "Path Finding", { 400.0f, 400.0f } },
		{ "Audio Player", { 600.0f, 600.0f } },
		{ "Citadel", { 250.0f, 165.0f } },
	};
	std::size_t previous = IndexOf("Console");
	ASSERT_LT(previous, gui->GetWindows().size());
	for (const auto& window : windows)
	{
		const std::size_t index = IndexOf(window.name);
		ASSERT_LT(index, gui->GetWindows().size()) << window.name;
		EXPECT_GT(index, previous) << window.name;
		previous = index;
		gui->FindWindow(window.name)->Open();
	}
	// No island, registry, hand, audio or temple service: every window draws its
	// placeholder and asks nothing.
	frame();
	frame();
	for (const auto& window : windows)
	{
		const ImGuiWindow* imguiWindow = ImGui::FindWindowByName(window.name);
		ASSERT_NE(imguiWindow, nullptr) << window.name;
		EXPECT_EQ(imguiWindow->Size.x, window.size.x) << window.name;
		EXPECT_EQ(imguiWindow->Size.y, window.size.y) << window.name;
	}
}

TEST_F(GuiToolWindows, AWorldClickReachesTheOpenPathFindingWindowOnlyOffTheGui)
{
	auto* pathFinding = dynamic_cast<debug::gui::PathFinding*>(gui->FindWindow("Path Finding"));
	ASSERT_NE(pathFinding, nullptr);
	SDL_Event click {};
	click.type = SDL_MOUSEBUTTONDOWN;
	click.button.button = SDL_BUTTON_RIGHT;

	MoveMouse(frame, { 1200.0f, 700.0f });
	gui->ProcessEvent(click);
	EXPECT_EQ(pathFinding->GetClickAction(), debug::gui::PathFinding::ClickAction::None); // closed

	pathFinding->Open();
	frame(); // laid out, so the next frame knows it is under the mouse
	MoveMouse(frame, { 100.0f, 100.0f });
	ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
	gui->ProcessEvent(click);
	EXPECT_EQ(pathFinding->GetClickAction(), debug::gui::PathFinding::ClickAction::None);

	MoveMouse(frame, { 1200.0f, 700.0f });
	gui->ProcessEvent(click);
	EXPECT_EQ(pathFinding->GetClickAction(), debug::gui::PathFinding::ClickAction::Destination);
}
