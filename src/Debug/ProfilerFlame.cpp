// ImVec2 arithmetic of ImGui's internal header.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "Debug/ProfilerFlame.h"

#include <algorithm>
#include <cfloat>
#include <imgui_internal.h>

namespace velmorand::debug::gui
{

// Asks the getter for each item up to three times: first for levels alone, because the depth
// decides the height and so the layout; then for times, if a bound is to be measured; and last for
// everything, to draw. The getter must therefore give the same answers throughout the call.
void PlotFlame(const char* label, FlameItemGetter getter, const void* data, int count, int offset, const char* overlay,
               float scaleMin, float scaleMax, ImVec2 graphSize)
{
	ImGuiWindow* window = ImGui::GetCurrentWindow();
	if (window->SkipItems)
	{
		return;
	}

	uint8_t depth = 0;
	for (int i = offset; i < count; ++i)
	{
		uint8_t level = 0;
		getter(nullptr, nullptr, &level, nullptr, data, i);
		depth = std::max(depth, level);
	}

	const ImGuiStyle& style = ImGui::GetStyle();
	const float blockHeight = ImGui::GetTextLineHeight() + style.FramePadding.y * 2.0f;
	const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
	if (graphSize.x == 0.0f)
	{
		graphSize.x = ImGui::CalcItemWidth();
	}
	if (graphSize.y == 0.0f)
	{
		// One row per level plus a line for the overlay at the top: a deepest level of 2 makes
		// three rows.
		graphSize.y = style.FramePadding.y * 3.0f + labelSize.y + static_cast<float>(depth + 1) * blockHeight;
	}

	const ImRect frameBox(window->DC.CursorPos, window->DC.CursorPos + graphSize);
	const ImRect innerBox(frameBox.Min + style.FramePadding, frameBox.Max - style.FramePadding);
	const float labelWidth = labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f;
	const ImRect itemBox(frameBox.Min, frameBox.Max + ImVec2(labelWidth, 0.0f));
	// Space is reserved before the clipping test, so a graph scrolled out of view still keeps its
	// place in the layout.
	ImGui::ItemSize(itemBox, style.FramePadding.y);
	if (!ImGui::ItemAdd(itemBox, 0, &frameBox))
	{
		return;
	}

	if (scaleMin == FLT_MAX || scaleMax == FLT_MAX)
	{
		float smallestStart = FLT_MAX;
		float largestEnd = -FLT_MAX;
		for (int i = offset; i < count; ++i)
		{
			float start = 0.0f;
			float end = 0.0f;
			getter(&start, &end, nullptr, nullptr, data, i);
			smallestStart = std::min(smallestStart, start);
			largestEnd = std::max(largestEnd, end);
		}
		// Without items there is nothing to measure: an empty range.
		if (offset >= count)
		{
			smallestStart = 0.0f;
			largestEnd = 0.0f;
		}
		if (scaleMin == FLT_MAX)
		{
			scaleMin = smallestStart;
		}
		if (scaleMax == FLT_MAX)
		{
			scaleMax = largestEnd;
		}
	}

	ImGui::RenderFrame(frameBox.Min, frameBox.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
	const float range = scaleMax - scaleMin;
	// A zero range would be a divisor in toX. The empty frame stays, without overlay or label.
	if (range == 0.0f)
	{
		return;
	}

	const ImU32 histogram = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
	const ImU32 histogramHovered = ImGui::GetColorU32(ImGuiCol_PlotHistogramHovered);
	// With a scale from 0 to 20 and an inner width of 400, the value 5 lands 100 pixels from the
	// left edge.
	const auto toX = [&](float value) { return innerBox.Min.x + (value - scaleMin) / range * innerBox.GetWidth(); };
	bool anyBlockHovered = false;
	for (int i = offset; i < count; ++i)
	{
		float start = 0.0f;
		float end = 0.0f;
		uint8_t level = 0;
		const char* caption = nullptr;
		getter(&start, &end, &level, &caption, data, i);
		if (caption == nullptr)
		{
			caption = "";
		}

		// Level 0 is lowest: with depth 2 it starts three rows down and level 2 one row down,
		// which leaves the first row to the overlay.
		const float top = innerBox.Min.y + static_cast<float>(depth - level + 1) * blockHeight - style.FramePadding.y;
		const ImVec2 min(toX(start), top);
		const ImVec2 max(toX(end), top + blockHeight);

		bool hovered = false;
		if (ImGui::IsMouseHoveringRect(min, max))
		{
			ImGui::SetTooltip("%s: %8.4g", caption, static_cast<double>(end - start));
			hovered = true;
			anyBlockHovered = true;
		}
		const ImU32 colour = hovered ? histogramHovered : histogram;
		// The masks keep the colour and cap the alpha byte, 0x77 for the fill and 0x7F for the
		// border, so the border stands out a little.
		window->DrawList->AddRectFilled(min, max, colour & 0x77FFFFFF);
		window->DrawList->AddRect(min, max, colour & 0x7FFFFFFF);

		const ImVec2 textSize = ImGui::CalcTextSize(caption);
		const ImVec2 boxSize = max - min;
		// A caption that does not fit is left out; the tooltip still shows it.
		if (textSize.x < boxSize.x)
		{
			const ImVec2 textOffset = (boxSize - textSize) * 0.5f;
			ImGui::RenderText(min + textOffset, caption, nullptr, false);
		}
	}

	if (overlay != nullptr)
	{
		ImGui::RenderTextClipped(ImVec2(frameBox.Min.x, frameBox.Min.y + style.FramePadding.y), frameBox.Max, overlay,
		                         nullptr, nullptr, ImVec2(0.5f, 0.0f));
	}
	if (labelSize.x > 0.0f)
	{
		ImGui::RenderText(ImVec2(frameBox.Max.x + style.ItemInnerSpacing.x, innerBox.Min.y), label);
	}

	// A hovered block has set its own tooltip, so the total appears only over the rest of the
	// graph.
	if (!anyBlockHovered && ImGui::IsItemHovered())
	{
		ImGui::SetTooltip("Total: %8.4g", static_cast<double>(range));
	}
}

} // namespace velmorand::debug::gui
