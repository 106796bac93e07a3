#include "Common/StringUtils.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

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
	EXPECT_EQ(SplitString("a__b_", "_"), (Parts { "a", "", "b", "" }));
	EXPECT_EQ(SplitString("a::b", "::"), (Parts { "a", "b" }));
	EXPECT_THROW(SplitString("abc", ""), std::invalid_argument);
}

TEST(StringUtils, NormalizeDataPath)
{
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
