/*
 * Runs the y3dinspect program on small Y3D files built in temporary directories and compares its
 * standard output, error text and exit code with what is expected. The file-reading tests edit a
 * spec and have BuildY3D turn it into bytes, either through Fixture::Put or by hand when the
 * builder's layout offsets are needed for the expected text. Y3d then runs the tool and hands back
 * a RunResult. Many comparisons cover the whole output, so one changed space or newline in the
 * tool breaks them.
 */
#include "ToolTest.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <cstdarg>
#include <gtest/gtest.h>

using namespace velmorand::testing;

namespace
{
const std::string Tool = "y3dinspect";
const std::string Help = "Inspect and extract files from Corvalis Y3D files.";
// Lines up with the dump rows: "0000 |" takes six characters and each Byte adds a space and two
// digits, so the first digits fall in column 7, under the "00" here.
const std::string Heading = "       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                            "     ,------------------------------------------------\n";

RunResult Y3d(const std::vector<std::string>& args)
{
	return RunProgram(ProgramPath(Tool), args);
}

// The buffer holds 511 characters and a terminator; vsnprintf cuts anything longer without an
// error, so a long expectation has to be joined from several calls. The return converts the local
// array to a string of its own.
std::string Format(const char* format, ...)
{
	char text[512];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	return text;
}

// Two spaces on a 24-bit background colour, then a reset. One cell stands for one coloured block
// of a skin or one footprint pixel.
std::string Cell(unsigned r, unsigned g, unsigned b)
{
	return Format("\33[48;2;%u;%u;%um  \33[0m", r, g, b);
}

// A hex dump cell as a pipe receives it: no attributes.
std::string Byte(uint8_t b)
{
	return Format(" %02X", b);
}

struct Fixture
{
	TempDir dir;

	// Drops the builder's layout, so a test that expects offsets calls BuildY3D itself.
	// MeshFlagNames puts the same name several times and needs the newer bytes to replace the
	// older ones.
	std::string Put(const std::string& name, const Y3DSpec& spec)
	{
		const auto path = (dir / name).string();
		WriteBytes(path, BuildY3D(spec).bytes);
		return path;
	}
};

// The flags belong to the single submesh, not to the mesh header, whose own flags line stays empty
// unless a test sets extraFlags.
Y3DSpec OneTriangle(uint32_t flags = 0)
{
	Y3DSpec spec;
	Y3DSubmeshSpec submesh;
	submesh.flags = flags;
	Y3DPrimitiveSpec p;
	// Each vertex is position, texture coordinate, normal, in the order of the columns that read
	// -V prints.
	p.vertices = { { { 0, 0, 0 }, { 0, 0 }, { 0, 0, 1 } },
		           { { 1, 0, 0 }, { 1, 0 }, { 0, 0, 1 } },
		           { { 0, 1, 0 }, { 0, 1 }, { 0, 0, 1 } } };
	p.indices = { 0, 1, 2 };
	submesh.primitives = { p };
	spec.submeshes = { submesh };
	return spec;
}
} // namespace

TEST(Y3dinspect, CommandLine)
{
	TempDir dir;
	const auto out = (dir / "out").string();
	// Each row gives the arguments, the exit code and where the text must appear. Help wins over
	// an otherwise complete read command and exits with 0 although a.y3d does not exist, while an
	// empty command line prints the same help on stderr and exits with 1.
	ExpectCommandLines(
	    Tool, Help,
	    {
	        { {}, 1, CommandLineCase::HelpOnStderr },
	        { { "read", "-H", "a.y3d", "--help" }, 0, CommandLineCase::HelpOnStdout },
	        UsageError({ "convert" }, "Unknown subcommand \"convert\": expected read, write or extract."),
	        UsageError({ "read" },
	                   "The read subcommand needs one of --header, --mesh-header, --skins, --extra-points, "
	                   "--primitive-header, --bones, --vertices, --indices, --look-up-tables, "
	                   "--vertex-blend-values, --footprint-data, --uv2-data, --name-data or --extra-metrics."),
	        UsageError({ "write", "-i", "a.gltf" }, "The write subcommand needs --output."),
	        UsageError({ "extract", "-i", "a.y3d" }, "The extract subcommand needs --output."),
	        { { "extract", "-o", out }, 1, CommandLineCase::ParserError },
	        UsageError({ "write", "-o", out }, "The write subcommand needs --input-mesh."),
	        { { "read", "-Q", "a.y3d" }, 1, CommandLineCase::ParserError },
	        { { "read", "--extra-metrics" }, 1, CommandLineCase::ParserError },
	    });
	// The rejected write and extract commands were given this path; none of them may have created
	// it before noticing what was missing.
	EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Y3dinspect, HeaderWinsAndListsAreReadInOrderUntilAFailure)
{
	Fixture f;
	auto spec = SampleY3DSpec();
	// Names for unnamed bits count from one, so bit 30 prints as Unknown31 and bit 31 as
	// Unknown32. HasBones in the expected text comes from the sample mesh, not from this value.
	spec.extraFlags = 0xC0000000; // bits 30 and 31
	const auto built = BuildY3D(spec);
	const auto a = (f.dir / "a.y3d").string();
	WriteBytes(a, built.bytes);
	const auto b = f.Put("b.y3d", OneTriangle());
	const auto& l = built.layout;
	// The header dump prints 0xFFFFFFFF offsets as plain numbers, unlike the bone dump, which
	// turns the same value into "None". The offsets that depend on the file's contents come from
	// the layout, so a change to the sample spec does not shift them out of step.
	const std::string header = "magic: Y3D0\n"
	                           "flags: HasBones|Unknown31|Unknown32\n"
	                           "size: 0\n"
	                           "submesh count: 2\n" +
	                           Format("submesh start offset: 0x%08X\n", static_cast<unsigned>(l.submeshTable)) +
	                           "bounding box:\n"
	                           "\tunknown 32 bits: 0x00000000\n"
	                           "\tcentre: {1.000000, 2.000000, 3.000000}\n"
	                           "\tsize: {4.000000, 5.000000, 6.000000}\n"
	                           "\tdiagonal length: 7.000000\n"
	                           "unknown offset: 0xFFFFFFFF\n"
	                           "skin count: 1\n" +
	                           Format("skin start offset: 0x%08X\n", static_cast<unsigned>(l.skinTable)) +
	                           "extra data count: 2\n" +
	                           Format("extra data offset: 0x%08X\n", static_cast<unsigned>(l.extraPoints)) +
	                           "footprint data offset: 0xFFFFFFFF\n"
	                           "\n";
	// -H wins over -m whatever the order; a comma list and a repeated option alike.
	for (const auto& args : { std::vector<std::string> { "read", "-m", b, "-H", a + "," + b },
	                          std::vector<std::string> { "read", "-H", a, "-m", a, "-H", b } })
	{
		// Both argument lists must come down to the headers of a and then b: the first drops -m b
		// altogether, the second gathers the two -H options into one list.
		const auto run = Y3d(args);
		EXPECT_EQ(run.exitCode, 0) << run.err;
		// Only the start of b's header is compared, enough to show that the second file was
		// reached and that a mesh without flags leaves the line empty.
		ASSERT_TRUE(run.out.starts_with("file: " + a + "\n" + header + "file: " + b + "\nmagic: Y3D0\nflags: \n"))
		    << run.out;
	}

	// The second path is missing: the third is not read.
	const auto missing = (f.dir / "missing.y3d").string();
	// A file that cannot be opened ends the run, in contrast to a mesh that merely lacks the
	// requested section, where the loop carries on (see FootprintAndExtraMetrics).
	const auto run = Y3d({ "read", "-V", b + "," + missing + "," + a });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, missing + ": Could not open file. (No such file or directory)\n");
	EXPECT_EQ(run.out.find("file: " + a), std::string::npos);

	const auto small = (f.dir / "short.y3d").string();
	// Twenty zero bytes have a wrong magic as well, so the message shows that the size is checked
	// first.
	WriteBytes(small, std::vector<uint8_t>(20, 0));
	EXPECT_EQ(Y3d({ "read", "-H", small }).err, small + ": File too small to be a valid Y3D file.\n");
	auto bad = BuildY3D(OneTriangle()).bytes;
	// Spoils only the last character of the magic "Y3D0". The rest of the file is whole, which
	// gets it past the size check and on to the magic check.
	bad[3] = 'X';
	const auto badPath = (f.dir / "bad.y3d").string();
	WriteBytes(badPath, bad);
	EXPECT_EQ(Y3d({ "read", "-H", badPath }).err, badPath + ": Unrecognized Y3D header.\n");
}

TEST(Y3dinspect, MeshFlagNames)
{
	Fixture f;
	struct Case
	{
		uint32_t flags;
		const char* text;
	};
	// 0x00003801 is bits 0, 11, 12 and 13, hence four names; 0x00E00000 is bits 21 to 23, hence
	// three.
	const Case cases[] = {
		{ 0x80000000, "Unknown32" },
		{ 0x00003801, "Unknown1|HasDoorPosition|Packed|NoDraw" },
		{ 0x00E00000, "ContainsEBone|ContainsTnLData|ContainsNewEP" },
	};
	for (const auto& c : cases)
	{
		auto spec = OneTriangle();
		spec.extraFlags = c.flags;
		const auto path = f.Put("m.y3d", spec);
		const auto run = Y3d({ "read", "-H", path });
		// The newlines on both sides pin the complete list, so an extra name before or after the
		// expected ones fails too.
		EXPECT_NE(run.out.find(std::string("\nflags: ") + c.text + "\n"), std::string::npos) << run.out;
	}
}

TEST(Y3dinspect, MeshAndPrimitiveHeaders)
{
	Fixture f;
	auto spec = SampleY3DSpec();
	spec.submeshes[1].flags = 0; // the first is 0x1 | status 5 | lodMask 1
	spec.submeshes[1].primitives[0].materialType = 17;
	spec.submeshes[1].primitives[0].alphaCutoutThreshold = 0x80;
	spec.submeshes[1].primitives[0].cullMode = 2;
	// A copy, so changing its type leaves the first submesh alone. Appended to the second submesh
	// it becomes primitive #4, because the tool numbers primitives across the whole mesh and does
	// not restart at each submesh.
	auto third = spec.submeshes[0].primitives[0];
	third.materialType = 19;
	spec.submeshes[1].primitives.push_back(third);
	const auto built = BuildY3D(spec);
	const auto path = (f.dir / "s.y3d").string();
	WriteBytes(path, built.bytes);
	const auto& l = built.layout;

	auto run = Y3d({ "read", "-m", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// With zero flags the hasBones name disappears but its separator stays, giving
	// "|lodMask=0|status=0". The bone count is printed all the same.
	EXPECT_EQ(run.out, "file: " + path + "\n" + "mesh #1\nflags: hasBones|lodMask=1|status=5\nprimitive count: 2\n" +
	                       Format("primitives start offset: 0x%08X\n", unsigned(l.primitiveTables[0])) +
	                       "bone count: 2\n" + Format("bones start offset: 0x%08X\n", unsigned(l.bones[0])) + "\n" +
	                       "mesh #2\nflags: |lodMask=0|status=0\nprimitive count: 2\n" +
	                       Format("primitives start offset: 0x%08X\n", unsigned(l.primitiveTables[1])) +
	                       "bone count: 1\n" + Format("bones start offset: 0x%08X\n", unsigned(l.bones[1])) + "\n");

	run = Y3d({ "read", "-P", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	const auto& p0 = spec.submeshes[0].primitives[0];
	std::string primitive1 = "primitive #1\n"
	                         "material's type: Textured (0x00000002)\n"
	                         "material's alpha cut out threshold: 0x00 (0.000000)\n"
	                         "material's cull mode: 0x00\n"
	                         "material's skinID: 0x00000011\n"
	                         "material's color: 0x00000000 (0.000000, 0.000000, 0.000000, 0.000000)\n"
	                         "vertex count: 3\n";
	// Guards the literal "vertex count: 3" above: if the sample primitive changes, this fails
	// first and points at the cause.
	EXPECT_EQ(p0.vertices.size(), 3u);
	EXPECT_TRUE(run.out.starts_with("file: " + path + "\n" + primitive1)) << run.out;
	// Colour bytes in memory order; 17 is one of the two unnamed types; 19 is past the table.
	EXPECT_NE(run.out.find("material's color: 0x80402010 (0.062745, 0.125490, 0.250980, 0.501961)\n"),
	          std::string::npos);
	// The threshold is shown as a byte and as a fraction of 255: 0x80 is 128, and 128 / 255 =
	// 0.501961. Type 17 appears as 0x00000011.
	EXPECT_NE(run.out.find("primitive #3\nmaterial's type: Unknown (0x00000011)\n"
	                       "material's alpha cut out threshold: 0x80 (0.501961)\nmaterial's cull mode: 0x02\n"),
	          std::string::npos);
	EXPECT_NE(run.out.find("primitive #4\nmaterial's type: Unknown (0x00000013)\n"), std::string::npos);
	EXPECT_NE(run.out.find("primitive #2\nmaterial's type: Smooth (0x00000000)\n"), std::string::npos);
	// The last primitive's counts and offsets as laid out by the builder.
	const auto& bytes = built.bytes;
	// The four offsets are read back from the last primitive's header in the built file, at 20,
	// 28, 36 and 44 bytes from its start, so the expectation follows the builder's layout.
	const size_t last = l.primitiveHeaders.back();
	// Matching the end of the output also shows that nothing is printed after the last primitive.
	EXPECT_TRUE(run.out.ends_with(Format(
	    "vertex count: 3\nvertex start offset: 0x%08X\ntriangle count: 1\ntriangle start offset: 0x%08X\n"
	    "vertex group count: 1\nvertex group start offset: 0x%08X\nvertex blend count: 1\n"
	    "vertex blend start offset: 0x%08X\n\n",
	    ReadU32(bytes, last + 20), ReadU32(bytes, last + 28), ReadU32(bytes, last + 36), ReadU32(bytes, last + 44))))
	    << run.out.substr(run.out.size() - 400);
}

TEST(Y3dinspect, BonesVerticesAndIndices)
{
	Fixture f;
	auto spec = OneTriangle(0xB);
	// Each bone is parent, first child, right sibling, rotation by rows, position. 0xFFFFFFFF
	// prints as "None"; other links print in hex without a prefix, which 0x1A makes visible. There
	// is no bone 0x1A here, so the link has to be printed as stored. The 1.25 comes out as "1.2"
	// because it lies exactly halfway and rounds to the even digit.
	spec.submeshes[0].bones = { { 0xFFFFFFFF, 1, 0xFFFFFFFF, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { 1.25f, -2, 300 } },
		                        { 0, 0xFFFFFFFF, 0x1A, { 0, -1, 0, 1, 0, 0, 0, 0, 1 }, { 0, 0, 0 } } };
	// Without this the triangle's own three indices would stay in front and the count would be 30.
	spec.submeshes[0].primitives[0].indices.clear();
	for (uint16_t i = 0; i < 27; ++i) // a partial last line
	{
		// The remainder keeps every index within the three vertices. Twelve go on a line, so 27
		// give two full lines and one of three.
		spec.submeshes[0].primitives[0].indices.push_back(i % 3);
	}
	const auto path = f.Put("b.y3d", spec);

	auto run = Y3d({ "read", "-b", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, "file: " + path +
	                       "\n"
	                       "bone #0\nparent: None\nfirst child: 1\nright sibling: None\nrotation:\n"
	                       "     [ 1.000  0.000  0.000]\n     [ 0.000  1.000  0.000]\n     [ 0.000  0.000  1.000]\n"
	                       "position: (  1.2  -2.0 300.0)\n\n"
	                       "bone #1\nparent: 0\nfirst child: None\nright sibling: 1A\nrotation:\n"
	                       "     [ 0.000 -1.000  0.000]\n     [ 1.000  0.000  0.000]\n     [ 0.000  0.000  1.000]\n"
	                       "position: (  0.0   0.0   0.0)\n\n");

	run = Y3d({ "read", "-V", path });
	EXPECT_EQ(run.out, "file: " + path +
	                       "\n"
	                       "|     position     |   uv coord   |        normal        |\n"
	                       "|------------------|--------------|----------------------|\n"
	                       "|  0.0   0.0   0.0 | 0.000  0.000 |  0.000  0.000  1.000 |\n"
	                       "|  1.0   0.0   0.0 | 1.000  0.000 |  0.000  0.000  1.000 |\n"
	                       "|  0.0   1.0   0.0 | 0.000  1.000 |  0.000  0.000  1.000 |\n");

	run = Y3d({ "read", "-I", path });
	const std::string line = "   0    1    2    0    1    2    0    1    2    0    1    2\n";
	EXPECT_EQ(run.out, "file: " + path + "\n" + line + line + "   0    1    2\n");
}

TEST(Y3dinspect, RawSectionsAndSkins)
{
	Fixture f;
	auto spec = SampleY3DSpec();
	// Three bytes fill neither a row nor a four-byte group, so the -u dump must follow the exact
	// length of the section and not pad it.
	spec.uv2 = std::vector<uint8_t> { 0, 1, 2 };
	spec.skins = { { 0x11, 0x0F0F }, { 0x2A, 0x0FFF } };
	const auto path = f.Put("r.y3d", spec);

	auto run = Y3d({ "read", "-L", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// Look-up entries {3, 0}, {2, 0}, {2, 1}: 16-bit vertex count, 16-bit bone.
	EXPECT_EQ(run.out, "file: " + path + "\n" + Heading + "0000 |" + Byte(3) + Byte(0) + Byte(0) + Byte(0) + Byte(2) +
	                       Byte(0) + Byte(0) + Byte(0) + Byte(2) + Byte(0) + Byte(1) + Byte(0) + "\n");
	run = Y3d({ "read", "-B", path });
	EXPECT_EQ(run.out, "file: " + path + "\n" + Heading + "0000 |" + Byte(1) + Byte(2) + Byte(3) + Byte(4) + Byte(5) +
	                       Byte(6) + Byte(7) + Byte(8) + "\n");
	run = Y3d({ "read", "-u", path });
	EXPECT_EQ(run.out, "file: " + path + "\n" + Heading + "0000 |" + Byte(0) + Byte(1) + Byte(2) + "\n");
	auto named = OneTriangle();
	// The explicit length keeps the two zero bytes, which a plain literal conversion would drop.
	// The printed name must stop at the first of them.
	named.name = std::string("abc\0\0", 5);
	const auto namePath = f.Put("n.y3d", named);
	run = Y3d({ "read", "-n", namePath });
	EXPECT_EQ(run.out, "file: " + namePath + "\nname data: abc\n");
	run = Y3d({ "read", "-p", path });
	EXPECT_EQ(run.out, "file: " + path + "\n(1.500, 2.500, 3.500)\n(-1.000, -2.000, -3.000)\n");

	// Skins: each 8 x 8 block's mean of the fields at bits 8-11, 4-7 and 0-3,
	// scaled to 0..240 (64 x 15 / 4 = 240).
	run = Y3d({ "read", "-s", path });
	std::string expected = "file: " + path + "\n";
	for (const auto& [id, texel] : spec.skins)
	{
		expected += Format("skin id: 0x%X\ndata:\n", id);
		// Every texel of a skin has the same value, so each block's mean is that value: 0x0F0F
		// gives red 15 * 64 / 4 = 240, green 0, blue 240, and 0x0FFF gives 240 for all three.
		const unsigned r = ((texel >> 8) & 15) * 64 / 4, g = ((texel >> 4) & 15) * 64 / 4, b = (texel & 15) * 64 / 4;
		// 32 x 32 cells of 8 x 8 texels cover a 256 x 256 skin.
		for (int row = 0; row < 32; ++row)
		{
			for (int column = 0; column < 32; ++column)
			{
				expected += Cell(r, g, b);
			}
			expected += "\n";
		}
	}
	EXPECT_EQ(run.out, expected);
}

TEST(Y3dinspect, FootprintAndExtraMetrics)
{
	Fixture f;
	auto spec = OneTriangle();
	Y3DFootprintSpec footprint;
	footprint.width = 2;
	footprint.height = 1;
	footprint.unknown = 0xBEEF;
	footprint.footer1 = 7;
	footprint.footer2 = 1.5f;
	footprint.footer3 = 9;
	Y3DFootprintEntrySpec entry;
	entry.unknown1 = 1;
	entry.unknown2 = 2;
	// Three positions come first and then three texture coordinates, so the table's second row
	// pairs the second of each: (1, 0) with (1, 0.5).
	entry.triangles = { { 0, 0, 1, 0, 0, 1, 0.5f, 0.5f, 1, 0.5f, 0.5f, 1 } };
	// One value per pixel of the 2 x 1 footprint. 0x0123 has low nibble 3, then 2, then 1, giving
	// red 51, green 34, blue 17. Skins hold red in bits 8-11 instead, so the two decoders cannot
	// be swapped.
	entry.pixels = { 0x0123, 0x0F00 };
	entry.unknown3 = 3;
	entry.unknown4 = 4;
	entry.unknown5 = 5;
	footprint.entries = { entry };
	spec.footprint = footprint;
	const auto path = f.Put("fp.y3d", spec);
	// The extra metrics follow the footprint's declared size, inside its block: a
	// file of their own.
	auto measured = OneTriangle();
	// Twelve floats make one entry, printed as four rows of three.
	measured.extraMetrics = std::vector<std::array<float, 12>> { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } };
	const auto metrics = f.Put("em.y3d", measured);
	const auto plain = f.Put("plain.y3d", OneTriangle());

	// Low nibble red, then green, then blue, each x 17.
	const std::string entryText = "[0]\nentry.unknown1: 0x00000001entry.unknown2: 0x00000002"
	                              "entry.triangleCount: 0x00000001"
	                              "|   position   |   uv coord   |\n"
	                              "|--------------|--------------|\n"
	                              "| 0.000  0.000 | 0.500  0.500 |\n"
	                              "| 1.000  0.000 | 1.000  0.500 |\n"
	                              "| 0.000  1.000 | 0.500  1.000 |\n" +
	                              Cell(3 * 17, 2 * 17, 1 * 17) + Cell(0, 0, 255) +
	                              "entry.unknown3: 0x00000003entry.unknown4: 0x00000004entry.unknown5: 0x00000005";
	// The mesh without a footprint goes first; only then does the second file's output prove that
	// the loop went on.
	auto run = Y3d({ "read", "-f", plain + "," + path });
	// The mesh without a footprint: "No data", exit 1, and the loop goes on.
	EXPECT_EQ(run.exitCode, 1);
	// "No data" ends without a newline, so the next "file:" follows directly. The entry and footer
	// fields run together in the same way, and the expected text keeps this exactly.
	EXPECT_EQ(run.out, "file: " + plain + "\nNo data" + "file: " + path +
	                       "\nheader.count: 1\nheader.offset: 0\nheader.size: 92\nheader.width: 2\nheader.height: 1\n"
	                       "header.unknown: 0x0000beef\nentries:" +
	                       entryText +
	                       "footer.unknown1: 0x00000007footer.unknown2: 1.500000footer.unknown3: 0x00000009");

	// Height 0: no pixel cells.
	spec.footprint->height = 0;
	// A 2 x 0 footprint has no pixels, so the list is emptied to agree with the declared size.
	spec.footprint->entries[0].pixels.clear();
	const auto flat = f.Put("flat.y3d", spec);
	run = Y3d({ "read", "-f", flat });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// This is the beginning of the sequence that Cell produces, so a cell of whatever colour would
	// be found.
	EXPECT_EQ(run.out.find("\33[48;2"), std::string::npos);

	// Here the mesh with data comes first, and the exit code is still 1: a single file without the
	// section is enough, whatever its place in the list.
	run = Y3d({ "read", "--extra-metrics", metrics + "," + plain });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.out, "file: " + metrics +
	                       "\n[0]:\n"
	                       "  [    1.000    2.000    3.000 ]\n  [    4.000    5.000    6.000 ]\n"
	                       "  [    7.000    8.000    9.000 ]\n  [   10.000   11.000   12.000 ]\n"
	                       "file: " +
	                       plain + "\nNo data");
}
