/*
 * Pins down the exact results of the text helpers for casing, quoting, splitting, paths and
 * message text. The longer tests walk a table of inputs and expected results with non-fatal
 * checks, so a failing row is reported and the rows after it still run. The tests share no state.
 */
#include "Common/StringUtils.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <velmorand/EchoText.h>

using namespace velmorand;

TEST(StringUtils, CapitalizeAndToLower)
{
	EXPECT_EQ(Capitalize("landscape"), "Landscape");
	EXPECT_EQ(Capitalize(""), "");
	EXPECT_EQ(Capitalize("9lives"), "9lives");
	EXPECT_EQ(ToLower("LAND2.TXT"), "land2.txt");
	// Bytes above 127 are taken as unsigned and left alone in the C locale.
	EXPECT_EQ(ToLower("\xC9T\xE9"), "\xC9t\xE9");
}

TEST(StringUtils, ExtractQuotedText)
{
	// Without a quote the whole line comes back. With a single quote the result is whatever
	// follows it, which is nothing when the quote ends the line. With two pairs the first one
	// wins.
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ "LOAD_LANDSCAPE(\"Data\\Landscape\\Land1.lnd\")", "Data\\Landscape\\Land1.lnd" },
		{ "no quotes here", "no quotes here" },
		{ "ends with a quote\"", "" },
		{ "VERSION(\"2.0)", "2.0)" },
		{ "\"\"", "" },
		{ "\"a\" \"b\"", "a" },
	};
	for (const auto& [line, expected] : cases)
	{
		EXPECT_EQ(ExtractQuotedText(line), expected) << line;
	}
}

TEST(StringUtils, SplitString)
{
	using Parts = std::vector<std::string>;
	EXPECT_EQ(SplitString("a_b_c", "_"), (Parts { "a", "b", "c" }));
	EXPECT_EQ(SplitString("name", "_"), (Parts { "name" }));
	EXPECT_EQ(SplitString("", "_"), (Parts { "" }));
	// Empty parts are kept, so the doubled delimiter and the one at the end give four parts, not
	// two.
	EXPECT_EQ(SplitString("a__b_", "_"), (Parts { "a", "", "b", "" }));
	EXPECT_EQ(SplitString("a::b", "::"), (Parts { "a", "b" }));
	EXPECT_THROW(SplitString("abc", ""), std::invalid_argument);
}

TEST(StringUtils, NormalizeDataPath)
{
	// Row two shows that a path already written with slashes keeps its case, and row four that
	// only the first data folder is recased.
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ ".\\DATA\\LANDSCAPE\\LAND2.LND", "./Data/Landscape/LAND2.LND" },
		{ "./data/landscape/Land1.lnd", "./data/landscape/Land1.lnd" },
		{ "x\\data\\LANDSCAPE\\multi_player\\m.lnd", "x/Data/Landscape/Multi_Player/m.lnd" },
		{ "\\data\\a\\data\\b", "/Data/a/data/b" },
		{ "Data\\Land.lnd", "Data/Land.lnd" },
	};
	for (const auto& [in, expected] : cases)
	{
		EXPECT_EQ(NormalizeDataPath(in).string(), expected) << in;
	}
}

TEST(StringUtils, LeavesDirectory)
{
	// What counts is where the path ends up: Data\Landscape\..\.. is back in the game folder,
	// while Data\..\.. is one above it. The gameother row rules out a plain prefix comparison,
	// since /games/gameother begins with /games/game.
	const std::vector<std::pair<std::string, bool>> cases = {
		{ ".\\Data\\Landscape\\Land1.lnd", false },
		{ "Data/Landscape/Land1.lnd", false },
		{ ".\\Data/Landscape\\Land1.lnd", false },
		{ "Data\\..\\Data\\Landscape\\Land1.lnd", false },
		{ "Data\\Landscape\\..\\..\\Land1.lnd", false },
		// Out and back in by the game folder's own name.
		{ "..\\game\\Data\\Landscape\\Land1.lnd", false },
		{ "../game/../game/Data", false },
		{ "..\\..\\..\\..\\..\\etc\\passwd", true },
		{ "Data\\..\\..\\Land1.lnd", true },
		{ "Data/Landscape/../../../other/Land1.lnd", true },
		{ "..\\gameother\\Land1.lnd", true },
		{ "..", true },
		{ "\\etc\\passwd", true },
		{ "/etc/passwd", true },
		{ "\\\\server\\share\\Land1.lnd", true },
		{ "C:\\Halvenmoor\\Data\\Landscape\\Land1.lnd", true },
		{ "c:Land1.lnd", true },
	};
	for (const auto& [written, leaves] : cases)
	{
		EXPECT_EQ(LeavesDirectory("/games/game", written), leaves) << written;
		EXPECT_EQ(LeavesDirectory("/games/game/", written), leaves) << written << " under a folder ending in /";
	}
	// A relative game folder is taken from the current directory.
	EXPECT_FALSE(LeavesDirectory("game", "..\\game\\Data\\x"));
	EXPECT_TRUE(LeavesDirectory("game", "..\\x"));
}

// Data text quoted in a message: control bytes escaped so they cannot end or
// colour the line, other bytes as they are, and a long text cut with its length.
TEST(StringUtils, EchoText)
{
	using namespace std::string_literals;
	// The default limit is 64 bytes. In the last row the 64th byte is a NUL, so it is kept and
	// printed as two characters, and only the 65th is dropped.
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ "", "" },
		{ ".\\Data\\Landscape\\Land1.lnd", ".\\Data\\Landscape\\Land1.lnd" },
		{ "a\0b"s, "a\\0b" },
		{ "\x1b[31mred", "\\x1b[31mred" },
		{ "tab\tline\nreturn\r", "tab\\tline\\nreturn\\r" },
		{ "\x01\x1f\x7f", "\\x01\\x1f\\x7f" },
		{ "caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff" },
		{ std::string(64, 'x'), std::string(64, 'x') },
		{ std::string(65, 'x'), std::string(64, 'x') + "... (65 bytes)" },
		{ std::string(1 << 20, 'A'), std::string(64, 'A') + "... (1048576 bytes)" },
		// The cut counts bytes of the text, before escaping.
		{ std::string(63, 'x') + "\0\0"s, std::string(63, 'x') + "\\0... (65 bytes)" },
	};
	for (const auto& [text, echo] : cases)
	{
		EXPECT_EQ(EchoText(text), echo) << text.size();
	}
	// An explicit limit replaces the default, which would have cut these 100 bytes at 64.
	EXPECT_EQ(EchoText(std::string(100, 'p'), k_EchoPathLength), std::string(100, 'p'));
}
