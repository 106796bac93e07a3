#pragma once
// What a headless ImGui frame showed: the text it rendered (ImGui's own text log,
// which also sees tooltips) and the colours and rectangles in a window's draw list.

#include "fixtures/ImGuiDriver.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <set>
#include <string>
#include <vector>

namespace velmorand::testing
{

// The text a window drew last frame, read back from its glyph quads in the order
// they were drawn. Spaces draw nothing, so they are missing ("Entity 42" reads
// "Entity42").
inline std::string DrawnText(const ImGuiWindow& window)
{
	const ImFont* font = ImGui::GetFont();
	std::string text;
	const auto& vertices = window.DrawList->VtxBuffer;
	for (int i = 0; i + 3 < vertices.Size; ++i)
	{
		for (const ImFontGlyph& glyph : font->Glyphs)
		{
			if (glyph.Visible && glyph.Codepoint < 0x80 && vertices[i].uv.x == glyph.U0 &&
			    vertices[i].uv.y == glyph.V0 && vertices[i + 2].uv.x == glyph.U1 && vertices[i + 2].uv.y == glyph.V1)
			{
				text += static_cast<char>(glyph.Codepoint);
				i += 3;
				break;
			}
		}
	}
	return text;
}

// What the tooltip showed last frame; empty when none was shown.
inline std::string TooltipText()
{
	ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
	return tooltip != nullptr && tooltip->Active ? DrawnText(*tooltip) : std::string();
}

// The window whose name begins with `prefix` (child windows are named
// "Parent/Child_ID").
inline ImGuiWindow* FindWindowByPrefix(const std::string& prefix)
{
	for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
	{
		if (std::string(window->Name).starts_with(prefix))
		{
			return window;
		}
	}
	return nullptr;
}

inline std::set<ImU32> VertexColours(const ImGuiWindow& window)
{
	std::set<ImU32> colours;
	for (const ImDrawVert& vertex : window.DrawList->VtxBuffer)
	{
		colours.insert(vertex.col);
	}
	return colours;
}

// The axis-aligned quads of one colour, as a filled rectangle is written: four
// vertices in a row.
inline std::vector<ImRect> FilledRects(const ImGuiWindow& window, ImU32 colour)
{
	std::vector<ImRect> rects;
	const auto& vertices = window.DrawList->VtxBuffer;
	for (int i = 0; i + 3 < vertices.Size;)
	{
		if (vertices[i].col == colour && vertices[i + 1].col == colour && vertices[i + 2].col == colour &&
		    vertices[i + 3].col == colour)
		{
			ImRect rect(vertices[i].pos, vertices[i].pos);
			for (int k = 1; k < 4; ++k)
			{
				rect.Add(vertices[i + k].pos);
			}
			rects.push_back(rect);
			i += 4;
		}
		else
		{
			++i;
		}
	}
	return rects;
}

} // namespace velmorand::testing
