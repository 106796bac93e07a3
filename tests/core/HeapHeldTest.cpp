// What the loads charge for a block is what glibc's malloc, which the game runs on,
// holds for it: asked of glibc itself, in every build.

#include "fixtures/HeldHeap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <velmorand/HeapHeld.h>

namespace velmorand::load
{
namespace
{

TEST(HeapHeld, ABlockHoldsWhatGlibcHoldsForIt)
{
	for (const uint64_t bytes : { 0, 1, 8, 24, 25, 40, 41, 56, 57, 100, 255, 256, 1000, 4096, 65535 })
	{
		SCOPED_TRACE(bytes);
		EXPECT_EQ(HeapHeld(bytes), GlibcHolds(bytes));
	}
	EXPECT_EQ(ListHeld(0, 32), 0u);
	EXPECT_EQ(ListHeld(8, 0), 0u);
	EXPECT_EQ(ListHeld(8, 32), GlibcHolds(256));
}

// A string past its own room holds a block of its length and NUL; the heap as the
// game's allocator holds it grows by that, string after string.
TEST(HeapHeld, AStringHoldsItsBlockOnceItLeavesItsRoom)
{
	constexpr size_t strings = 2000;
	for (const uint64_t length : { 0, 15, 16, 40, 41, 100, 255 })
	{
		SCOPED_TRACE(length);
		std::vector<std::string> texts;
		texts.reserve(strings);
		const int64_t before = HeldHeapBytes();
		for (size_t i = 0; i < strings; ++i)
		{
			texts.emplace_back(length, 'x');
		}
		const double each = static_cast<double>(HeldHeapBytes() - before) / strings;
		EXPECT_NEAR(each, static_cast<double>(StringHeld(length)), 1.0);
		EXPECT_EQ(StringHeld(length), length <= 15 ? 0 : GlibcHolds(length + 1));
	}
}

} // namespace
} // namespace velmorand::load
