#include "velmorand/tools/HexDump.h"
#include "velmorand/tools/Options.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

using velmorand::tools::PrintRawBytes;

namespace
{
// The dump as a pipe or a file receives it.
std::string Dump(const std::vector<uint8_t>& bytes)
{
	::testing::internal::CaptureStdout();
	const int result = PrintRawBytes(bytes.data(), bytes.size());
	std::fflush(stdout);
	EXPECT_EQ(result, 0);
	return ::testing::internal::GetCapturedStdout();
}

// The dump as a terminal receives it: standard output on a pseudo-terminal in raw
// mode (no line-end translation), read back from its other side.
std::string DumpOnTerminal(const std::vector<uint8_t>& bytes)
{
	const int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
	{
		ADD_FAILURE() << "no pseudo-terminal";
		return {};
	}
	const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
	termios mode {};
	tcgetattr(slave, &mode);
	cfmakeraw(&mode);
	tcsetattr(slave, TCSANOW, &mode);

	std::fflush(stdout);
	const int saved = dup(STDOUT_FILENO);
	dup2(slave, STDOUT_FILENO);
	const int result = PrintRawBytes(bytes.data(), bytes.size());
	std::fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	close(slave);
	EXPECT_EQ(result, 0);

	std::string out;
	fcntl(master, F_SETFL, O_NONBLOCK);
	char buffer[4096];
	ssize_t n = 0;
	while ((n = read(master, buffer, sizeof(buffer))) > 0)
	{
		out.append(buffer, static_cast<size_t>(n));
	}
	close(master);
	return out;
}

const std::string Heading = "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                            "     ,------------------------------------------------\n";

} // namespace

TEST(PrintRawBytes, EmptyInputPrintsOnlyTheHeading)
{
	EXPECT_EQ(Dump({}), Heading);
}

// A full row then a partial one; zeros faint and other bytes bold on a terminal
// only, so a pipe or a file holds no escape bytes.
TEST(PrintRawBytes, FullRowThenPartialRowStyledOnlyOnATerminal)
{
	std::vector<uint8_t> bytes(17, 0);
	bytes[1] = 0xAB;
	bytes[16] = 0x7F;
	EXPECT_EQ(Dump(bytes), Heading + "0000 | 00 AB 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
	                                 "0010 | 7F\n");
	EXPECT_EQ(DumpOnTerminal(bytes),
	          Heading + "0000 | \33[2m00\33[0m \33[1mAB\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m"
	                    " \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m"
	                    " \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m \33[2m00\33[0m\n"
	                    "0010 | \33[1m7F\33[0m\n");
}

// Offsets and bytes in upper-case hexadecimal, four digits; no partial row after a
// whole number of rows.
TEST(PrintRawBytes, RowsOfALongerDump)
{
	std::vector<uint8_t> bytes(0x1B0);
	for (size_t i = 0; i < bytes.size(); ++i)
	{
		bytes[i] = static_cast<uint8_t>(i * 7);
	}
	const std::string out = Dump(bytes);
	EXPECT_TRUE(out.starts_with(Heading + "0000 | 00 07 0E 15 1C 23 2A 31 38 3F 46 4D 54 5B 62 69\n"
	                                      "0010 | 70 77 7E 85 8C 93 9A A1 A8 AF B6 BD C4 CB D2 D9\n"));
	EXPECT_TRUE(out.ends_with("\n01A0 | 60 67 6E 75 7C 83 8A 91 98 9F A6 AD B4 BB C2 C9\n")) << out;
	EXPECT_EQ(out.size(), Heading.size() + 27 * 55);
}

// What a message quotes from a file or a library stays one readable line: UTF-8
// passes, control bytes and bytes that are no UTF-8 (stray, cut, overlong,
// surrogate, past U+10FFFF) are escaped one by one.
TEST(PrintableText, EscapesControlAndNonUtf8Bytes)
{
	const std::pair<std::string, std::string> cases[] = {
		{ "plain name.gltf", "plain name.gltf" },
		{ "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x84", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x84" },
		{ std::string("a\tb\nc\rd\x1b[31m\x7f") + '\0' + "e", "a\\tb\\nc\\rd\\x1b[31m\\x7f\\0e" },
		{ "last read: 'Y3D0\xff\x80'", "last read: 'Y3D0\\xff\\x80'" },
		{ "cut \xe2\x82", "cut \\xe2\\x82" },
		{ "overlong \xc0\xaf", "overlong \\xc0\\xaf" },
		{ "surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80" },
		{ "past \xf4\x90\x80\x80", "past \\xf4\\x90\\x80\\x80" },
	};
	for (const auto& [text, shown] : cases)
	{
		EXPECT_EQ(velmorand::tools::PrintableText(text), shown);
	}
	// Long texts are not cut: a path is shown whole.
	EXPECT_EQ(velmorand::tools::PrintableText(std::string(5000, 'p')), std::string(5000, 'p'));
}

TEST(OneLine, JoinsALibrarysLinesAndDropsEmptyOnes)
{
	EXPECT_EQ(velmorand::tools::OneLine("File open error : x\n\n\nsecond\r\n"), "File open error : x; second");
	EXPECT_EQ(velmorand::tools::OneLine("\n\n"), "");
	EXPECT_EQ(velmorand::tools::OneLine("one"), "one");
}
