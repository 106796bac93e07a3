#pragma once
// What the resource viewers' tests share: the Noop renderer with the layer's
// recorder, empty caches, an ImGui context large enough for the windows, and ways
// to reach items inside child windows.

#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>

namespace velmorand::testing
{

class ViewerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		Locator::renderer.set(graphics::RendererInterface::Create(rhi::RendererType::Noop, false));
		ASSERT_TRUE(Locator::renderer);
		Locator::resources.emplace<resources::Resources>();
		rhi::setRecorder([this](std::string_view call, std::string_view args)
		                 { calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	void TearDown() override
	{
		rhi::setRecorder({});
		Locator::resources.reset();
		Locator::renderer.reset();
	}

	[[nodiscard]] std::vector<std::string> Calls(const std::string& prefix) const
	{
		std::vector<std::string> found;
		std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
		             [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
		return found;
	}

	resources::Resources& Resources() { return static_cast<resources::Resources&>(Locator::resources.value()); }

	ImGuiTestContext gui { { 1280.0f, 900.0f } };
	std::vector<std::string> calls;
};

// The window whose name holds `part` (child windows are named
// "parent/child_XXXXXXXX"); null when none.
inline ImGuiWindow* FindWindowWith(const std::string& part)
{
	for (ImGuiWindow* window : GImGui->Windows)
	{
		if (std::string(window->Name).find(part) != std::string::npos)
		{
			return window;
		}
	}
	return nullptr;
}

inline std::optional<ImVec2> FindIn(const FrameFunction& frame, const ImRect& rect, float width, ImGuiID id)
{
	for (float y = rect.Min.y + 1.0f; y < rect.Max.y; y += 3.0f)
	{
		for (float x = rect.Min.x + 3.0f; x < std::min(rect.Max.x, rect.Min.x + width); x += 12.0f)
		{
			MoveMouse(frame, { x, y });
			if (GImGui->HoveredId == id)
			{
				return ImVec2 { x, y };
			}
		}
	}
	return std::nullopt;
}

// Sweeps the window, row by row, until ImGui hovers the item: first its left
// part, where most items start, then the whole width.
inline std::optional<ImVec2> FindIn(const FrameFunction& frame, ImGuiWindow* window, ImGuiID id)
{
	if (window == nullptr)
	{
		return std::nullopt;
	}
	const ImRect rect = window->Rect();
	for (const float width : { 140.0f, rect.GetWidth() })
	{
		if (auto found = FindIn(frame, rect, width, id))
		{
			return found;
		}
	}
	return std::nullopt;
}

// Clicks the item labelled `label` at the root of the window named with `part`.
inline bool ClickIn(const FrameFunction& frame, const std::string& part, const std::string& label)
{
	ImGuiWindow* window = FindWindowWith(part);
	const auto position = window != nullptr ? FindIn(frame, window, window->GetID(label.c_str())) : std::nullopt;
	if (position)
	{
		Click(frame, *position);
	}
	return position.has_value();
}

// Ctrl+click turns a slider or drag into a text field; types the value and
// presses Enter.
inline bool TypeInto(const FrameFunction& frame, ImGuiWindow* window, ImGuiID id, const std::string& value)
{
	const auto position = FindIn(frame, window, id);
	if (!position)
	{
		return false;
	}
	ImGuiIO& io = ImGui::GetIO();
	io.KeyCtrl = true;
	Click(frame, *position);
	io.KeyCtrl = false;
	TypeText(frame, value);
	PressKey(frame, ImGuiKey_Enter);
	return true;
}

// The text ImGui renders of the window's contents in one frame, one line per row
// of items. ImGui ends a log at the End of a window, so the contents are drawn
// inside a Begin of the window's own, with the mouse away so no tooltip (a
// window too) opens.
inline std::string VisibleText(ImGuiTestContext& gui, const char* window, const std::function<void()>& contents)
{
	std::string text;
	const ImVec2 mouse = ImGui::GetIO().MousePos;
	ImGui::GetIO().MousePos = { -FLT_MAX, -FLT_MAX };
	gui.Frame(
	    [&]
	    {
		    ImGui::Begin(window);
		    ImGui::LogToBuffer();
		    contents();
		    text = GImGui->LogBuffer.c_str();
		    ImGui::LogFinish();
		    ImGui::End();
	    });
	ImGui::GetIO().MousePos = mouse;
	return text;
}

} // namespace velmorand::testing
