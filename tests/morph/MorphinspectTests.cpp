/*
 * Runs the morphinspect program and compares its exit code, standard output and standard error
 * with exact text. Most tests share Body, which writes one segment and its spec file to a
 * temporary directory, while kViews holds what each view should print for that segment. The two
 * belong together: a changed value in Body needs the matching change in kViews. The tests on
 * option order and standard input take their expected text from a plain run of the program, so
 * they rely on Views to pin that text. The last test builds a smaller segment of its own with a
 * gap between variant names.
 */
#include "fixtures/MorphBuilder.h"
#include "fixtures/TestSupport.h"
#include "tools/ToolTest.h"

#include <gtest/gtest.h>

using namespace velmorand::testing;

namespace
{

const std::string Tool = "morphinspect";

// Nothing is checked here, so a test can expect a failing exit code as easily as a good one. The
// options are how StandardInput feeds bytes to the program.
RunResult Morph(const std::vector<std::string>& args, const RunOptions& options = {})
{
	return RunProgram(ProgramPath(Tool), args, options);
}

// A body with a base set of two of its three animations, variant meshes in slots
// 0 and 1 (slot 1 with an empty set), one hair group and extra data.
struct Body
{
	// It has to stay the first member: specs and path are initialised from it, and members are
	// initialised in the order of their declaration.
	TempDir dir;
	std::string specs = (dir / "spec files").string(); // a space that must survive
	std::string path = (dir / "body.cbn").string();
	// The same bytes that go into the file at path, kept so that StandardInput can pipe them and
	// state their exact number.
	std::vector<uint8_t> bytes;

	Body()
	{
		std::filesystem::create_directories(specs);
		// The header fields set below decide this name: a non-zero unknown0x0 gives "ctr" and
		// specFileVersion gives the 2. The text has Windows line ends, a category without
		// animations that must still be counted, and a closing "E" that must not turn up as an
		// animation.
		WriteText(std::filesystem::path(specs) / "ctrspec2.txt",
		          MorphSpecText(2, { "=Moves", "aWalk", "bRun fast", "=Empty", "=Idle", "cStand", "E" }, "\r\n"));
		MorphSegmentSpec spec;
		spec.unknown0x0 = 0xAB;
		spec.specFileVersion = 2;
		spec.binaryVersion = 7;
		spec.baseMeshName = std::string(32, 'B'); // no NUL before the variant names
		// The second name fills its 32 bytes as well, so the reader has to stop at the field's
		// length for variant names too. Slot 1 has a name but gets no animations, which makes -l
		// list it with 0 animations while -V leaves it out.
		spec.variantMeshNames = { "fat", std::string(32, 'T'), "", "", "", "" };
		spec.animationCount = 3;
		MorphAnimationSpec walk;
		walk.unknown0x0 = 0x10;
		// All bits set, to show that the view prints the word as unsigned hex, 0xFFFFFFFF, and not
		// as -1.
		walk.unknown0x4 = 0xFFFFFFFF;
		walk.floats = { 0.5f, -1, 2.25f, 0, 100 };
		walk.meshBoneCount = 12;
		walk.rotatedJoints = { 3, 4 };
		walk.translatedJoints = { 5 };
		// One frame: two euler triples for joints 3 and 4, then one translation for joint 5. The
		// nine numbers all differ, so a swapped axis or list would change the -b text.
		walk.frames = { { { { 1, 2, 3 }, { 4, 5, 6 } }, { { -1, -2, -3 } } } };
		MorphAnimationSpec stand;
		// No joints and no frames, so its lists print as "[]" and nothing follows the "Keyframes:"
		// line.
		stand.unknown0x0 = 0x30;
		MorphAnimationSpec run;
		run.unknown0x0 = 0x21;
		run.translatedJoints = { 9 };
		// Two frames with an empty euler list each. The translations 0.125 and 0.25 are exact in
		// binary and print without rounding, and they tell the frames apart.
		run.frames = { { {}, { { 0.125f, 0, 0 } } }, { {}, { { 0.25f, 0, 0 } } } };
		// The gap in the middle is dropped on reading, so -b numbers these two as 0 and 1. An
		// index in that view is a place in the set, not the number of an animation in the spec
		// file.
		spec.base = { walk, std::nullopt, stand };
		spec.variants[0] = { std::nullopt, run, std::nullopt };
		MorphHairGroupSpec group;
		// Each word carries its own position, so the -g view shows which word a field was read
		// from. After four single words come three entries of seven, hence entry 1 starts at word
		// 11 and prints 0x0000010B, and entry 2 at word 18 with 0x00000112. Word 1 does not keep
		// its 0x101: it holds the number of hairs in the written segment and prints as "hairCount:
		// 1".
		for (size_t i = 0; i < group.header.size(); ++i)
		{
			group.header[i] = static_cast<uint32_t>(0x100 + i);
		}
		// Word 7 is 4 + 3, the fourth word of the entry. The other float words keep small integers
		// such as 0x108, whose bits read as a float are far too small for six decimals, so they
		// print as 0.000000.
		group.header[7] = FloatBits(0.5f); // entry 0's first float
		std::array<uint32_t, 19> hair {};
		for (size_t i = 0; i < hair.size(); ++i)
		{
			hair[i] = static_cast<uint32_t>(0x200 + i);
		}
		// The part printed as "intersection" starts at word 1 of the hair. Its offset 0x1c is
		// seven words further on, which is word 8, and 0x20 is word 9; the seven words before them
		// print as hex.
		hair[8] = FloatBits(1.5f);
		hair[9] = FloatBits(-0.5f);
		// Words 10 to 18 become 0 to 8, so the view shows xs as 0, 1, 2, ys as 3, 4, 5 and zs as
		// 6, 7, 8. An array stored point by point instead of axis by axis would print in another
		// order.
		for (size_t i = 10; i < 19; ++i)
		{
			hair[i] = FloatBits(static_cast<float>(i - 10));
		}
		group.hairs = { hair };
		spec.hairGroups = { group };
		// Both segments belong to animation 0, so -e prints "2 segments" for Walk and "0 segments"
		// for the other two. Run fast has no base animation, yet it keeps its line because there
		// is one group per animation in the spec file.
		spec.extraData = { { { 1, 2, 3, 0xDEADBEEF }, { 5, 6, 7, 8 } }, {}, {} };
		bytes = BuildMorph(spec).bytes;
		WriteBytes(path, bytes);
	}
};

} // namespace

TEST(Morphinspect, CommandLine)
{
	Body body;
	// The order of the checks matters here. A help flag wins over everything else on the line, and
	// options without a subcommand give the help on standard error with exit code 1. A view option
	// without its path and an unknown option are refused by the option parser, while a missing
	// directory or a missing view gets a message that names what is needed.
	ExpectCommandLines(
	    Tool, "Inspect and read data files from Corvalis CBN and HBN files internal segment",
	    {
	        { {}, 1, CommandLineCase::HelpOnStderr },
	        { { "--help" }, 0, CommandLineCase::HelpOnStdout },
	        { { "-h", "read", "-d", body.specs, "-l", body.path }, 0, CommandLineCase::HelpOnStdout },
	        UsageError({ "read", "-l", body.path }, "The read subcommand needs --spec-files-directory."),
	        { { "-d", body.specs, "-l", body.path }, 1, CommandLineCase::HelpOnStderr },
	        // The help names no write subcommand: there is none.
	        UsageError({ "write", "-d", body.specs, "-l", body.path }, "Unknown subcommand \"write\": expected read."),
	        UsageError({ "inspect", "-d", body.specs, "-l", body.path },
	                   "Unknown subcommand \"inspect\": expected read."),
	        UsageError({ "read", "-d", body.specs },
	                   "The read subcommand needs one of --list-details, --header, --list-animation-set, "
	                   "--show-base-animation-set, --show-variant-animation-sets, --show-hair-groups or "
	                   "--show-extra-data."),
	        { { "read", "-d", body.specs, "-l" }, 1, CommandLineCase::ParserError },
	        { { "read", "-d", body.specs, "-z", body.path }, 1, CommandLineCase::ParserError },
	    });
	// The search for "write" guards the case above that refuses this subcommand: the help must not
	// offer it. The last search makes sure that the name of another tool does not appear in this
	// one's help.
	const auto help = Morph({ "--help" }).out;
	EXPECT_NE(help.find("morphinspect [OPTION...] [read] [OPTION...]"), std::string::npos);
	EXPECT_NE(help.find("(use \"stdin\" to read a segment piped to standard input)."), std::string::npos);
	EXPECT_EQ(help.find("write"), std::string::npos);
	EXPECT_EQ(help.find("packinspect"), std::string::npos);
}
namespace
{
// What each view prints after the "file: " line.
const std::vector<std::pair<std::string, std::string>> kViews = {
	{ "-l", "base mesh: \"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\"\n"
	        "2 variant meshes: \"fat\" \"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\"\n"
	        "3 animations from 3 categories:\n"
	        "2 variant animation sets\n"
	        "2 base animations\n"
	        "1 animations for \"fat\"\n"
	        "0 animations for \"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\"\n"
	        "1 hair groups\n"
	        "2 total extra data segments\n"
	        "3 extra data groups\n" },
	{ "-H", "unknown0x0: 0x000000AB\n"
	        "specFileVersion: 2\n"
	        "binaryVersion: 7\n"
	        "baseMeshName: BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n"
	        "variantMeshNames[0]: fat\n"
	        "variantMeshNames[1]: TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\n"
	        "variantMeshNames[2]: \n"
	        "variantMeshNames[3]: \n"
	        "variantMeshNames[4]: \n"
	        "variantMeshNames[5]: \n" },
	{ "-b", "2 base animations\n"
	        "\t[ 0]\n"
	        "\tHeader:\n"
	        "\t\tunknown0x0: 0x00000010\n"
	        "\t\tunknown0x4: 0xFFFFFFFF\n"
	        "\t\tunknown0x8: 0.500000\n"
	        "\t\tunknown0xc: -1.000000\n"
	        "\t\tunknown0x10: 2.250000\n"
	        "\t\tunknown0x14: 0.000000\n"
	        "\t\tunknown0x18: 100.000000\n"
	        "\t\tframeCount: 1\n"
	        "\t\tmeshBoneCount: 12\n"
	        "\t\trotatedJointCount: 2\n"
	        "\t\ttranslatedJointCount: 1\n"
	        "\trotatedJointIndices: [3, 4, ]\n"
	        "\ttranslatedJointIndices: [5, ]\n"
	        "\tKeyframes:\n"
	        "\t\t[ 0]\n"
	        "\t\teulerAngles: [(1.000000, 2.000000, 3.000000), (4.000000, 5.000000, 6.000000), ]\n"
	        "\t\ttranslations: [(-1.000000, -2.000000, -3.000000), ]\n"
	        "\t[ 1]\n"
	        "\tHeader:\n"
	        "\t\tunknown0x0: 0x00000030\n"
	        "\t\tunknown0x4: 0x00000000\n"
	        "\t\tunknown0x8: 0.000000\n"
	        "\t\tunknown0xc: 0.000000\n"
	        "\t\tunknown0x10: 0.000000\n"
	        "\t\tunknown0x14: 0.000000\n"
	        "\t\tunknown0x18: 0.000000\n"
	        "\t\tframeCount: 0\n"
	        "\t\tmeshBoneCount: 0\n"
	        "\t\trotatedJointCount: 0\n"
	        "\t\ttranslatedJointCount: 0\n"
	        "\trotatedJointIndices: []\n"
	        "\ttranslatedJointIndices: []\n"
	        "\tKeyframes:\n" },
	{ "-V", "1 animation set variants\n"
	        "1 animations for \"fat\"\n"
	        "\t[ 0]\n"
	        "\tHeader:\n"
	        "\t\tunknown0x0: 0x00000021\n"
	        "\t\tunknown0x4: 0x00000000\n"
	        "\t\tunknown0x8: 0.000000\n"
	        "\t\tunknown0xc: 0.000000\n"
	        "\t\tunknown0x10: 0.000000\n"
	        "\t\tunknown0x14: 0.000000\n"
	        "\t\tunknown0x18: 0.000000\n"
	        "\t\tframeCount: 2\n"
	        "\t\tmeshBoneCount: 0\n"
	        "\t\trotatedJointCount: 0\n"
	        "\t\ttranslatedJointCount: 1\n"
	        "\trotatedJointIndices: []\n"
	        "\ttranslatedJointIndices: [9, ]\n"
	        "\tKeyframes:\n"
	        "\t\t[ 0]\n"
	        "\t\teulerAngles: []\n"
	        "\t\ttranslations: [(0.125000, 0.000000, 0.000000), ]\n"
	        "\t\t[ 1]\n"
	        "\t\teulerAngles: []\n"
	        "\t\ttranslations: [(0.250000, 0.000000, 0.000000), ]\n" },
	{ "-g", "1 hair groups\n"
	        "[ 0]\n"
	        "\tHeader:\n"
	        "\t\tunknown0x0: 0x00000100\n"
	        "\t\thairCount: 1\n"
	        "\t\tunknown0x8: 0x00000102\n"
	        "\t\tunknown0xc: 0x00000103\n"
	        "\t\tunknown0x10[ 0]:\n"
	        "\t\t\tunknown0x0: 0x00000104\n"
	        "\t\t\tunknown0x4: 0x00000105\n"
	        "\t\t\tunknown0x8: 0x00000106\n"
	        "\t\t\tunknown0xc: 0.500000\n"
	        "\t\t\tunknown0x10: 0.000000\n"
	        "\t\t\tunknown0x14: 0.000000\n"
	        "\t\t\tunknown0x18: 0.000000\n"
	        "\t\tunknown0x10[ 1]:\n"
	        "\t\t\tunknown0x0: 0x0000010B\n"
	        "\t\t\tunknown0x4: 0x0000010C\n"
	        "\t\t\tunknown0x8: 0x0000010D\n"
	        "\t\t\tunknown0xc: 0.000000\n"
	        "\t\t\tunknown0x10: 0.000000\n"
	        "\t\t\tunknown0x14: 0.000000\n"
	        "\t\t\tunknown0x18: 0.000000\n"
	        "\t\tunknown0x10[ 2]:\n"
	        "\t\t\tunknown0x0: 0x00000112\n"
	        "\t\t\tunknown0x4: 0x00000113\n"
	        "\t\t\tunknown0x8: 0x00000114\n"
	        "\t\t\tunknown0xc: 0.000000\n"
	        "\t\t\tunknown0x10: 0.000000\n"
	        "\t\t\tunknown0x14: 0.000000\n"
	        "\t\t\tunknown0x18: 0.000000\n"
	        "\tHairs:\n"
	        "\t[ 0]\n"
	        "\t\tunknown0x0: 0x00000200\n"
	        "\t\tintersection:\n"
	        "\t\t\tunknown0x0: 0x00000201\n"
	        "\t\t\tunknown0x4: 0x00000202\n"
	        "\t\t\tunknown0x8: 0x00000203\n"
	        "\t\t\tunknown0xc: 0x00000204\n"
	        "\t\t\tunknown0x10: 0x00000205\n"
	        "\t\t\tunknown0x14: 0x00000206\n"
	        "\t\t\tunknown0x18: 0x00000207\n"
	        "\t\t\tunknown0x1c: 1.500000\n"
	        "\t\t\tunknown0x20: -0.500000\n"
	        "\t\txs: [0.000000, 1.000000, 2.000000]\n"
	        "\t\tys: [3.000000, 4.000000, 5.000000]\n"
	        "\t\tzs: [6.000000, 7.000000, 8.000000]\n" },
	{ "-e", "2 total extra data segments\n"
	        "3 extra data groups (one per animation)\n"
	        "[ 0]: Walk (Moves)\n"
	        "\t2 segments\n"
	        "\t[ 0]\n"
	        "\t\tunknown0x0: 0x00000001\n"
	        "\t\tunknown0x4: 0x00000002\n"
	        "\t\tunknown0x8: 0x00000003\n"
	        "\t\tunknown0xc: 0xDEADBEEF\n"
	        "\t[ 1]\n"
	        "\t\tunknown0x0: 0x00000005\n"
	        "\t\tunknown0x4: 0x00000006\n"
	        "\t\tunknown0x8: 0x00000007\n"
	        "\t\tunknown0xc: 0x00000008\n"
	        "[ 1]: Run fast (Moves)\n"
	        "\t0 segments\n"
	        "[ 2]: Stand (Idle)\n"
	        "\t0 segments\n" },
};
} // namespace

TEST(Morphinspect, Views)
{
	Body body;
	// Built here and not in kViews because it contains the temporary directory's path. The numbers
	// in front of the animations run on across categories: Moves has 0 and 1, Empty has none, so
	// Stand in Idle is 2.
	const std::string specView = "specs path: " + (std::filesystem::path(body.specs) / "ctrspec2.txt").string() +
	                             "\n"
	                             "specs version: 2\n"
	                             "3 animations from 3 categories:\n"
	                             "[0] category \"Moves\" with 2 animations:\n"
	                             "\t[  0] type: a, \"Walk\":\n"
	                             "\t[  1] type: b, \"Run fast\":\n"
	                             "[1] category \"Empty\" with 0 animations:\n"
	                             "[2] category \"Idle\" with 1 animations:\n"
	                             "\t[  2] type: c, \"Stand\":\n";
	// A copy, as kViews is constant and the spec view has to be added. In kViews, the 2 sets in
	// the -l text against the 1 in the -V text are intended: -l counts named slots, and -V only
	// those with animations.
	auto views = kViews;
	views.emplace_back("-s", specView);
	for (const auto& [flag, expected] : views)
	{
		SCOPED_TRACE(flag);
		const auto run = Morph({ "read", "-d", body.specs, flag, body.path });
		EXPECT_EQ(run.exitCode, 0) << run.err;
		EXPECT_EQ(run.err, "");
		// The whole output is compared, so an extra blank or line anywhere fails the test. The
		// views end their number lists with a separator, as in "[3, 4, ]", except for xs, ys and
		// zs, and both forms have to stay as they are.
		EXPECT_EQ(run.out, "file: " + body.path + "\n" + expected);
	}
}

TEST(Morphinspect, FirstViewWinsAndEveryInputIsRead)
{
	Body body;
	// These two runs supply the expected output for the checks below. The assertion after them
	// makes sure the header text is real, since two empty outputs would also compare equal.
	const auto header = Morph({ "read", "-d", body.specs, "-H", body.path }).out;
	const auto hairs = Morph({ "read", "-d", body.specs, "-g", body.path }).out;
	ASSERT_TRUE(header.starts_with("file: " + body.path + "\nunknown0x0: 0x000000AB\n"));

	// -H comes before -g in the order of views, whatever the order on the line.
	auto run = Morph({ "read", "-d", body.specs, "-g", body.path, "-H", body.path });
	EXPECT_EQ(run.exitCode, 0);
	EXPECT_EQ(run.out, header);
	run = Morph({ "read", "-d", body.specs, "-H", body.path, "-g", body.path });
	EXPECT_EQ(run.out, header);

	// A list joined by commas and a repeated option both read each path in turn.
	const auto twice = header + header;
	EXPECT_EQ(Morph({ "read", "-d", body.specs, "-H", body.path + "," + body.path }).out, twice);
	EXPECT_EQ(Morph({ "read", "-d", body.specs, "-H", body.path, "-H", body.path }).out, twice);

	// A failed input prints its text, the next one is still read, and the exit is 1.
	const auto missing = (body.dir / "missing.cbn").string();
	// The view goes to standard output and the message to standard error, so the output still
	// equals that of a run with the good path alone. The text in brackets is the system's own
	// reason for the failed open.
	run = Morph({ "read", "-d", body.specs, "-g", missing + "," + body.path });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, missing + ": Could not open file. (No such file or directory)\n");
	EXPECT_EQ(run.out, hairs);

	// Every view needs the spec file, the header view too. What fails names the
	// input and the spec file its header names.
	run = Morph({ "read", "-d", body.dir.Path().string(), "-H", body.path });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, body.path + ": Could not open file spec file. Its header names " +
	                       (body.dir / "ctrspec2.txt").string() +
	                       ", which does not open: the input is not morph data, or the spec directory lacks that "
	                       "file.\n");
	EXPECT_EQ(run.out, "");

	// Bytes that are not morph data name a spec file by chance.
	const auto text = (body.dir / "notes.txt").string();
	// Each 'x' is 0x78, so the version word reads 0x78787878, which is 2021161080 in the file name
	// below. The first word is non-zero for the same reason, which selects "ctr". The 300
	// characters are enough to pass the size check; a shorter text would end in the too small
	// message.
	WriteText(text, std::string(300, 'x'));
	run = Morph({ "read", "-d", body.specs, "-l", text + "," + body.path });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, text + ": Could not open file spec file. Its header names " +
	                       (std::filesystem::path(body.specs) / "ctrspec2021161080.txt").string() +
	                       ", which does not open: the input is not morph data, or the spec directory lacks that "
	                       "file.\n");
	// The good input is second in the list, and its output must be the same as when it is read
	// alone: the failed one leaves nothing behind.
	EXPECT_EQ(run.out, Morph({ "read", "-d", body.specs, "-l", body.path }).out);
}

TEST(Morphinspect, StandardInput)
{
	Body body;
	const std::string bytes(body.bytes.begin(), body.bytes.end());
	const auto header = Morph({ "read", "-d", body.specs, "-H", body.path }).out;
	// Drops the "file: " line, because it names the path here and "stdin" in the piped runs. The
	// rest has to be the same from either source.
	const auto view = header.substr(header.find('\n') + 1);
	const auto got = "got " + std::to_string(bytes.size()) + " bytes from stdin\n";

	// The byte count is printed before the "file: " line and also goes to standard output, so a
	// script that reads the view from there has to expect one more line.
	auto run = Morph({ "read", "-d", body.specs, "-H", "stdin" }, { .input = bytes });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, got + "file: stdin\n" + view);

	// The second read finds standard input at its end.
	run = Morph({ "read", "-d", body.specs, "-H", "stdin,stdin" }, { .input = bytes });
	EXPECT_EQ(run.exitCode, 1);
	// The second "stdin" still reports its count, 0, but no "file: " line, since that comes only
	// after a successful read. The first view stays in the output although the exit code is 1.
	EXPECT_EQ(run.out, got + "file: stdin\n" + view + "got 0 bytes from stdin\n");
	EXPECT_EQ(run.err, "stdin: File too small to be a valid Morph file.\n");

	// Empty input is an error like a file that is too short, and not a run with nothing to do.
	run = Morph({ "read", "-d", body.specs, "-l", "stdin" }, { .input = "" });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.out, "got 0 bytes from stdin\n");
	EXPECT_EQ(run.err, "stdin: File too small to be a valid Morph file.\n");
}

TEST(Morphinspect, VariantSlotGapKeepsEachSetWithItsName)
{
	TempDir dir;
	WriteText(dir / "hndspec1.txt", MorphSpecText(1, { "=C", "aOne", "bTwo" }));
	// Slot 1 is left without a name between two named ones. Pairing the names in order with the
	// slots in order would give "c" the empty set of slot 1 and print 0 animations for it instead
	// of 2.
	MorphSegmentSpec spec { .variantMeshNames = { "a", "", "c", "", "", "" }, .animationCount = 2 };
	MorphAnimationSpec animation;
	// A different number of animations per set, one for "a" and two for "c", so that a mixed-up
	// pairing cannot go unseen. The animations are all defaults and are still counted: an entry's
	// presence depends on its offset, not on its content.
	spec.variants[0] = { animation };
	spec.variants[2] = { animation, animation };
	const auto path = (dir / "gap.hbn").string();
	WriteBytes(path, BuildMorph(spec).bytes);

	// The base set was not filled, hence "0 base animations", while the extra data still has a
	// group for each of the two animations in the spec file.
	const auto summary = Morph({ "read", "-d", dir.Path().string(), "-l", path });
	EXPECT_EQ(summary.exitCode, 0) << summary.err;
	EXPECT_EQ(summary.out, "file: " + path +
	                           "\n"
	                           "base mesh: \"base\"\n"
	                           "2 variant meshes: \"a\" \"c\"\n"
	                           "2 animations from 1 categories:\n"
	                           "2 variant animation sets\n"
	                           "0 base animations\n"
	                           "1 animations for \"a\"\n"
	                           "2 animations for \"c\"\n"
	                           "0 hair groups\n"
	                           "0 total extra data segments\n"
	                           "2 extra data groups\n");
	const auto variants = Morph({ "read", "-d", dir.Path().string(), "-V", path }).out;
	// The set's title and its first entry are searched for as one string, so the name has to stand
	// directly above its own animations.
	EXPECT_NE(variants.find("2 animation set variants\n1 animations for \"a\"\n\t[ 0]\n"), std::string::npos);
	EXPECT_NE(variants.find("2 animations for \"c\"\n\t[ 0]\n"), std::string::npos);
	// Only the set of "c" has a second animation. A keyframe's index line would match this search
	// too, but these animations have no frames.
	EXPECT_NE(variants.find("\t[ 1]\n"), std::string::npos);
}
