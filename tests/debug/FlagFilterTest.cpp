// The 32-box bit-field editor: where its boxes are and what a click on one does.

#include "Debug/FlagFilter.h"

#include "fixtures/ImGuiDriver.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

// Draws the widget in a window of fixed place and size and works out where its boxes should be, so
// a test can aim the mouse at a bit. BoxCentre needs one earlier Frame, which fills `itemMin`.
class FlagFilterTest : public ::testing::Test
{
protected:
	void Frame()
	{
		gui.Frame(
		    [this]
		    {
			    ImGui::SetNextWindowPos({ 10.0f, 10.0f });
			    ImGui::SetNextWindowSize({ 600.0f, 200.0f });
			    ImGui::Begin("Flags");
			    // 99 lies outside bits 0 to 31 and is set again every frame, so it remains when no
			    // box is hovered.
			    hovered = 99;
			    // The widget is called on the left of ||, so it runs even after a click was seen,
			    // and the flag then holds over later frames.
			    clicked = debug::gui::FlagFilter("bits", &flags, &hovered) || clicked;
			    // These refer to the last item submitted, so they must follow the widget directly.
			    itemMin = ImGui::GetItemRectMin();
			    itemSize = ImGui::GetItemRectSize();
			    ImGui::End();
		    });
	}
	FrameFunction Frames()
	{
		return [this] { Frame(); };
	}

	// Half the label's height, and the side of a box.
	[[nodiscard]] float Gap() const { return ImGui::CalcTextSize("bits").y * 0.5f; }
	[[nodiscard]] float Side() const { return Gap() + ImGui::GetStyle().FramePadding.y * 2.0f; }
	// Bit 24 is column 8 of the second row: right by 8 * (side + 2) + gap, down by side + 2, then
	// half a side each way.
	[[nodiscard]] ImVec2 BoxCentre(uint32_t bit) const
	{
		const uint32_t column = bit % 16;
		return { itemMin.x + static_cast<float>(column) * (Side() + 2.0f) + (column >= 8 ? Gap() : 0.0f) + Side() / 2,
			     itemMin.y + (bit >= 16 ? Side() + 2.0f : 0.0f) + Side() / 2 };
	}

	ImGuiTestContext gui;
	uint32_t flags = 0;
	uint32_t hovered = 99;
	bool clicked = false;
	ImVec2 itemMin;
	ImVec2 itemSize;
};

TEST_F(FlagFilterTest, ClickingABoxFlipsItsBitAndReportsItWhileHovered)
{
	Frame();
	for (const uint32_t bit : { 0u, 7u, 8u, 15u, 16u, 24u, 31u })
	{
		SCOPED_TRACE(bit);
		// Bits 7, 15 and 31 start set and the other four clear, so flips are tested in both
		// directions.
		flags = 0xF0F0F0F0;
		clicked = false;
		MoveMouse(Frames(), BoxCentre(bit));
		EXPECT_EQ(hovered, bit);
		EXPECT_FALSE(clicked);
		Click(Frames(), BoxCentre(bit));
		EXPECT_TRUE(clicked);
		EXPECT_EQ(flags, 0xF0F0F0F0 ^ (1u << bit));
	}
}

TEST_F(FlagFilterTest, TwoRowsOfSixteenWithAGapEveryEightBoxes)
{
	Frame();
	const float side = Side();
	const float gap = Gap();
	const ImGuiStyle& style = ImGui::GetStyle();
	// The 30 is 15 spaces of 2 pixels between 16 boxes.
	EXPECT_FLOAT_EQ(itemSize.x, 16.0f * side + gap + 30.0f + style.ItemInnerSpacing.x + ImGui::CalcTextSize("bits").x);
	EXPECT_FLOAT_EQ(itemSize.y, 2.0f * side + 2.0f);

	// The gaps between boxes, after the eighth and between the rows, are no box.
	const ImVec2 box7 = BoxCentre(7);
	const ImVec2 box16 = BoxCentre(16);
	for (const ImVec2 point :
	     { ImVec2 { box7.x + side / 2 + 1.0f + gap / 2, box7.y }, ImVec2 { box7.x + side / 2 + 1.0f, box7.y },
	       ImVec2 { box16.x, box16.y - side / 2 - 1.0f } })
	{
		clicked = false;
		MoveMouse(Frames(), point);
		EXPECT_EQ(hovered, 99u);
		Click(Frames(), point);
		EXPECT_FALSE(clicked);
	}
	EXPECT_EQ(flags, 0u);
	// The label past the boxes is no box either, but part of the widget.
	MoveMouse(Frames(), { itemMin.x + itemSize.x - 2.0f, itemMin.y + 4.0f });
	EXPECT_EQ(hovered, 99u);
}

TEST_F(FlagFilterTest, NothingWhenTheWindowSkipsItems)
{
	// Starts true, so the false must come from the widget.
	bool result = true;
	gui.Frame(
	    [&]
	    {
		    ImGui::SetNextWindowCollapsed(true);
		    ImGui::Begin("Collapsed");
		    result = debug::gui::FlagFilter("bits", &flags);
		    ImGui::End();
	    });
	EXPECT_FALSE(result);
}

} // namespace
