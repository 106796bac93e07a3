#include "velmorand/tools/HexDump.h"
#include "velmorand/tools/Options.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <unistd.h>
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

std::string Cell(uint8_t byte, bool styled)
{
	char text[32];
	if (styled)
	{
		std::snprintf(text, sizeof(text), " \33[%dm%02X\33[0m", byte == 0 ? 2 : 1, byte);
	}
	else
	{
		std::snprintf(text, sizeof(text), " %02X", byte);
	}
	return text;
}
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
	const auto expected = [&](bool styled)
	{
		std::string text = Heading + "0000 |";
		for (size_t i = 0; i < 16; ++i)
		{
			text += Cell(bytes[i], styled);
		}
		return text + "\n0010 |" + Cell(0x7F, styled) + "\n";
	};
	const auto piped = Dump(bytes);
	EXPECT_EQ(piped, expected(false));
	EXPECT_EQ(piped.find('\33'), std::string::npos);
	EXPECT_EQ(DumpOnTerminal(bytes), expected(true));
}

TEST(PrintRawBytes, ExactMultipleOfSixteenHasNoPartialRow)
{
	const std::string out = Dump(std::vector<uint8_t>(32, 1));
	EXPECT_NE(out.find("0010 |"), std::string::npos);
	EXPECT_EQ(out.find("0020 |"), std::string::npos);
}
