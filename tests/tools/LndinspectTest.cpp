/*
 * Runs the lndinspect program and checks both of its subcommands from outside. The write tests
 * feed it raw maps, materials and points through Inputs, then read the resulting file at fixed
 * offsets and in some cases reopen it with LNDFile. The read tests go the other way: they build or
 * write a file, patch bytes where needed and compare the printed text. The offsets in the write
 * tests depend on the file order of header, low-resolution texture, blocks, countries, materials,
 * noise map and bump map, so a change to that layout touches many of them.
 */
#include "ToolTest.h"
#include "fixtures/LNDBuilder.h"
#include "fixtures/PackBuilder.h"
#include "velmorand/lnd/LNDFile.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace velmorand::testing;

namespace
{
const std::string Tool = "lndinspect";
const std::string Help = "Inspect and extract files from Corvalis LND files.";
const std::string PointsMessage = "points must be a 3 floats separated by spaces: 1900.0 20.0 2000.0\n";
// Shared by the look-up table dump and the unaccounted bytes dump, which prints it even when there
// are no bytes to show.
const std::string Heading = "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                            "     ,------------------------------------------------\n";

RunResult Lnd(const std::vector<std::string>& args)
{
	return RunProgram(ProgramPath(Tool), args);
}

// One preview cell: two spaces on a 24-bit background colour, then a reset so that the colour does
// not run into the next cell.
std::string Cell(unsigned r, unsigned g, unsigned b)
{
	return "\33[48;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m  \33[0m";
}

// The raw inputs of a write: noise and bump maps, optionally a material.
struct Inputs
{
	// Has to stay the first member: members are initialised in the order they are declared, and
	// the paths below are built from it. The spaces in two of the names check that paths pass
	// through the option parser whole.
	TempDir dir;
	std::string noise = (dir / "noise map.r8").string();
	std::string bump = (dir / "bump.r8").string();
	std::string material = (dir / "grass.raw").string();
	std::string out = (dir / "out land.lnd").string();
	std::vector<uint8_t> materialBytes;

	Inputs()
	{
		WriteBytes(noise, std::vector<uint8_t>(65536, 0x40));
		WriteBytes(bump, std::vector<uint8_t>(65536, 0x80));
		// Texels: red and blue full, the first eight rows green instead.
		ByteWriter w;
		for (uint32_t t = 0; t < 65536; ++t)
		{
			// Two bytes a texel, five bits a channel: 0x03E0 sets bits 5 to 9 (green), 0x7C1F sets
			// bits 0 to 4 and 10 to 14 (blue and red). Eight rows are exactly one row of preview
			// cells, so the preview test sees a clean edge.
			w.U16(t < 8 * 256 ? 0x03E0 : 0x7C1F);
		}
		materialBytes = w.Take();
		WriteBytes(material, materialBytes);
	}

	// Builds a command line that is complete without extra, so a test adds just the options it is
	// about. The material file exists on disk but is not used unless extra names it.
	std::vector<std::string> Write(std::vector<std::string> extra) const
	{
		std::vector<std::string> args = { "write", "-o",         out, "--terrain-type", "7", "--noise-map",
			                              noise,   "--bump-map", bump };
		args.insert(args.end(), extra.begin(), extra.end());
		return args;
	}
};

// Offsets in a written file without materials' effect on the order: header, the
// low-resolution texture, then the blocks.
constexpr size_t BlocksStart = 1052 + 20 + 65660;

// Finds the altitude byte of a cell in a file made by the write subcommand. A block record is 2520
// bytes and begins with 17 x 17 = 289 cells of 8 bytes, the altitude at byte 4 of each; cell (x,
// z) has number x * 17 + z. It does not suit files from BuildLND without a low-resolution texture,
// whose blocks start at 1052.
uint8_t CellAltitude(const std::vector<uint8_t>& file, size_t block, size_t cell)
{
	return file[BlocksStart + block * 2520 + cell * 8 + 4];
}
} // namespace

TEST(Lndinspect, CommandLine)
{
	// A missing --output or --terrain-type is reported with both names if both are absent. The
	// type 65536 is one more than the two bytes a material keeps for it can hold, and the parser
	// itself turns it down.
	ExpectCommandLines(
	    Tool, Help,
	    {
	        { {}, 1, CommandLineCase::HelpOnStderr },
	        { { "-h", "read", "-H", "a.lnd" }, 0, CommandLineCase::HelpOnStdout },
	        UsageError({ "show" }, "Unknown subcommand \"show\": expected read or write."),
	        UsageError({ "read" },
	                   "The read subcommand needs one of --header, --low-resolution-textures, --blocks, --country, "
	                   "--material, --extra or --unaccounted."),
	        UsageError({ "write", "-o", "x.lnd" }, "The write subcommand needs --terrain-type."),
	        UsageError({ "write", "--terrain-type", "1" }, "The write subcommand needs --output."),
	        UsageError({ "write" }, "The write subcommand needs --output and --terrain-type."),
	        { { "write", "-o", "x.lnd", "--terrain-type", "65536" }, 1, CommandLineCase::ParserError },
	        { { "read", "-H" }, 1, CommandLineCase::ParserError },
	    });
	// The help names the material layout as the tool always has, and marks every
	// option write needs.
	const auto help = Lnd({ "-h" }).out;
	EXPECT_NE(help.find("Files with BGBRA1 bytes for material array"), std::string::npos);
	for (const char* needed :
	     { "Output file (required).", "Type of terrain (required).", "File with R8 bytes for noise map (required).",
	       "File with R8 bytes for bump map (required)." })
	{
		EXPECT_NE(help.find(needed), std::string::npos) << needed;
	}
}

TEST(Lndinspect, PointsPattern)
{
	Inputs in;
	struct Case
	{
		const char* points;
		bool accepted;
	};
	// A point is three numbers with single spaces between them, and points are separated by a
	// comma. Spaces are accepted before the first number but not after the last, and a number
	// needs a digit before its decimal point. In "10-1 10" the minus sign does the work of a
	// separator, giving 10, -1 and 10.
	const Case cases[] = {
		{ "1900.0 20.0 2000.0, 5.5 0.0 7.25", true }, // one value, two points
		{ "   10.0 1.0 10.0", true },                 // spaces before the first number
		{ "10.0 -1.0 10.0", true },
		{ "1900 20 2000", true }, // numbers without a point, as the help shows them
		{ "100 -100.5 50", true },
		{ "10-1 10", true }, // a minus sign ends the number before it
		{ "123", false },    // never split into 1 2 3
		{ "1900 202000", false },
		{ "1.0  2.0 3.0", false }, // two spaces
		{ "1  2 3", false },
		{ "1.0 2.0", false },
		{ "1.0 2.0 3.0 ", false },
		{ ".5 1.0 1.0", false },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.points);
		// Without this, the file of an earlier accepted case would still be there and the
		// existence check of a refused case would fail.
		std::filesystem::remove(in.out);
		const auto run = Lnd(in.Write({ "--points", c.points }));
		EXPECT_EQ(run.exitCode, c.accepted ? 0 : 1) << run.err;
		EXPECT_EQ(std::filesystem::exists(in.out), c.accepted);
		if (!c.accepted)
		{
			EXPECT_TRUE(run.err.starts_with(PointsMessage)) << run.err;
			EXPECT_NE(run.err.find(Help), std::string::npos);
		}
	}
}

// A number without a point is the same number with one.
TEST(Lndinspect, PointsWithoutADecimalPointWriteTheSameFile)
{
	Inputs in;
	ASSERT_EQ(Lnd(in.Write({ "--points", "5.0 67.0 175.0, 350.0 0.0 40.0" })).exitCode, 0);
	const auto withPoints = ReadBytes(in.out);
	// Removed so that the comparison below can only see what the second run wrote.
	std::filesystem::remove(in.out);
	const auto run = Lnd(in.Write({ "--points", "5 67 175, 350 0 40" }));
	ASSERT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(ReadBytes(in.out), withPoints);
}

TEST(Lndinspect, WriteWithoutMaterialsOrPoints)
{
	Inputs in;
	const auto run = Lnd(in.Write({}));
	ASSERT_EQ(run.exitCode, 0) << run.err;
	const auto file = ReadBytes(in.out);
	// The sum of the parts: 66732 bytes up to the blocks, one block of 2520, two countries of 3076
	// and two maps of 65536. The later reads rely on this size and are not checked themselves.
	ASSERT_EQ(file.size(), 206476u);

	EXPECT_EQ(ReadU32(file, 0), 2u); // block count: one block + 1
	for (size_t i = 0; i < 1024; ++i)
	{
		// The look-up table has one byte for each of the 32 x 32 places. With no points, all of
		// them name the white block, whose index is 1.
		ASSERT_EQ(file[4 + i], 1) << i;
	}
	// A material is 2 bytes of type and 131072 of texels; a country is a 4-byte word and 256
	// entries of 12 bytes, which gives 3076.
	const uint32_t header[] = { 0, 2, 2520, 131074, 3076, 1 }; // materials, countries, sizes, low-res textures
	for (size_t i = 0; i < 6; ++i)
	{
		EXPECT_EQ(ReadU32(file, 1028 + 4 * i), header[i]) << i;
	}
	// The low-resolution texture: 0, 0, 16, index 0, 65660 texel bytes + 4, all 0xFF.
	const uint32_t texture[] = { 0, 0, 16, 0, 65664 };
	for (size_t i = 0; i < 5; ++i)
	{
		EXPECT_EQ(ReadU32(file, 1052 + 4 * i), texture[i]) << i;
	}
	EXPECT_TRUE(std::all_of(file.begin() + 1072, file.begin() + BlocksStart, [](uint8_t b) { return b == 0xFF; }));
	// The white block: r, g, b, luminosity 255, the rest zero, index 1.
	for (size_t cell = 0; cell < 289; ++cell)
	{
		const uint8_t expected[8] = { 255, 255, 255, 255, 0, 0, 0, 0 };
		ASSERT_EQ(std::memcmp(&file[BlocksStart + cell * 8], expected, 8), 0) << cell;
	}
	// The index comes right after the cells: 289 * 8 = 2312.
	EXPECT_EQ(ReadU32(file, BlocksStart + 2312), 1u);
	const size_t countries = BlocksStart + 2520;
	EXPECT_TRUE(
	    std::all_of(file.begin() + countries, file.begin() + countries + 2 * 3076, [](uint8_t b) { return b == 0; }));
	const size_t maps = countries + 2 * 3076;
	EXPECT_TRUE(std::all_of(file.begin() + maps, file.begin() + maps + 65536, [](uint8_t b) { return b == 0x40; }));
	EXPECT_TRUE(std::all_of(file.begin() + maps + 65536, file.end(), [](uint8_t b) { return b == 0x80; }));

	// Reopening the file checks that the library's own reader accepts it, which the offsets above
	// cannot show.
	auto land = std::make_unique<velmorand::lnd::LNDFile>();
	EXPECT_EQ(land->Open(in.out), velmorand::lnd::LNDResult::Success);
}

TEST(Lndinspect, WriteWithOneMaterialAndOnePoint)
{
	Inputs in;
	// Blocks are 160 units wide and cells 10. So x = 5 falls in column 0, cell 0, and z = 175 in
	// row 1, which starts at 160, with 15 left over for cell 1.
	const auto run = Lnd(in.Write({ "--material-array", in.material, "--points", "5.0 67.0 175.0" }));
	ASSERT_EQ(run.exitCode, 0) << run.err;
	const auto file = ReadBytes(in.out);
	// Compared with the file without points or materials, this one has one more block (2520) and
	// one material (131074): 206476 + 133594 = 340070.
	ASSERT_EQ(file.size(), 340070u);
	// Two blocks plus one; the point's block and the white block are both stored.
	EXPECT_EQ(ReadU32(file, 0), 3u);
	EXPECT_EQ(file[4 + 0], 2); // the final block takes place 0
	EXPECT_EQ(file[4 + 1], 1); // the point's block: column 0, row 1
	EXPECT_EQ(file[4 + 2], 1);
	EXPECT_EQ(ReadU32(file, 1028), 1u);

	// The point's block first: index 1, mapX 0, mapZ 160, block 0 / 1, and cell
	// 0 x 17 + 1 at altitude 67 / 0.67 = 100 in single precision.
	const size_t block = BlocksStart;
	EXPECT_EQ(ReadU32(file, block + 2312), 1u);
	EXPECT_EQ(ReadU32(file, block + 2316), 0u);
	EXPECT_EQ(ReadU32(file, block + 2320), 0x43200000u); // 160.0f
	EXPECT_EQ(ReadU32(file, block + 2324), 0u);
	EXPECT_EQ(ReadU32(file, block + 2328), 1u);
	EXPECT_EQ(CellAltitude(file, 0, 1), 100);
	// The point sets a single cell, and its neighbours have to stay at zero.
	for (size_t cell = 0; cell < 289; ++cell)
	{
		if (cell != 1)
		{
			ASSERT_EQ(CellAltitude(file, 0, cell), 0) << cell;
		}
	}
	EXPECT_EQ(ReadU32(file, block + 2520 + 2312), 2u); // the white block

	// The material: terrain type 7, then the input's bytes.
	const size_t material = BlocksStart + 2 * 2520 + 2 * 3076;
	// The type is a 16-bit little-endian number, so 7 is the byte 7 and then 0.
	EXPECT_EQ(file[material], 7);
	EXPECT_EQ(file[material + 1], 0);
	EXPECT_EQ(std::memcmp(&file[material + 2], in.materialBytes.data(), in.materialBytes.size()), 0);

	auto land = std::make_unique<velmorand::lnd::LNDFile>();
	ASSERT_EQ(land->Open(in.out), velmorand::lnd::LNDResult::Success);
	EXPECT_EQ(land->GetMaterials().size(), 1u);
	EXPECT_EQ(land->GetBlocks().size(), 2u);
}

TEST(Lndinspect, PointsInOneBlockAndAltitudeWrap)
{
	Inputs in;
	// Two points in block (0, 0): the later one starts the block afresh. A point
	// at y = 200 stores 298 wrapped to 8 bits. One in block (2, 0) at cell (3, 4).
	const auto run = Lnd(in.Write({ "--points", "5.0 67.0 5.0, 15.0 200.0 25.0", "--points", "350.0 0.67 40.0" }));
	ASSERT_EQ(run.exitCode, 0) << run.err;
	const auto file = ReadBytes(in.out);
	// This cell would hold 100 from the first point if the block had been kept and not started
	// afresh.
	EXPECT_EQ(CellAltitude(file, 0, 0), 0);
	EXPECT_EQ(CellAltitude(file, 0, 1 * 17 + 2), 42);
	EXPECT_EQ(ReadU32(file, BlocksStart + 2520 + 2324), 2u);
	EXPECT_EQ(CellAltitude(file, 1, 3 * 17 + 4), 1);
	EXPECT_EQ(ReadU32(file, BlocksStart + 2520 + 2312), 2u);
	// Places are numbered column * 32 + row, so block (2, 0) is place 64, and the value there is
	// the index stored in its record.
	EXPECT_EQ(file[4 + 2 * 32], 2);
	EXPECT_EQ(file[4 + 0], 3); // the white block overwrites block (0, 0)'s place
}

TEST(Lndinspect, WriteRefusesBadInputsAndWritesNothing)
{
	Inputs in;
	// Both files are one byte short of the exact size, the closest a wrong size can come.
	WriteBytes(in.dir / "short.raw", std::vector<uint8_t>(131071, 0));
	WriteBytes(in.dir / "short.r8", std::vector<uint8_t>(65535, 0));
	const auto shortMaterial = (in.dir / "short.raw").string();
	const auto shortMap = (in.dir / "short.r8").string();
	// The quotation mark in the name checks that messages show a path as it is, with nothing
	// escaped.
	const auto missing = (in.dir / "mis\"sing.r8").string();
	struct Case
	{
		std::vector<std::string> args;
		std::string err; // standard error, exactly (empty: any message)
	};
	const Case cases[] = {
		// Materials are checked first: the missing noise map is never looked at.
		{ { "write", "-o", in.out, "--terrain-type", "1", "--noise-map", missing, "--material-array", shortMaterial },
		  shortMaterial + ": not the right size to be a 256x256 BGR5A1 texture: size should be 131072, not 131071\n" },
		{ { "write", "-o", in.out, "--terrain-type", "1", "--noise-map", shortMap, "--bump-map", in.bump },
		  shortMap + ": not the right size to be a 256x256 R8 texture: size should be 65536, not 65535\n" },
		{ { "write", "-o", in.out, "--terrain-type", "1", "--noise-map", in.noise, "--bump-map", missing },
		  missing + ": Could not open file. (No such file or directory)\n" },
		// Both maps are required in effect.
		{ { "write", "-o", in.out, "--terrain-type", "1", "--noise-map", in.noise },
		  "The write subcommand needs --bump-map.\n" },
		{ { "write", "-o", in.out, "--terrain-type", "1" }, "The write subcommand needs --noise-map.\n" },
		// Points must lie on the 32 x 32 grid of blocks.
		{ in.Write({ "--points", "5120.0 1.0 5.0" }), "" },
		{ in.Write({ "--points", "5.0 1.0 -0.5" }), "" },
		{ in.Write({ "--points", "1" + std::string(40, '0') + ".0 1.0 1.0" }), "" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.args.back());
		const auto run = Lnd(c.args);
		EXPECT_EQ(run.exitCode, 1);
		if (c.err.empty())
		{
			EXPECT_FALSE(run.err.empty());
		}
		else
		{
			EXPECT_EQ(run.err, c.err);
		}
		EXPECT_FALSE(std::filesystem::exists(in.out));
	}
	// The folder does not exist, so the inputs pass and the failure comes from writing. The
	// message differs from the one for an input that cannot be opened.
	const auto nowhere = (in.dir / "no" / "x.lnd").string();
	const auto run =
	    Lnd({ "write", "-o", nowhere, "--terrain-type", "1", "--noise-map", in.noise, "--bump-map", in.bump });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, nowhere + ": could not be written: No such file or directory\n");
}

TEST(Lndinspect, HeaderAndUnaccountedViews)
{
	TempDir dir;
	const auto a = (dir / "a.lnd").string();
	const auto b = (dir / "b.lnd").string();
	WriteBytes(a, BuildLND({ .blockRecords = 1, .countries = 1 }));
	WriteBytes(b, BuildLND({ .materials = 1, .trailingBytes = 3 }));
	// -H wins over -b whatever the order.
	auto run = Lnd({ "read", "-b", a, "-H", b });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	std::string lookUp = Heading;
	for (int row = 0; row < 64; ++row)
	{
		char offset[16];
		// Sixteen table bytes to a row make 64 rows, the last labelled 03F0. The file has no block
		// records, so every entry is 00 and the block count is 1.
		std::snprintf(offset, sizeof(offset), "%04X |", row * 16);
		lookUp += offset;
		for (int i = 0; i < 16; ++i)
		{
			lookUp += " 00";
		}
		lookUp += "\n";
	}
	EXPECT_EQ(run.out, "file: " + b +
	                       "\n"
	                       "block count: 1\n"
	                       "block index look-up table:\n" +
	                       lookUp +
	                       "material count: 1\n"
	                       "country count: 0\n"
	                       "block size: 2520\n"
	                       "material size: 131074\n"
	                       "country size: 3076\n"
	                       "low resolution texture count: 0\n"
	                       "unaccounted bytes: 3\n"
	                       "\n");

	// Written into a pipe, the hex dumps hold the bytes alone: no escapes.
	EXPECT_EQ(run.out.find('\33'), std::string::npos);

	// One option value may name two files separated by a comma. The first has no leftover bytes
	// and shows the heading alone; the second shows its three trailing bytes.
	run = Lnd({ "read", "-u", a + "," + b });
	EXPECT_EQ(run.out, "file: " + a + "\n" + Heading + "\n" + "file: " + b + "\n" + Heading + "0000 | A0 A1 A2\n\n");
}

TEST(Lndinspect, FirstFailedFileEndsTheRead)
{
	TempDir dir;
	const auto a = (dir / "a.lnd").string();
	const auto c = (dir / "c.lnd").string();
	WriteBytes(a, BuildLND({ .countries = 1 }));
	WriteBytes(c, BuildLND({ .countries = 1 }));
	const auto missing = (dir / "missing.lnd").string();
	// The middle file is the missing one, so the test can tell that the first was printed in full,
	// down to entry 255, and that the third was not reached.
	auto run = Lnd({ "read", "-c", a, "-c", missing, "-c", c });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, missing + ": Could not open file. (No such file or directory)\n");
	EXPECT_EQ(run.out.find("file: " + c), std::string::npos);
	// Country k has entry e = {e, e + 1, k}; its first word is not printed.
	EXPECT_TRUE(run.out.starts_with("file: " + a +
	                                "\ncountry #0:\nmaterials:\n"
	                                "      0: indices   0   1 coefficient 0x00\n"
	                                "      1: indices   1   2 coefficient 0x00\n"));
	EXPECT_TRUE(run.out.ends_with("    255: indices 255 256 coefficient 0x00\n\n"));

	const auto bad = (dir / "bad.lnd").string();
	// A block size other than 2520 is refused even for the header view, which prints no blocks.
	WriteBytes(bad, BuildLND({ .blockSize = 2500 }));
	run = Lnd({ "read", "-H", bad });
	EXPECT_EQ(run.err, bad + ": File has non standard block size.\n");
	EXPECT_EQ(run.exitCode, 1);
}

TEST(Lndinspect, BlockView)
{
	TempDir dir;
	auto bytes = BuildLND({ .blockRecords = 1 });
	// The low four bits of byte 6 are the country and the high four the properties. 0xF3 is
	// country 3 with all four properties; 0x05 is country 5 with none, which leaves two spaces in
	// the output; 0x92 is country 2 with the first and last, since 9 is binary 1001. Byte 7 holds
	// the flags, printed in hexadecimal.
	bytes[1052 + 0 * 8 + 6] = 0xF3;
	bytes[1052 + 1 * 8 + 6] = 0x05;
	bytes[1052 + 2 * 8 + 6] = 0x92;
	bytes[1052 + 2 * 8 + 7] = 0xAB;
	PatchU32(bytes, 1052 + 2332, 0xC1); // clipped
	velmorand::testing::ByteWriter uv;  // transformUVBefore rows
	for (int i = 0; i < 12; ++i)
	{
		// Quarters are exact in a float, so the three printed decimals cannot depend on rounding.
		// Twelve of them fill the 48 bytes of a matrix of four rows by three.
		uv.F32(static_cast<float>(i) / 4);
	}
	std::memcpy(&bytes[1052 + 2392], uv.Data().data(), 48);
	const auto path = (dir / "b.lnd").string();
	WriteBytes(path, bytes);

	const auto run = Lnd({ "read", "-b", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	const std::string cells =
	    "file: " + path +
	    "\nblock #0:\ncells:\n"
	    "    0: r 10, g 20, b 30, luminosity 40, altitude 0, saveColor 0, country 3 properties "
	    "hasWater|coastLine|fullWater|split flags 0x00\n"
	    "    1: r 10, g 20, b 30, luminosity 40, altitude 1, saveColor 0, country 5 properties  flags 0x00\n"
	    "    2: r 10, g 20, b 30, luminosity 40, altitude 2, saveColor 0, country 2 properties hasWater|split flags "
	    "0xAB\n";
	// The start and the end of the output are compared apart, as the cells between differ from
	// these only in number and altitude. The messages are cut short to keep a failure readable.
	EXPECT_TRUE(run.out.starts_with(cells)) << run.out.substr(0, 600);
	// The altitude of a built cell is its number kept to 8 bits, so cell 288 shows 288 - 256 = 32.
	// The text that follows lists the fields after the cells, the patched ones included.
	const std::string fields =
	    "    288: r 10, g 20, b 30, luminosity 40, altitude 32, saveColor 0, country 0 properties  "
	    "flags 0x00\n"
	    "index: 1\n"
	    "mapX: 0.000000\n"
	    "mapZ: 160.000000\n"
	    "block: 0\n"
	    "block: 1\n"
	    "clipped: 0xC1\n"
	    "frame visibility: 0x0\n"
	    "highest altitude: 0\n"
	    "use small bump: 0x0\n"
	    "force low resolution texture: 0x0\n"
	    "mesh level of detail: 0\n"
	    "mesh blending: 0x0\n"
	    "texture blending: 0x0\n"
	    "mesh level of detail type: 0\n"
	    "fog: 0x0\n"
	    "texPointer: 0x0\n"
	    "matPointer: 0x0\n"
	    "draw something: 0x0\n"
	    "specMatBeforePtr: 0x0\n"
	    "specMatAfterPtr: 0x0\n"
	    "transformUVBefore:\n"
	    "     [ 0.000  0.250  0.500]\n"
	    "     [ 0.750  1.000  1.250]\n"
	    "     [ 1.500  1.750  2.000]\n"
	    "     [ 2.250  2.500  2.750]\n"
	    "transformUVAfter:\n"
	    "     [ 0.000  0.000  0.000]\n"
	    "     [ 0.000  0.000  0.000]\n"
	    "     [ 0.000  0.000  0.000]\n"
	    "     [ 0.000  0.000  0.000]\n"
	    "nextSortingPtr: 0x0\n"
	    "valueSorting: 0.000000\n"
	    "lowResTexture: 0\n"
	    "fuLrs: 0.000000\n"
	    "fvLrs: 0.000000\n"
	    "iuLrs: 0.000000\n"
	    "ivLrs: 0.000000\n"
	    "smallTextUpdated: 0x0\n"
	    "\n";
	EXPECT_TRUE(run.out.ends_with(fields)) << run.out.substr(run.out.size() - 1500);
}

TEST(Lndinspect, PreviewsOfMaterialsAndMaps)
{
	Inputs in;
	ASSERT_EQ(Lnd(in.Write({ "--material-array", in.material })).exitCode, 0);
	auto run = Lnd({ "read", "-m", in.out });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	std::string expected = "file: " + in.out + "\nmaterial #0:\ntype: #7:\ndata:\n";
	for (int row = 0; row < 32; ++row)
	{
		for (int column = 0; column < 32; ++column)
		{
			// Each preview cell stands for 8 x 8 texels. A full five-bit channel is 31, shown as
			// 31 * 8 = 248 and not as 255. The colour escapes are there although the output goes
			// into a pipe, unlike in the hex dumps.
			expected += row == 0 ? Cell(0, 248, 0) : Cell(248, 0, 248);
		}
		expected += "\n";
	}
	EXPECT_EQ(run.out, expected + "\n");

	// Noise byte i of the built file is i mod 256 and bump byte 255 - i mod 256, so
	// column c of the previews has the means 8c + 3 and 251 - 8c.
	const auto path = (in.dir / "maps.lnd").string();
	WriteBytes(path, BuildLND({}));
	run = Lnd({ "read", "-x", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	std::string noise, bump;
	for (int row = 0; row < 32; ++row)
	{
		for (unsigned column = 0; column < 32; ++column)
		{
			// The eight bytes of a noise column average 8c + 3.5 and those of a bump column 251.5
			// - 8c; both are cut to whole numbers. Column 1 therefore gives 11 and 243.
			noise += Cell(8 * column + 3, 8 * column + 3, 8 * column + 3);
			bump += Cell(251 - 8 * column, 251 - 8 * column, 251 - 8 * column);
		}
		noise += "\n";
		bump += "\n";
	}
	EXPECT_EQ(run.out, "file: " + path + "\nnoise:\n" + noise + "bump:\n" + bump + "\n");
}

TEST(Lndinspect, LowResolutionTextureView)
{
	TempDir dir;
	const auto path = (dir / "t.lnd").string();
	// The two textures have 4 and 0 texel bytes and are printed as 8 and 4, because the stored
	// size counts four bytes more than the texels. The second shows that a texture without texels
	// is still listed.
	WriteBytes(path, BuildLND({ .lowResolutionTexelBytes = { 4, 0 } }));
	const auto run = Lnd({ "read", "-l", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, "file: " + path +
	                       "\n"
	                       "texture #0:\nfull resolution texture texture: 0\nmaterial: 7\nunknown member: 0\nindex: 0\n"
	                       "texel data size: 8\n"
	                       "texture #1:\nfull resolution texture texture: 0\nmaterial: 8\nunknown member: 0\nindex: 1\n"
	                       "texel data size: 4\n"
	                       "\n");
}
