/*
 * Runs the infodatgen program and checks the file it writes byte for byte, along with its exit
 * codes and messages. The main test fills an expected image from a small table of records and
 * compares it whole, so one stray byte anywhere fails it. Each test works in its own temporary
 * directory, so no output passes from one to another.
 */
#include "fixtures/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace velmorand::testing;

namespace
{
const auto Tool = ProgramPath("infodatgen");

// Reads four bytes as a little-endian number. The top byte is cast before its shift because 0x80
// or more moved up 24 bits does not fit a signed int. Nothing checks that four bytes remain after
// the offset.
uint32_t U32(const std::vector<uint8_t>& b, size_t offset)
{
	return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

// Records lie 440 bytes apart: record 12 starts at 76796 + 5280 = 82076, and its name, four bytes
// in, at 82080.
size_t Record(size_t k)
{
	return 76796 + 440 * k;
}
} // namespace

TEST(Infodatgen, WritesTheImageWithSevenAbodeRecords)
{
	TempDir dir;
	const auto out = dir / "mock info.dat"; // a space must survive the option parser
	const auto run = RunProgram(Tool, { "-o", out.string() });
	ASSERT_EQ(run.exitCode, 0) << run.err;
	const auto image = ReadBytes(out);
	// A wrong size has to end the test here, since the reads below index the image unchecked.
	ASSERT_EQ(image.size(), 582022u);

	struct Expected
	{
		size_t k;
		const char* name;
		uint32_t mesh;
	};
	const Expected records[] = { { 0, "ABODE_A", 74 },
		                         { 1, "ABODE_B", 75 },
		                         { 2, "ABODE_C", 76 },
		                         { 3, "ABODE_D", 77 },
		                         { 4, "ABODE_E", 78 },
		                         { 5, "ABODE_F", 79 },
		                         { 12, "ABODE_TOWN_CENTRE", 166 } };
	std::vector<uint8_t> expected(582022, 0);
	for (const auto& r : records)
	{
		SCOPED_TRACE(r.name);
		EXPECT_EQ(U32(image, Record(r.k)), r.k);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[Record(r.k) + 4])), r.name);
		EXPECT_EQ(U32(image, Record(r.k) + 56), r.mesh);
		EXPECT_EQ(U32(image, Record(r.k) + 52), 0u); // tribe stays zero
		// One byte holds each number because the indices and meshes in the table are all below
		// 256; their upper bytes stay zero.
		expected[Record(r.k)] = static_cast<uint8_t>(r.k);
		std::memcpy(&expected[Record(r.k) + 4], r.name, std::strlen(r.name));
		expected[Record(r.k) + 56] = static_cast<uint8_t>(r.mesh);
	}
	EXPECT_EQ(image[82080], 'A'); // record 12's name
	EXPECT_EQ(image[Record(12) + 56], 0xA6);
	// Every byte outside those fields is zero.
	EXPECT_TRUE(image == expected);

	// A second run gives the same file.
	ASSERT_EQ(RunProgram(Tool, { "--output-file", out.string() }).exitCode, 0);
	EXPECT_TRUE(ReadBytes(out) == image);
}

TEST(Infodatgen, CommandLine)
{
	TempDir dir;
	struct Case
	{
		std::vector<std::string> args;
		int exitCode;
		bool helpOnStdout;
		bool helpOnStderr;
	};
	// Help that was asked for exits 0 on standard output, even beside -o; help for an empty
	// command line exits 1 on standard error.
	const Case cases[] = {
		{ { "-h" }, 0, true, false },  { { "-h", "-o", (dir / "x").string() }, 0, true, false },
		{ {}, 1, false, true },        { { "--bogus" }, 1, false, false },
		{ { "-o" }, 1, false, false },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
		const auto run = RunProgram(Tool, c.args);
		EXPECT_EQ(run.exitCode, c.exitCode);
		EXPECT_EQ(run.out.find("Generate Mock info.dat file.") != std::string::npos, c.helpOnStdout);
		EXPECT_EQ(run.err.find("Generate Mock info.dat file.") != std::string::npos, c.helpOnStderr);
		if (!c.helpOnStdout && !c.helpOnStderr)
		{
			EXPECT_FALSE(run.err.empty()); // the parser's message
		}
	}
	EXPECT_FALSE(std::filesystem::exists(dir / "x")); // help writes nothing
}

TEST(Infodatgen, OutputThatCannotBeCreatedFails)
{
	TempDir dir;
	const auto run = RunProgram(Tool, { "-o", (dir / "missing" / "info.dat").string() });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_FALSE(run.err.empty());
}
