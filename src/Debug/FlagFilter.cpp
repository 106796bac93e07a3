/*
 * Lays out and handles 32 boxes as one ImGui item, using ImGui's internal layout and button calls.
 * The whole area is reserved first; then one loop tests the mouse, flips the caller's bits and
 * draws, so a change shows in the same frame.
 */
#include "Debug/FlagFilter.h"

#include <algorithm>
#include <imgui.h>
#include <imgui_internal.h>

namespace velmorand::debug::gui
{

bool FlagFilter(const char* label, uint32_t* flags, uint32_t* hoveredBit)
{
	ImGuiWindow* window = ImGui::GetCurrentWindow();
	if (window->SkipItems)
	{
		return false;
	}
	const ImGuiStyle& style = ImGui::GetStyle();
	const ImGuiID id = window->GetID(label);
	// Text after "##" is not measured, so a label made only of that has no width and takes no
	// room.
	const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
	// A byte gap of half the text height sets off every eight bits.
	const float gap = labelSize.y * 0.5f;
	const float side = gap + style.FramePadding.y * 2.0f;
	const float spacing = 2.0f;

	const ImVec2 start = window->DC.CursorPos;
	// The 30 is the fifteen spacings of 2 between sixteen boxes.
	const ImVec2 boxesSize { 16.0f * side + gap + 30.0f, 2.0f * side + spacing };
	const ImRect boxesRect { start.x, start.y, start.x + boxesSize.x, start.y + boxesSize.y };
	const float labelX = labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f;
	const ImRect totalRect { start.x, start.y, boxesRect.Max.x + labelX, boxesRect.Max.y };
	// Space is claimed before the visibility test, so the layout below does not shift when the
	// widget is clipped.
	ImGui::ItemSize(totalRect, style.FramePadding.y);
	if (!ImGui::ItemAdd(totalRect, id))
	{
		return false;
	}

	const float inset = std::max(2.0f, static_cast<float>(static_cast<int>(side * 0.25f)));
	bool clicked = false;
	// Box ids are just 0 to 31; the label's scope keeps two filters in one window apart.
	ImGui::PushID(label);
	for (uint32_t bit = 0; bit < 32; ++bit)
	{
		const uint32_t column = bit % 16;
		// With a side of 12.5 and a gap of 6.5, bit 9 starts at 9 * 14.5 + 6.5 = 137.
		const float x = start.x + static_cast<float>(column) * (side + spacing) + (column >= 8 ? gap : 0.0f);
		const float y = start.y + (bit >= 16 ? side + spacing : 0.0f);
		const ImRect box { x, y, x + side, y + side };
		const ImGuiID boxId = window->GetID(static_cast<int>(bit));

		bool hovered = false;
		bool held = false;
		// Reacts when the mouse button goes down, not when it is released.
		if (ImGui::ButtonBehavior(box, boxId, &hovered, &held, ImGuiButtonFlags_PressedOnClick))
		{
			*flags ^= 1u << bit;
			clicked = true;
		}
		if (hovered && hoveredBit != nullptr)
		{
			*hoveredBit = bit;
		}
		const ImGuiCol background = held && hovered ? ImGuiCol_FrameBgActive
		                            : hovered       ? ImGuiCol_FrameBgHovered
		                                            : ImGuiCol_FrameBg;
		ImGui::RenderFrame(box.Min, box.Max, ImGui::GetColorU32(background), true, style.FrameRounding);
		if ((*flags & (1u << bit)) != 0)
		{
			window->DrawList->AddRectFilled({ box.Min.x + inset, box.Min.y + inset },
			                                { box.Max.x - inset, box.Max.y - inset },
			                                ImGui::GetColorU32(ImGuiCol_CheckMark), style.FrameRounding);
		}
	}
	ImGui::PopID();

	if (labelSize.x > 0.0f)
	{
		ImGui::RenderText({ boxesRect.Max.x + style.ItemInnerSpacing.x, start.y + style.FramePadding.y }, label);
	}
	return clicked;
}

} // namespace velmorand::debug::gui
