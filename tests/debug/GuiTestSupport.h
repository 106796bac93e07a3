#pragma once
// Helpers for driving the debug GUI's windows headless and reading back what they
// drew: their text as ImGui logs it, their child windows, tab and item ids.

#include "Debug/Gui.h"
#include "Debug/Window.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <initializer_list>
#include <string>

namespace velmorand::testing
{

// One frame of `body` with ImGui's logging on: `text` receives what was drawn, a line
// per row of items, items on one row joined by a space. The log goes to ImGui's own
// clipboard, as a window's End finishes logging. Logging turns list clipping off.
inline void LoggedFrame(ImGuiTestContext& gui, const std::function<void()>& body, std::string& text)
{
	gui.Frame(
	    [&]
	    {
		    ImGui::LogToClipboard();
		    body();
		    ImGui::LogFinish();
		    const char* clipboard = ImGui::GetClipboardText();
		    text = clipboard != nullptr ? clipboard : "";
	    });
}

// The child window whose name holds "/<label>_" (a child's name is its parent's
// name, a slash, its label and its id), or null.
inline ImGuiWindow* FindChildWindow(const std::string& label)
{
	const std::string key = "/" + label + "_";
	for (ImGuiWindow* window : GImGui->Windows)
	{
		if (std::string(window->Name).find(key) != std::string::npos)
		{
			return window;
		}
	}
	return nullptr;
}

// The id of `labels` pushed in turn onto `seed`, as ImGui hashes a string id stack.
inline ImGuiID ScopedId(ImGuiID seed, std::initializer_list<const char*> labels)
{
	for (const char* label : labels)
	{
		seed = ImHashStr(label, 0, seed);
	}
	return seed;
}

// The child window made for the item `id` (list boxes name theirs by id), or null.
inline ImGuiWindow* FindChildWindow(ImGuiID id)
{
	for (ImGuiWindow* window : GImGui->Windows)
	{
		if (window->ChildId == id)
		{
			return window;
		}
	}
	return nullptr;
}

// The child window `childId` of `parent` (at any depth under it), or null.
inline ImGuiWindow* FindChildWindow(const std::string& parent, const std::string& childId)
{
	const std::string prefix = parent + "/";
	const std::string part = "/" + childId + "_";
	for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
	{
		const std::string name = window->Name;
		if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos)
		{
			return window;
		}
	}
	return nullptr;
}

// Finds the item `label` at the root of the child window and clicks it.
inline bool ClickChildItem(const FrameFunction& frame, const std::string& parent, const std::string& childId,
                           const std::string& label, int button = 0)
{
	ImGuiWindow* child = FindChildWindow(parent, childId);
	if (child == nullptr)
	{
		return false;
	}
	const auto position = FindItem(frame, child->Name, child->GetID(label.c_str()));
	if (!position)
	{
		return false;
	}
	Click(frame, *position, button);
	return true;
}

// Every text one frame of the window's contents rendered, in drawing order, as
// ImGui's log writes it (items on one row joined by spaces). The contents are
// drawn here between Begin and End, since ImGui ends a log at the End of the
// top-level window it started in.
inline std::string FrameText(ImGuiTestContext& gui, debug::gui::Window& window)
{
	std::string text;
	gui.Frame(
	    [&]
	    {
		    ImGui::Begin(window.GetName().c_str());
		    ImGui::LogToBuffer();
		    window.Draw();
		    text = ImGui::GetCurrentContext()->LogBuffer.c_str();
		    ImGui::LogFinish();
		    ImGui::End();
	    });
	return text;
}

} // namespace velmorand::testing

namespace velmorand::testing
{

// The id of item `label` drawn inside tab `tab` of tab bar `tabBar` at the root
// of `window` (a tab bar and each open tab push their ids).
inline ImGuiID TabBarId(const std::string& window, const std::string& tabBar)
{
	return ItemId(window, tabBar);
}
inline ImGuiID TabId(const std::string& window, const std::string& tabBar, const std::string& tab)
{
	return ImHashStr(tab.c_str(), 0, TabBarId(window, tabBar));
}
inline ImGuiID TabItemId(const std::string& window, const std::string& tabBar, const std::string& tab,
                         const std::string& label)
{
	return ImHashStr(label.c_str(), 0, TabId(window, tabBar, tab));
}

inline bool ClickId(const FrameFunction& frame, const std::string& window, ImGuiID id, int button = 0)
{
	const auto position = FindItem(frame, window, id);
	if (!position)
	{
		return false;
	}
	Click(frame, *position, button);
	return true;
}

} // namespace velmorand::testing

namespace velmorand::testing
{

// The whole GUI over the Noop renderer, without a window, on a 1280 x 720 display;
// `frame` runs one Loop.
class GuiOverNoop : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		Locator::engineConfig.emplace().windowResolution = { 1280, 720 };
		Locator::renderer.set(graphics::RendererInterface::Create(rhi::RendererType::Noop, false));
		ASSERT_TRUE(Locator::renderer);
		created = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(created, nullptr);
		gui = static_cast<debug::gui::Gui*>(created.get());
		ImGui::SetCurrentContext(gui->GetContext());
		// No ini file; the key map the driver's key presses go through.
		PrepareHeadlessIo({ 1280.0f, 720.0f });
		frame = [this] { EXPECT_FALSE(gui->Loop()); };
	}
	void TearDown() override
	{
		created.reset();
		Locator::renderer.reset();
		Locator::engineConfig.reset();
	}

	// The window's place in the GUI's list; the list's size when it is not there.
	[[nodiscard]] std::size_t IndexOf(const std::string& name) const
	{
		const auto& windows = gui->GetWindows();
		for (std::size_t i = 0; i < windows.size(); ++i)
		{
			if (windows[i]->GetName() == name)
			{
				return i;
			}
		}
		return windows.size();
	}

	std::unique_ptr<debug::gui::DebugGuiInterface> created;
	debug::gui::Gui* gui = nullptr;
	FrameFunction frame;
};

} // namespace velmorand::testing
