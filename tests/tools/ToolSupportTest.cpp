#include "velmorand/tools/HexDump.h"
#include "velmorand/tools/Options.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using velmorand::tools::PrintRawBytes;

namespace
{
std::string Dump(const std::vector<uint8_t>& bytes)
{
	::testing::internal::CaptureStdout();
	const int result = PrintRawBytes(bytes.data(), bytes.size());
	std::fflush(stdout);
	EXPECT_EQ(result, 0);
	return ::testing::internal::GetCapturedStdout();
}

const std::string Heading = "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                            "     ,------------------------------------------------\n";

std::string Cell(uint8_t byte)
{
	char text[32];
	std::snprintf(text, sizeof(text), " \33[%dm%02X\33[0m", byte == 0 ? 2 : 1, byte);
	return text;
}
} // namespace

TEST(PrintRawBytes, EmptyInputPrintsOnlyTheHeading)
{
	EXPECT_EQ(Dump({}), Heading);
}

TEST(PrintRawBytes, FullRowThenPartialRowWithFaintZerosAndBoldValues)
{
	std::vector<uint8_t> bytes(17, 0);
	bytes[1] = 0xAB;
	bytes[16] = 0x7F;
	std::string expected = Heading + "0000 |";
	for (size_t i = 0; i < 16; ++i)
	{
		expected += Cell(bytes[i]);
	}
	expected += "\n0010 |" + Cell(0x7F) + "\n";
	EXPECT_EQ(Dump(bytes), expected);
}

TEST(PrintRawBytes, ExactMultipleOfSixteenHasNoPartialRow)
{
	const std::string out = Dump(std::vector<uint8_t>(32, 1));
	EXPECT_NE(out.find("0010 |"), std::string::npos);
	EXPECT_EQ(out.find("0020 |"), std::string::npos);
}
