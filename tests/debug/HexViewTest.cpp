/*
 * Checks a hex dump both as text and as drawn by ImGui. The first tests compare HexViewRowCount
 * and HexViewRow with literal rows of 16 bytes. The later ones draw HexView in a headless context
 * and use those same two functions as the expected result, so they mean little if the row tests
 * fail.
 */
#include "Debug/HexView.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;
using debug::gui::HexView;
using debug::gui::HexViewRow;
using debug::gui::HexViewRowCount;

namespace
{

std::vector<uint8_t> Bytes(const std::string& text)
{
	return { text.begin(), text.end() };
}

} // namespace

TEST(HexView, RowsOfShortAndExactSizes)
{
	struct Case
	{
		std::string bytes;
		std::vector<std::string> rows;
	};
	// A second space follows the eighth byte, and short rows are padded so that the text column
	// stays put. Newline, 0x7F and 0x80 show as dots; 17 bytes spill one byte into a row at 0010.
	const Case cases[] = {
		{ "", {} },
		{ "Hello, world!\n\x7f", { "0000: 48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0A 7F     Hello, world!.." } },
		{ "0123456789abcdef", { "0000: 30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef" } },
		{ std::string("0123456789abcdef") + '\x80',
		  { "0000: 30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef",
		    "0010: 80                                                ." } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.bytes.size());
		const auto bytes = Bytes(c.bytes);
		ASSERT_EQ(HexViewRowCount(bytes.size()), c.rows.size());
		for (size_t row = 0; row < c.rows.size(); ++row)
		{
			EXPECT_EQ(HexViewRow(bytes, row), c.rows[row]);
		}
	}
}

TEST(HexView, AddressesWidenWithTheLastAddressAndCountFromTheBase)
{
	// The last address is 0x10000, so even row 0 gets five digits; row 0x1000 starts at 0x1000 *
	// 16 = 0x10000 and holds the one byte left.
	const std::vector<uint8_t> bytes(0x10001, 0x41);
	EXPECT_EQ(HexViewRow(bytes, 0).substr(0, 7), "00000: ");
	EXPECT_EQ(HexViewRow(bytes, 0x1000), "10000: 41                                                A");
	// A full hex column and its gap take 50 characters; three bytes use 8, leaving 42 spaces.
	EXPECT_EQ(HexViewRow(std::vector<uint8_t>(3, 0), 0, 0xABC0), "ABC0: 00 00 00" + std::string(42, ' ') + "...");
}

TEST(HexView, ASixteenMegabyteSectionDrawsOnlyTheRowsInView)
{
	const std::vector<uint8_t> bytes(16u << 20);
	ImGuiTestContext gui;
	debug::gui::HexViewRows drawn;
	const auto frame = [&]
	{
		gui.Frame(
		    [&]
		    {
			    ImGui::SetNextWindowPos({ 0.0f, 0.0f });
			    ImGui::SetNextWindowSize({ 640.0f, 400.0f });
			    ImGui::Begin("Hex");
			    drawn = HexView("##hex", bytes);
			    ImGui::End();
		    });
	};
	frame();
	// The 2 allows for rows cut off at the top and bottom edges. The data has 1048576 rows, so
	// drawing them all would fail at once.
	const size_t visible = static_cast<size_t>(400.0f / ImGui::GetTextLineHeightWithSpacing()) + 2;
	EXPECT_EQ(drawn.first, 0u);
	EXPECT_GT(drawn.count, 10u);
	EXPECT_LE(drawn.count, visible);

	ImGuiWindow* child = FindChildWindow("##hex");
	ASSERT_NE(child, nullptr);
	ImGui::SetScrollY(child, 1.0e9f); // clamped to the end
	frame();
	frame();
	EXPECT_GT(drawn.count, 10u);
	EXPECT_LE(drawn.count, visible);
	EXPECT_EQ(drawn.first + drawn.count, HexViewRowCount(bytes.size()));
}

TEST(HexView, TheDrawnRowsAreTheRowTexts)
{
	const auto bytes = Bytes(std::string(20, 'x'));
	ImGuiTestContext gui;
	std::string text;
	LoggedFrame(
	    gui,
	    [&]
	    {
		    ImGui::Begin("Hex");
		    HexView("##hex", bytes);
		    ImGui::End();
	    },
	    text);
	// Logging starts before Begin, so the window's title leads the text. Twenty bytes give a row
	// of 16 and a row of 4.
	EXPECT_EQ(text, "Hex\n" + HexViewRow(bytes, 0) + "\n" + HexViewRow(bytes, 1) + "\n");
}
