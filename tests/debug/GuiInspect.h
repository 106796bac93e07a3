#pragma once
// What a headless ImGui frame showed: the text it rendered (ImGui's own text log,
// which also sees tooltips) and the colours and rectangles in a window's draw list.

#include "fixtures/ImGuiDriver.h"

#include <algorithm>
#include <cmath>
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

// The cells of the window's first column set (ImGui's legacy Columns) as the
// last frame drew them, read back from the glyph quads: one row per line of items
// from the set's first line down, each with one string per column, a glyph going
// to the column whose left edge it lies right of. Spaces draw nothing, so they
// are missing; text clipped by its column is missing too.
inline std::vector<std::vector<std::string>> ColumnCells(const ImGuiWindow& window)
{
	std::vector<std::vector<std::string>> rows;
	if (window.ColumnsStorage.Size == 0)
	{
		return rows;
	}
	const ImGuiOldColumns& columns = window.ColumnsStorage[0];
	std::vector<float> lefts;
	for (int n = 0; n < columns.Count; ++n)
	{
		lefts.push_back(window.Pos.x + ImLerp(columns.OffMinX, columns.OffMaxX, columns.Columns[n].OffsetNorm));
	}
	struct Glyph
	{
		float line;
		float x;
		char c;
	};
	std::vector<Glyph> glyphs;
	const ImFont* font = ImGui::GetFont();
	const auto& vertices = window.DrawList->VtxBuffer;
	for (int i = 0; i + 3 < vertices.Size; ++i)
	{
		for (const ImFontGlyph& glyph : font->Glyphs)
		{
			if (glyph.Visible && glyph.Codepoint < 0x80 && vertices[i].uv.x == glyph.U0 &&
			    vertices[i].uv.y == glyph.V0 && vertices[i + 2].uv.x == glyph.U1 && vertices[i + 2].uv.y == glyph.V1)
			{
				const float line = std::round(vertices[i].pos.y - glyph.Y0);
				if (line >= columns.HostCursorPosY - 1.0f)
				{
					glyphs.push_back({ line, vertices[i].pos.x, static_cast<char>(glyph.Codepoint) });
				}
				i += 3;
				break;
			}
		}
	}
	std::sort(glyphs.begin(), glyphs.end(),
	          [](const Glyph& a, const Glyph& b) { return a.line != b.line ? a.line < b.line : a.x < b.x; });
	// Framed items (a progress bar's text) sit a little lower on their row.
	float line = -1e30f;
	for (const Glyph& glyph : glyphs)
	{
		if (glyph.line - line > 0.5f * font->FontSize)
		{
			rows.emplace_back(lefts.size());
			line = glyph.line;
		}
		std::size_t column = 0;
		while (column + 1 < lefts.size() && glyph.x >= lefts[column + 1])
		{
			++column;
		}
		rows.back()[column] += glyph.c;
	}
	return rows;
}

} // namespace velmorand::testing
