/*
 * Builds Morph segments in memory, damages some of them on purpose, and checks what MorphFile
 * makes of the bytes. A typical test writes a spec text file into a temporary directory, turns a
 * MorphSegmentSpec into bytes with BuildMorph, hands the bytes and the directory to
 * OpenFromBuffer, then compares the result code and the getters with what went in. The spec file
 * has to be in place before a read that should succeed, because two header fields give its name
 * and its animation list sets how many extra data lists there are. Spec files sit in a temporary
 * directory made per test or per case, so one case cannot satisfy another.
 */
#include "fixtures/MorphBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/morph/MorphFile.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace velmorand::testing;
using namespace velmorand::morph;

namespace
{

// Three animations in two categories: what most segments here are read against.
const std::vector<std::string> kSpecLines = { "=Moves", "aWalk", "bRun fast", "=Idle", "cStand" };

// The default file name fits a default BuildMorph header: a first word of zero picks the "hnd"
// family and spec version 1 picks the number. A test that changes either header field needs a spec
// file of another name.
struct Fixture
{
	TempDir dir;

	Fixture(const std::string& specName = "hndspec1.txt", const std::vector<std::string>& lines = kSpecLines)
	{
		// The version inside the text is 1 whatever number specName carries, so a file named for
		// another version would be refused as a mismatch.
		WriteText(dir / specName, MorphSpecText(1, lines));
	}

	MorphResult Read(MorphFile& file, const std::vector<uint8_t>& bytes) const
	{
		return file.OpenFromBuffer(bytes, dir.Path());
	}
};

// Makes values that tell where they came from, so a read at the wrong place shows up as a wrong
// number. Animation(0x100, 2, 1, 2) gives rotated joints 10 and 11, translated joint 20 and, in
// frame 1, euler x values of 100 and 101 and a translation x of 100.
MorphAnimationSpec Animation(uint32_t tag, size_t rotated, size_t translated, size_t frames)
{
	MorphAnimationSpec a;
	a.unknown0x0 = tag;
	a.unknown0x4 = tag + 1;
	// These five land in the header fields unknown0x8 to unknown0x18 in order, so the final -4 is
	// what ReadsEverySection expects in unknown0x18.
	a.floats = { 0.5f, 1, 2, 3, -4 };
	a.meshBoneCount = 7;
	for (size_t i = 0; i < rotated; ++i)
	{
		a.rotatedJoints.push_back(static_cast<uint32_t>(10 + i));
	}
	for (size_t i = 0; i < translated; ++i)
	{
		a.translatedJoints.push_back(static_cast<uint32_t>(20 + i));
	}
	// A frame takes one euler triple per rotated joint and one translation per translated joint,
	// so its two lists must stay as long as the joint lists above. The hundreds of x give the
	// frame; the joint index is added for rotations and subtracted for translations.
	for (size_t f = 0; f < frames; ++f)
	{
		MorphFrameSpec frame;
		const auto base = static_cast<float>(f * 100);
		for (size_t i = 0; i < rotated; ++i)
		{
			frame.eulerAngles.push_back({ base + static_cast<float>(i), 0.25f, -1 });
		}
		for (size_t i = 0; i < translated; ++i)
		{
			frame.translations.push_back({ base - static_cast<float>(i), 8, 9 });
		}
		a.frames.push_back(frame);
	}
	return a;
}

} // namespace

TEST(MorphFile, ResultTexts)
{
	// The codes are plain integers so that 6 and 255, beyond the last failure code, can be tried
	// too. Both fall back to "Success", which means a new failure code without a text of its own
	// would be reported as a success.
	const std::vector<std::pair<int, std::string>> cases = {
		{ 0, "Success" },
		{ 1, "Could not open file." },
		{ 2, "File too small to be a valid Morph file." },
		{ 3, "Could not open file spec file." },
		{ 4, "Spec file version mismatch." },
		{ 5, "Spec file has animations before categories." },
		{ 6, "Success" },
		{ 255, "Success" },
	};
	for (const auto& [code, text] : cases)
	{
		EXPECT_EQ(ResultToStr(static_cast<MorphResult>(code)), text) << code;
	}
}

TEST(MorphFile, MinimalSegmentReadsEmptySets)
{
	Fixture fixture;
	auto bytes = BuildMorph({ .animationCount = 3 }).bytes;
	// Nothing but the header is left, while its animationCount still says 3. The read has to
	// succeed with empty sets instead of treating the absent tables as an error.
	bytes.resize(kMorphHeaderSize);
	MorphFile file;
	ASSERT_EQ(fixture.Read(file, bytes), MorphResult::Success);
	EXPECT_TRUE(file.IsLoaded());
	EXPECT_EQ(file.GetSpec().AnimationCount(), 3u);
	EXPECT_TRUE(file.GetBaseAnimationSet().empty());
	for (const auto& set : file.GetVariantAnimationSets())
	{
		EXPECT_TRUE(set.empty());
	}
	EXPECT_TRUE(file.GetHairGroups().empty());
	// The number of lists follows the three animations in the spec file, not the data found, so
	// callers can index by animation even here.
	ASSERT_EQ(file.GetExtraData().size(), 3u);
	for (const auto& list : file.GetExtraData())
	{
		EXPECT_TRUE(list.empty());
	}
	EXPECT_EQ(NameView(file.GetHeader().baseMeshName), "base");
}

TEST(MorphFile, TooSmallOrMissing)
{
	Fixture fixture;
	auto bytes = BuildMorph({ .animationCount = 3 }).bytes;
	// One byte less than the length MinimalSegmentReadsEmptySets accepts; together the two tests
	// pin the exact limit.
	bytes.resize(kMorphHeaderSize - 1);
	MorphFile file;
	EXPECT_EQ(fixture.Read(file, bytes), MorphResult::FileTooSmall);
	EXPECT_FALSE(file.IsLoaded());
	EXPECT_TRUE(file.GetSpec().path.empty()) << "the spec file is not looked at";

	MorphFile empty;
	EXPECT_EQ(fixture.Read(empty, {}), MorphResult::FileTooSmall);

	// Only Open can give this result, as a buffer has no file to miss. It differs from
	// FileTooSmall, which is what an empty buffer gives.
	MorphFile missing;
	EXPECT_EQ(missing.Open(fixture.dir / "absent.cbn", fixture.dir.Path()), MorphResult::OpenFailed);
}

TEST(MorphFile, SpecFileChoice)
{
	struct Case
	{
		uint32_t unknown0x0;
		uint32_t version;
		std::string name;
	};
	const std::vector<Case> cases = {
		{ 0, 12, "hndspec12.txt" },
		{ 1, 12, "ctrspec12.txt" },
		{ 0xFFFFFFFF, 3, "ctrspec3.txt" },
	};
	// Each case reads the same bytes three times while its directory fills up: with no spec file,
	// with only the other family's file, and with the right one. Zero in unknown0x0 selects "hnd",
	// and both 1 and 0xFFFFFFFF select "ctr", so the choice is zero against non-zero.
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		const auto bytes = BuildMorph({ .unknown0x0 = c.unknown0x0, .specFileVersion = c.version }).bytes;
		MorphFile without;
		EXPECT_EQ(without.OpenFromBuffer(bytes, dir.Path()), MorphResult::SpecFileOpenFailed);
		// The other family's file does not stand in for it.
		const std::string other = c.name.starts_with("ctr") ? "hnd" + c.name.substr(3) : "ctr" + c.name.substr(3);
		// The version in this text matches the header, so the file's name is the only thing that
		// can make the next read fail.
		WriteText(dir / other, MorphSpecText(c.version, {}));
		MorphFile wrongFamily;
		EXPECT_EQ(wrongFamily.OpenFromBuffer(bytes, dir.Path()), MorphResult::SpecFileOpenFailed);

		WriteText(dir / c.name, MorphSpecText(c.version, { "=C", "aA" }));
		MorphFile file;
		ASSERT_EQ(file.OpenFromBuffer(bytes, dir.Path()), MorphResult::Success);
		EXPECT_EQ(file.GetSpec().path, dir / c.name);
		EXPECT_EQ(file.GetSpec().version, c.version);
	}
	// A directory that does not exist gives the same result as one that lacks the file.
	MorphFile noDirectory;
	EXPECT_EQ(noDirectory.OpenFromBuffer(BuildMorph({}).bytes, "/nonexistent/morph/specs"),
	          MorphResult::SpecFileOpenFailed);
}

TEST(MorphFile, SpecGrammar)
{
	struct Case
	{
		std::string name;
		std::string text;
		std::vector<std::pair<std::string, std::vector<std::string>>> expected; // animations as type + name
	};
	// The trailing blank in "bRun fast " is part of the name and has to survive the reading of
	// each line end style.
	const std::vector<std::pair<std::string, std::vector<std::string>>> full = { { "Moves", { "aWalk", "bRun fast " } },
		                                                                         { "Idle", { "cStand" } } };
	// A line starting with "=" opens a category; other lines give a type character followed by a
	// name. "  x" therefore has a blank as its type and " x" as its name, since leading white
	// space is not trimmed. White space around the version number is skipped, and a line of just
	// "E" stops the reading, so "=Late" and "xLost" do not appear.
	const std::vector<Case> cases = {
		{ "LF", "1\n=Moves\naWalk\nbRun fast \n=Idle\ncStand\n", full },
		{ "CRLF", "1\r\n=Moves\r\naWalk\r\nbRun fast \r\n=Idle\r\ncStand\r\n", full },
		{ "CR", "1\r=Moves\raWalk\rbRun fast \r=Idle\rcStand\r", full },
		{ "no final line end", "  1\n\n=Moves\naWalk\nbRun fast \n=Idle\ncStand", full },
		{ "E ends it", "1\n=Moves\naWalk\nbRun fast \n=Idle\ncStand\nE\n=Late\nxLost\n", full },
		{ "empty lines skipped", "1\n=Moves\n\naWalk\r\n\r\nbRun fast \n\r=Idle\ncStand\n\n", full },
		{ "version only", "1", {} },
		{ "version and white space", "1 \n\t\n", {} },
		{ "empty category", "1\n=None\n=Moves\n  x\n", { { "None", {} }, { "Moves", { "  x" } } } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		WriteText(dir / "hndspec1.txt", c.text);
		MorphFile file;
		ASSERT_EQ(file.OpenFromBuffer(BuildMorph({}).bytes, dir.Path()), MorphResult::Success);
		const auto& categories = file.GetSpec().categories;
		ASSERT_EQ(categories.size(), c.expected.size());
		size_t total = 0;
		for (size_t i = 0; i < categories.size(); ++i)
		{
			EXPECT_EQ(categories[i].name, c.expected[i].first);
			std::vector<std::string> animations;
			for (const auto& a : categories[i].animations)
			{
				// Type and name are joined again to compare with the source line: type 'a' and
				// name "Walk" give "aWalk".
				animations.push_back(std::string(1, a.type) + a.name);
			}
			EXPECT_EQ(animations, c.expected[i].second);
			total += animations.size();
		}
		// Extra data lists are counted over all categories together. The "full" spec has two
		// animations in one and one in the other, hence three lists.
		EXPECT_EQ(file.GetExtraData().size(), total);
	}
}

TEST(MorphFile, SpecErrorsKeepTheHeader)
{
	struct Case
	{
		std::string name;
		std::string text;
		MorphResult result;
	};
	// 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits and then wrongly match the
	// header's version. The text without a number and the empty text count as mismatches too,
	// while the last case has the right version and so gets as far as the grammar error.
	const std::vector<Case> cases = {
		{ "other version", "2\n=C\naA\n", MorphResult::SpecFileVersionMismatch },
		{ "no number", "=C\naA\n", MorphResult::SpecFileVersionMismatch },
		{ "too large a number", "4294967297\n", MorphResult::SpecFileVersionMismatch },
		{ "empty file", "", MorphResult::SpecFileVersionMismatch },
		{ "animation before category", "1\naA\n=C\n", MorphResult::SpecAnimationsBeforeCategories },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		WriteText(dir / "hndspec1.txt", c.text);
		// The segment holds a real base animation, so the empty set checked below shows that
		// reading stopped at the spec error and not that there was nothing to read.
		MorphSegmentSpec spec { .binaryVersion = 9, .animationCount = 1 };
		spec.base = { Animation(1, 1, 0, 1) };
		MorphFile file;
		EXPECT_EQ(file.OpenFromBuffer(BuildMorph(spec).bytes, dir.Path()), c.result);
		EXPECT_FALSE(file.IsLoaded());
		// The header is parsed before the spec file is opened and stays readable after the
		// failure, although IsLoaded is false. A caller can still tell from it which spec file was
		// wanted.
		EXPECT_EQ(file.GetHeader().binaryVersion, 9u);
		EXPECT_TRUE(file.GetBaseAnimationSet().empty());
		EXPECT_TRUE(file.GetExtraData().empty());
	}
}

TEST(MorphFile, ReadsEverySection)
{
	Fixture fixture;
	MorphSegmentSpec spec;
	spec.binaryVersion = 5;
	spec.baseMeshName = std::string(32, 'B'); // fills the field: no NUL
	// Slot 1 is a gap: slot 2 reads the table that follows slot 0's.
	spec.variantMeshNames = { "v0", "", "v2", "", "v4", "v5" };
	spec.animationCount = 3;
	// A nullopt entry leaves a gap in the offset table. The reader drops gaps, so this set comes
	// back with two animations and the one tagged 0x300 moves from index 2 to index 1.
	spec.base = { Animation(0x100, 2, 1, 2), std::nullopt, Animation(0x300, 0, 0, 0) };
	spec.variants[0] = { std::nullopt, Animation(0x210, 1, 1, 1), std::nullopt };
	spec.variants[1] = { Animation(0x999, 1, 0, 1) }; // unnamed: never written
	spec.variants[2] = { Animation(0x020, 1, 0, 1), Animation(0x221, 0, 1, 3), std::nullopt };
	spec.hairBlockWord = 0xCAFE;
	MorphHairGroupSpec empty;
	empty.header[0] = 0xA0;
	MorphHairGroupSpec two;
	// A group header is 25 words: four single ones, then three entries of seven. Word 24 is 4 + 2
	// * 7 + 6, the last word of entry 2, which is read back below as unknown0x10[2].unknown0x18.
	two.header[24] = FloatBits(1.5f);
	two.hairs = { {}, {} };
	two.hairs[1][0] = 0xBEEF;
	// Word 18 is the last of a hair's 19 words and ends up in zs[2]. Reading it correctly from the
	// second hair shows that the step between hairs is right.
	two.hairs[1][18] = FloatBits(-2);
	spec.hairGroups = { empty, two };
	// Animation 1 is absent from the base set: its segments are never written, and
	// the bytes that follow are not read as its extra data.
	spec.extraData = { { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } }, { { 9, 9, 9, 9 } }, {} };
	spec.trailing = { 1, 0, 0, 0, 1, 2, 3, 4 };
	const auto built = BuildMorph(spec);

	MorphFile file;
	ASSERT_EQ(fixture.Read(file, built.bytes), MorphResult::Success);
	EXPECT_EQ(NameView(file.GetHeader().baseMeshName), std::string(32, 'B'));

	const auto& base = file.GetBaseAnimationSet();
	ASSERT_EQ(base.size(), 2u);
	const auto& walk = base[0];
	EXPECT_EQ(walk.header.unknown0x0, 0x100u);
	EXPECT_EQ(walk.header.unknown0x4, 0x101u);
	EXPECT_EQ(walk.header.unknown0x18, -4.0f);
	EXPECT_EQ(walk.header.meshBoneCount, 7u);
	EXPECT_EQ(walk.rotatedJointIndices, (std::vector<uint32_t> { 10, 11 }));
	EXPECT_EQ(walk.translatedJointIndices, (std::vector<uint32_t> { 20 }));
	ASSERT_EQ(walk.keyframes.size(), 2u);
	ASSERT_EQ(walk.keyframes[1].eulerAngles.size(), 2u);
	// Frame 1 and joint 1 give 1 * 100 + 1 = 101, so both the frame step and the joint step are
	// checked by one number.
	EXPECT_EQ(walk.keyframes[1].eulerAngles[1].x, 101.0f);
	EXPECT_EQ(walk.keyframes[1].eulerAngles[1].y, 0.25f);
	ASSERT_EQ(walk.keyframes[1].translations.size(), 1u);
	EXPECT_EQ(walk.keyframes[1].translations[0].x, 100.0f);
	EXPECT_EQ(walk.keyframes[1].translations[0].z, 9.0f);
	EXPECT_EQ(base[1].header.unknown0x0, 0x300u);
	EXPECT_TRUE(base[1].keyframes.empty());

	const auto& variants = file.GetVariantAnimationSets();
	ASSERT_EQ(variants[0].size(), 1u);
	EXPECT_EQ(variants[0][0].header.unknown0x0, 0x210u);
	EXPECT_TRUE(variants[1].empty());
	ASSERT_EQ(variants[2].size(), 2u);
	EXPECT_EQ(variants[2][0].header.unknown0x0, 0x020u);
	EXPECT_EQ(variants[2][1].header.unknown0x0, 0x221u);
	EXPECT_EQ(variants[2][1].keyframes.size(), 3u);
	EXPECT_TRUE(variants[3].empty());

	EXPECT_EQ(file.GetHairBlockWord(), 0xCAFEu);
	EXPECT_EQ(file.GetHairGroupCount(), 2u);
	const auto& groups = file.GetHairGroups();
	ASSERT_EQ(groups.size(), 2u);
	// The first group has no hairs, so the second group's header must follow it directly; a wrong
	// step here would spoil all the checks on groups[1].
	EXPECT_EQ(groups[0].header.unknown0x0, 0xA0u);
	EXPECT_TRUE(groups[0].hairs.empty());
	EXPECT_EQ(groups[1].header.unknown0x10[2].unknown0x18, 1.5f);
	ASSERT_EQ(groups[1].hairs.size(), 2u);
	EXPECT_EQ(groups[1].hairs[1].unknown0x0, 0xBEEFu);
	EXPECT_EQ(groups[1].hairs[1].zs[2], -2.0f);

	const auto& extra = file.GetExtraData();
	ASSERT_EQ(extra.size(), 3u);
	ASSERT_EQ(extra[0].size(), 2u);
	EXPECT_EQ(extra[0][1].unknown0x0, 5u);
	EXPECT_EQ(extra[0][1].unknown0xc, 8u);
	EXPECT_TRUE(extra[1].empty());
	EXPECT_TRUE(extra[2].empty()) << "animation 2's list is ended by its zero marker";

	// The same bytes from a file read the same.
	const auto path = fixture.dir / "body.cbn";
	WriteBytes(path, built.bytes);
	MorphFile fromFile;
	ASSERT_EQ(fromFile.Open(path, fixture.dir.Path()), MorphResult::Success);
	EXPECT_EQ(fromFile.GetBaseAnimationSet().size(), 2u);
	EXPECT_EQ(fromFile.GetVariantAnimationSets()[2].size(), 2u);
	EXPECT_EQ(fromFile.GetHairGroups().size(), 2u);
	EXPECT_EQ(fromFile.GetExtraData()[0].size(), 2u);
}

TEST(MorphFile, OffsetPastTheEndGivesOneZeroAnimation)
{
	Fixture fixture;
	MorphSegmentSpec spec { .animationCount = 3 };
	spec.base = { Animation(1, 1, 1, 1), Animation(2, 1, 1, 1), Animation(3, 1, 1, 1) };
	auto built = BuildMorph(spec);
	// The base offset table starts right after the header with four bytes per animation, so +4 is
	// the entry of the second animation. The new offset lies far beyond the buffer.
	PatchU32(built.bytes, kMorphHeaderSize + 4, 0x7FFFFFF0);
	MorphFile file;
	ASSERT_EQ(fixture.Read(file, built.bytes), MorphResult::Success);
	const auto& base = file.GetBaseAnimationSet();
	// The first reads whole, the second finds nothing, and the failed stream adds
	// nothing more.
	ASSERT_EQ(base.size(), 2u);
	EXPECT_EQ(base[0].header.unknown0x0, 1u);
	EXPECT_EQ(base[1].header.unknown0x0, 0u);
	EXPECT_EQ(base[1].header.frameCount, 0u);
	EXPECT_TRUE(base[1].rotatedJointIndices.empty());
	EXPECT_TRUE(base[1].keyframes.empty());
	// The sections after the base set are read from the same failed stream, so they come back
	// empty while the result is still Success.
	EXPECT_TRUE(file.GetHairGroups().empty());
	EXPECT_EQ(file.GetHairGroupCount(), 0u);
	EXPECT_TRUE(file.GetExtraData()[0].empty());
}

TEST(MorphFile, CorruptCountsAreBoundedByTheData)
{
	constexpr uint32_t kHuge = 1'000'000'000;
	struct Case
	{
		std::string name;
		MorphSegmentSpec spec;
	};
	MorphSegmentSpec frames { .animationCount = 1 };
	frames.base = { Animation(1, 1, 0, 0) };
	frames.base[0]->frameCount = kHuge;
	// Without joints a keyframe takes no bytes, so running out of data would not by itself stop a
	// loop over a billion frames. This case needs a bound of its own, unlike the one above it,
	// where each frame needs an euler triple.
	MorphSegmentSpec emptyFrames { .animationCount = 1 };
	emptyFrames.base = { Animation(1, 0, 0, 0) };
	emptyFrames.base[0]->frameCount = kHuge;
	MorphSegmentSpec rotated { .animationCount = 1 };
	rotated.base = { Animation(1, 0, 0, 0) };
	rotated.base[0]->rotatedJointCount = kHuge;
	MorphSegmentSpec translated { .animationCount = 1 };
	translated.base = { Animation(1, 1, 0, 1) };
	translated.base[0]->translatedJointCount = kHuge;
	MorphSegmentSpec groups { .hairGroupCount = kHuge };
	MorphSegmentSpec hairs;
	hairs.hairGroups = { { .hairCount = kHuge } };
	const std::vector<Case> cases = {
		{ "frames", frames },          { "frames without joints", emptyFrames },
		{ "rotated joints", rotated }, { "translated joints", translated },
		{ "hair groups", groups },     { "hairs", hairs },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		WriteText(dir / "hndspec1.txt", MorphSpecText(1, { "=C", "aA" }));
		const auto bytes = BuildMorph(c.spec).bytes;
		MorphFile file;
		ASSERT_EQ(file.OpenFromBuffer(bytes, dir.Path()), MorphResult::Success);
		// Counts the elements of each list that a corrupt count could inflate, nested ones
		// included, so that one comparison covers all six cases.
		size_t elements = file.GetHairGroups().size();
		for (const auto& group : file.GetHairGroups())
		{
			elements += group.hairs.size();
		}
		for (const auto& animation : file.GetBaseAnimationSet())
		{
			elements += animation.keyframes.size() + animation.rotatedJointIndices.size() +
			            animation.translatedJointIndices.size();
			for (const auto& keyframe : animation.keyframes)
			{
				elements += keyframe.eulerAngles.size() + keyframe.translations.size();
			}
		}
		// Never more elements than there are bytes.
		EXPECT_LE(elements, bytes.size());
	}
}

TEST(MorphFile, ReadAnimationSetSkipsZeroEntries)
{
	Fixture fixture;
	MorphSegmentSpec spec { .animationCount = 3 };
	spec.base = { std::nullopt, Animation(5, 1, 0, 1), Animation(6, 0, 0, 0) };
	const auto built = BuildMorph(spec);
	MorphFile file;
	ASSERT_EQ(fixture.Read(file, built.bytes), MorphResult::Success);

	// The stream holds the whole segment from its first byte, because the offsets in the table
	// count from there and not from the end of the header.
	std::istringstream stream(std::string(built.bytes.begin(), built.bytes.end()));
	std::vector<MorphAnimation> set;
	// Only the middle offset is set, and it belongs to the third animation, tagged 6. The zeros on
	// both sides must add nothing, so the set ends up with one entry.
	file.ReadAnimationSet(stream, { 0, built.baseTable[2], 0 }, set);
	ASSERT_EQ(set.size(), 1u);
	EXPECT_EQ(set[0].header.unknown0x0, 6u);
}

// Writes the fuzz target's seed segments: run with --gtest_also_run_disabled_tests
// and MORPH_CORPUS=<fuzz/corpus/morph> when the builder changes.
TEST(MorphFile, DISABLED_WriteFuzzCorpus)
{
	const char* folder = std::getenv("MORPH_CORPUS");
	// The assertion leaves the test before the null pointer can reach create_directories or the
	// path constructor.
	ASSERT_NE(folder, nullptr);
	std::filesystem::create_directories(folder);
	for (const auto& [name, bytes] : MorphFuzzSeeds())
	{
		WriteBytes(std::filesystem::path(folder) / name, bytes);
	}
}

// The seeds read cleanly against the fuzz target's spec file.
TEST(MorphFile, FuzzSeedsRead)
{
	TempDir dir;
	// The same text goes under both family names, so a seed finds its spec file whichever family
	// its first word selects. Both names carry version 1.
	WriteText(dir / "hndspec1.txt", MorphFuzzSpecText());
	WriteText(dir / "ctrspec1.txt", MorphFuzzSpecText());
	for (const auto& [name, bytes] : MorphFuzzSeeds())
	{
		MorphFile file;
		EXPECT_EQ(file.OpenFromBuffer(bytes, dir.Path()), MorphResult::Success) << name;
	}
}
