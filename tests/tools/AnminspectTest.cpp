/*
 * Runs the real anminspect program as a child process on files made in a temporary folder, and
 * compares its exit code, standard output and standard error with exact expected text. Inputs come
 * from BuildANM, sometimes patched or cut to a size on the edge of what the reader accepts. The
 * read tests cover the header, keyframe list and bone matrices, and the write test feeds the
 * produced file back to the library's own reader. Expected text contains full paths, so each test
 * builds it from the same path strings it passes to the program.
 */
#include "ToolTest.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/PackBuilder.h"
#include "velmorand/anm/ANMFile.h"

#include <gtest/gtest.h>

using namespace velmorand::testing;

namespace
{
const std::string Tool = "anminspect";

RunResult Anm(const std::vector<std::string>& args)
{
	return RunProgram(ProgramPath(Tool), args);
}

// Neighbouring values differ by 1/8, which a float holds exactly, so the five printed decimals
// need no rounding tolerance. Matrix(1) runs from 1.0 to 2.375.
std::array<float, 12> Matrix(float base)
{
	std::array<float, 12> m {};
	for (size_t i = 0; i < m.size(); ++i)
	{
		m[i] = base + 0.125f * static_cast<float>(i);
	}
	return m;
}
} // namespace

TEST(Anminspect, CommandLine)
{
	TempDir dir;
	// No command line below may create this path, not even the ones that name it as the output but
	// lack another option.
	const auto out = (dir / "out.anm").string();
	ExpectCommandLines(
	    Tool, "Inspect and extract files from Corvalis ANM files.",
	    {
	        { {}, 1, CommandLineCase::HelpOnStderr },
	        { { "--help" }, 0, CommandLineCase::HelpOnStdout },
	        UsageError({ "inspect" }, "Unknown subcommand \"inspect\": expected read or write."),
	        UsageError({ "read" },
	                   "The read subcommand needs one of --header, --list-keyframes or --keyframe-content."),
	        UsageError({ "write", "-i", "mesh.y3d" }, "The write subcommand needs --output."),
	        UsageError({ "write", "-o", out }, "The write subcommand needs --input-mesh."),
	        { { "read", "-H" }, 1, CommandLineCase::ParserError },
	        { { "read", "-z", "a.anm" }, 1, CommandLineCase::ParserError },
	    });
	EXPECT_FALSE(std::filesystem::exists(out));
	// The write options head what they are: no glTF is read or written.
	const auto help = Anm({ "--help" }).out;
	EXPECT_NE(help.find(" write a placeholder ANM file options:\n"), std::string::npos) << help;
	EXPECT_EQ(help.find("glTF"), std::string::npos) << help;
}

TEST(Anminspect, HeaderView)
{
	TempDir dir;
	const auto path = (dir / "walk.anm").string();
	auto built = BuildANM({ .name = std::string(32, 'w'), // no terminating NUL
	                        .unknown0x20 = 0xAB,
	                        .floats = { 1.5f, -2, 0, 0.25f, 100 },
	                        .duration = 1200,
	                        .keyframes = { { .time = 0, .bones = {} } } });
	// Each patched word holds its own offset as its value, so a field read from the wrong place
	// prints a number that gives away where it came from. The patches must precede WriteBytes.
	PatchU32(built.bytes, 0x3C, 0x3C);
	PatchU32(built.bytes, 0x44, 0x44);
	PatchU32(built.bytes, 0x48, 0x48);
	PatchU32(built.bytes, 0x50, 0x50);
	WriteBytes(path, built.bytes);
	// -H wins over -k whatever the order.
	const auto run = Anm({ "read", "-k", path, "-H", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// The 32 letters fill the name field, so the line must end there without help from a zero
	// byte. The frames base 0x54 is 84, the size of a file with a header and no frames.
	EXPECT_EQ(run.out, "file: " + path + "\n" + "name: " + std::string(32, 'w') +
	                       "\n"
	                       "unknown0x20: 0xAB\n"
	                       "unknown0x24: 1.500000\n"
	                       "unknown0x28: -2.000000\n"
	                       "unknown0x2C: 0.000000\n"
	                       "unknown0x30: 0.250000\n"
	                       "unknown0x34: 100.000000\n"
	                       "frame count: 1\n"
	                       "unknown0x3C: 0x3C\n"
	                       "animation_duration: 1200\n"
	                       "unknown0x44: 0x44\n"
	                       "unknown0x48: 0x48\n"
	                       "frames base: 0x54\n"
	                       "unknown0x50: 0x50\n");
}

TEST(Anminspect, KeyframeListAndContents)
{
	TempDir dir;
	const auto path = (dir / "a.anm").string();
	// The bone counts 1, 2 and 0 cover a single matrix, several and an empty list. The last time
	// is below the second, so its step is 40 - 100 + 2^32 = 4294967236.
	WriteBytes(path, BuildANM({ .keyframes = { { .time = 0, .bones = { Matrix(1) } },
	                                           { .time = 100, .bones = { Matrix(-1), Matrix(0) } },
	                                           { .time = 40, .bones = {} } } })
	                     .bytes);
	auto run = Anm({ "read", "-l", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// A time below the one before wraps around in 32 bits.
	EXPECT_EQ(run.out, "file: " + path + "\n0: time 0 (+0)\n1: time 100 (+100)\n2: time 40 (+4294967236)\n");

	// Matrix elements are stored column by column, three to a column. Row 0 of Matrix(1) therefore
	// takes elements 0, 3, 6 and 9: 1, 1.375, 1.75 and 2.125. Values that are not negative get a
	// space where the minus sign would stand.
	run = Anm({ "read", "-k", path });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	// Row r holds component r of the four columns.
	EXPECT_EQ(run.out, "file: " + path +
	                       ", frame: 0, time: 0\n"
	                       "bones:\n"
	                       "  0:\n"
	                       "\t[ 1.00000  1.37500  1.75000  2.12500]\n"
	                       "\t[ 1.12500  1.50000  1.87500  2.25000]\n"
	                       "\t[ 1.25000  1.62500  2.00000  2.37500]\n"
	                       "file: " +
	                       path + ", frame: 1, time: 100\n" +
	                       "bones:\n"
	                       "  0:\n"
	                       "\t[-1.00000 -0.62500 -0.25000  0.12500]\n"
	                       "\t[-0.87500 -0.50000 -0.12500  0.25000]\n"
	                       "\t[-0.75000 -0.37500  0.00000  0.37500]\n"
	                       "  1:\n"
	                       "\t[ 0.00000  0.37500  0.75000  1.12500]\n"
	                       "\t[ 0.12500  0.50000  0.87500  1.25000]\n"
	                       "\t[ 0.25000  0.62500  1.00000  1.37500]\n"
	                       "file: " +
	                       path + ", frame: 2, time: 40\n" + "bones:\n");
}

TEST(Anminspect, FailedInputsAreReportedAndTheOthersRead)
{
	TempDir dir;
	const auto small = (dir / "small.anm").string();
	const auto empty = (dir / "empty.anm").string();
	// One byte short of the 84-byte header, the largest size that must still be refused.
	WriteBytes(small, std::vector<uint8_t>(83, 0));
	WriteBytes(empty, BuildANM({ .name = "idle" }).bytes); // 84 bytes, no frames
	const auto missing = (dir / "missing.anm").string();
	// The three paths form one comma-separated argument. The readable file comes last, so its line
	// appears only if the program carries on after both failures, and the exit code still reports
	// them.
	auto run = Anm({ "read", "-l", small + "," + missing + "," + empty });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, small + ": File too small to be a valid ANM file.\n" + missing +
	                       ": Could not open file. (No such file or directory)\n");
	EXPECT_EQ(run.out, "file: " + empty + "\n");

	// The keyframe view prints a file line per frame, so a file without frames gives no output at
	// all and still succeeds, whereas the list view above prints its file line.
	run = Anm({ "read", "-k", empty });
	EXPECT_EQ(run.exitCode, 0);
	EXPECT_EQ(run.out, "");
}

TEST(Anminspect, WriteMakesTheHeaderOnlyPlaceholder)
{
	TempDir dir;
	const auto out = dir / "out file.anm";
	// The input mesh is neither opened nor read.
	const auto run = Anm({ "write", "-o", out.string(), "-i", (dir / "does not exist.y3d").string() });
	// Stops the test here on failure, since everything up to the reader check depends on the
	// written file.
	ASSERT_EQ(run.exitCode, 0) << run.err;
	std::vector<uint8_t> expected(84, 0);
	// The bytes after the four letters stay zero. They end the name, which the check below reads
	// as a C string.
	std::copy_n("TODO", 4, expected.begin());
	EXPECT_TRUE(ReadBytes(out) == expected);

	// The reader takes it: a loaded animation named TODO without frames.
	velmorand::anm::ANMFile file;
	ASSERT_EQ(file.Open(out), velmorand::anm::ANMResult::Success);
	EXPECT_EQ(std::string(file.GetHeader().name.data()), "TODO");
	EXPECT_TRUE(file.GetKeyframes().empty());

	// The output's folder does not exist and is not created, so the write must fail.
	EXPECT_EQ(Anm({ "write", "-o", (dir / "no" / "dir.anm").string(), "-i", "x" }).exitCode, 1);
}
