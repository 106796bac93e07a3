/*
 * Builds small ANM images in memory, damages chosen words and checks the result and the keyframes
 * that ANMFile gives. A keyframe is reached by three offsets: a frame table entry leads to a first
 * hop, that to a second hop, and that to the keyframe body. A body is a bone count, a time and 48
 * bytes per bone. The later tests lead several table entries to one body, or let bodies overlap,
 * to pin down when bones are shared and when an image is refused.
 */
#include "fixtures/ANMBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/LoadWork.h"
#include "velmorand/anm/ANMFile.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace velmorand;
using namespace velmorand::testing;
using anm::ANMFile;
using anm::ANMResult;

namespace
{

// Gives the two keyframes different times and bone counts, so a mix-up shows. Each bone holds 0 to
// 11 in order, so a value tells its place: columns[3][2] is 3 * 3 + 2 = 11.
ANMSpec TwoFrames()
{
	ANMSpec spec;
	spec.name = "walk";
	spec.duration = 80;
	spec.unknown0x20 = 0x20;
	spec.floats = { 1, 2, 3, 4, 5 };
	std::array<float, 12> bone {};
	for (int i = 0; i < 12; ++i)
	{
		bone[static_cast<size_t>(i)] = static_cast<float>(i);
	}
	spec.keyframes = { { 0, { bone, bone, bone } }, { 40, { bone } } };
	return spec;
}

} // namespace

TEST(ANMFile, ResultTexts)
{
	EXPECT_EQ(anm::ResultToStr(ANMResult::Success), "Success");
	EXPECT_EQ(anm::ResultToStr(ANMResult::OpenFailed), "Could not open file.");
	EXPECT_EQ(anm::ResultToStr(ANMResult::FileTooSmall), "File too small to be a valid ANM file.");
	EXPECT_EQ(anm::ResultToStr(static_cast<ANMResult>(7)), "File too small to be a valid ANM file.");
}

TEST(ANMFile, CraftedFilesGiveTheirResult)
{
	const auto built = BuildANM(TwoFrames());
	const auto size = static_cast<uint32_t>(built.bytes.size());
	// Makes a patch that overwrites one 32-bit word. It captures by value because the patch runs
	// after set has returned.
	const auto set = [](size_t position, uint32_t value)
	{ return [=](std::vector<uint8_t>& b) { PatchU32(b, position, value); }; };
	struct Case
	{
		const char* what;
		std::function<void(std::vector<uint8_t>&)> patch;
		ANMResult expected;
	};
	// 83 bytes is one short of the 84-byte header. A frame count of 0x40000000 times 4 bytes is
	// 2^32, which would wrap to 0 in 32-bit arithmetic. A table at size - 4 has room for one of
	// its two entries, and a hop at size - 3 lacks one byte.
	const std::vector<Case> cases {
		{ "valid", [](auto&) {}, ANMResult::Success },
		{ "83 bytes", [](auto& b) { b.resize(83); }, ANMResult::FileTooSmall },
		{ "frame count past the end", set(kANMFrameCountField, 0x40000000), ANMResult::FileTooSmall },
		{ "frame table past the end", set(kANMFramesBaseField, size - 4), ANMResult::FileTooSmall },
		{ "first hop past the end", set(built.framesBase + 4, size), ANMResult::FileTooSmall },
		{ "second hop past the end", set(built.firstHops[0], size - 3), ANMResult::FileTooSmall },
		{ "keyframe past the end", set(built.secondHops[1], size - 4), ANMResult::FileTooSmall },
		{ "bone count past the end", set(built.keyframes[1], 2), ANMResult::FileTooSmall },
		{ "bone count huge", set(built.keyframes[0], 0xFFFFFFFF), ANMResult::FileTooSmall },
	};
	for (const auto& c : cases)
	{
		// Each case patches its own copy, so damage does not add up and the offsets from built
		// stay right.
		auto bytes = built.bytes;
		c.patch(bytes);
		ANMFile file;
		EXPECT_EQ(file.OpenFromBuffer(bytes), c.expected) << c.what;
		EXPECT_EQ(file.IsLoaded(), c.expected == ANMResult::Success) << c.what;
	}
}

TEST(ANMFile, KeyframesThroughThreeHops)
{
	const auto built = BuildANM(TwoFrames());
	ANMFile file;
	ASSERT_EQ(file.OpenFromBuffer(built.bytes), ANMResult::Success);
	const auto& header = file.GetHeader();
	EXPECT_STREQ(header.name.data(), "walk");
	EXPECT_EQ(header.animation_duration, 80u);
	EXPECT_EQ(header.frameCount, 2u);
	EXPECT_EQ(header.framesBase, 84u); // the table entries at 84 and 88
	EXPECT_EQ(header.unknown0x20, 0x20u);
	EXPECT_FLOAT_EQ(header.unknown0x34, 5);

	const auto& frames = file.GetKeyframes();
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_EQ(frames[0].time, 0u);
	ASSERT_EQ(frames[0].bones.size(), 3u); // 144 bytes of transforms
	EXPECT_FLOAT_EQ(frames[0].bones[2].columns[3][2], 11);
	EXPECT_FLOAT_EQ(frames[0].bones[2].columns[1][0], 3);
	EXPECT_EQ(frames[1].time, 40u);
	ASSERT_EQ(frames[1].bones.size(), 1u);
}

TEST(ANMFile, MinimalAndUnterminatedNames)
{
	ANMSpec spec;
	// 32 characters fill the name field with no terminating zero, so the name is read through
	// Name() and not as a C string.
	spec.name = std::string(32, 'N');
	const auto bytes = BuildANM(spec).bytes;
	ASSERT_EQ(bytes.size(), 84u);
	ANMFile file;
	ASSERT_EQ(file.OpenFromBuffer(bytes), ANMResult::Success);
	EXPECT_TRUE(file.GetKeyframes().empty());
	EXPECT_EQ(file.GetHeader().Name(), std::string(32, 'N'));
}

TEST(ANMFile, OpenByPath)
{
	TempDir dir;
	WriteBytes(dir / "a.anm", BuildANM(TwoFrames()).bytes);
	ANMFile file;
	EXPECT_EQ(file.Open(dir / "a.anm"), ANMResult::Success);
	EXPECT_EQ(file.GetKeyframes().size(), 2u);
	ANMFile missing;
	EXPECT_EQ(missing.Open(dir / "none.anm"), ANMResult::OpenFailed);
}

// Keyframes that the frame table leads to one place are read once and share
// their bones; distinct keyframes whose bones overlap could make a small image
// stand for a huge one and are refused.
TEST(ANMFile, KeyframesNamedTwiceShareTheirBones)
{
	const auto built = BuildANM(TwoFrames());
	auto bytes = built.bytes;
	// Leads the second frame to the first body, so its time becomes 0 and its bone count 3.
	PatchU32(bytes, built.secondHops[1], built.keyframes[0]);
	ANMFile file;
	ASSERT_EQ(file.OpenFromBuffer(bytes), ANMResult::Success);
	const auto& frames = file.GetKeyframes();
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_EQ(frames[1].time, 0u);
	ASSERT_EQ(frames[1].bones.size(), 3u);
	EXPECT_TRUE(frames[1].bones.SharesStoreWith(frames[0].bones));
	EXPECT_FLOAT_EQ(frames[1].bones[2].columns[3][2], 11);

	// 1,000 keyframes, each starting 4 bytes after the last, all reading the same
	// run of 1,000 bones: 48 MB of bones from a 64 KB image.
	constexpr uint32_t n = 1000;
	constexpr uint32_t bones = 1000;
	// 21 zero words make the 84-byte header; the field offsets are in bytes, hence the division by
	// 4.
	std::vector<uint32_t> words(21, 0);
	words[kANMFrameCountField / 4] = n;
	words[kANMFramesBaseField / 4] = 84;
	// The table is followed by the first hops, the second hops and the bodies: with n = 1000 they
	// start at 4084, 8084 and 12084.
	const uint32_t hops = 84 + 4 * n;
	const uint32_t bodies = 84 + 12 * n;
	for (uint32_t k = 0; k < n; ++k)
	{
		words.push_back(hops + 4 * k);
	}
	for (uint32_t k = 0; k < n; ++k)
	{
		words.push_back(hops + 4 * n + 4 * k);
	}
	for (uint32_t k = 0; k < n; ++k)
	{
		words.push_back(bodies + 4 * k);
	}
	// Every filler word is 1000, so a body starting at any of them reads a count of 1000 bones.
	// The last body starts at word 999 and needs 2 + 12,000 words, which fit in the 13,002 here.
	// Each keyframe alone is thus within the image, and the overlap is what gets it refused.
	words.resize(words.size() + n + 2 + 12 * bones, bones);
	std::vector<uint8_t> image(words.size() * 4);
	std::memcpy(image.data(), words.data(), image.size());
	ANMFile overlapping;
	EXPECT_EQ(overlapping.OpenFromBuffer(image), ANMResult::FileTooSmall);
	EXPECT_FALSE(overlapping.IsLoaded());
}

// A frame table is read at whatever length its image holds, past 65,536 entries too:
// each keyframe it names again shares the one body, and only a table longer than its
// image is refused, before a keyframe is made.
TEST(ANMFile, AFrameTableOfAnyLengthItsImageHoldsIsRead)
{
	constexpr uint32_t entries = 1u << 20;
	ANMFile full;
	ASSERT_EQ(full.OpenFromBuffer(BuildANMNamingOneKeyframe(entries)), ANMResult::Success);
	ASSERT_EQ(full.GetKeyframes().size(), entries);
	EXPECT_TRUE(full.GetKeyframes().back().bones.SharesStoreWith(full.GetKeyframes().front().bones));

	auto past = BuildANMNamingOneKeyframe(entries);
	// Claims 4,194,304 entries, 16 MB of table, in an image built for a quarter of that.
	const uint32_t more = entries * 4;
	std::memcpy(past.data() + offsetof(anm::ANMHeader, frameCount), &more, sizeof more);
	// The work counter keeps running, so only the difference counts. Under 16 units shows that the
	// entries were not walked before the refusal.
	const uint64_t before = load::WorkCharged();
	ANMFile refused;
	EXPECT_EQ(refused.OpenFromBuffer(past), ANMResult::FileTooSmall);
	EXPECT_FALSE(refused.IsLoaded());
	EXPECT_TRUE(refused.GetKeyframes().empty());
	EXPECT_LT(load::WorkCharged() - before, 16u);
}
