#pragma once
// Helpers for reading back what a window drew: its text as ImGui logs it, and its
// child windows by label.

#include "fixtures/ImGuiDriver.h"

#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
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

} // namespace velmorand::testing
