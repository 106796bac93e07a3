// What the loads charge for a block is what glibc's malloc, which the game runs on,
// holds for it: asked of glibc itself, in every build.

#include "fixtures/HeldHeap.h"

#include <gtest/gtest.h>
#include <string>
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
// game's allocator holds it grows by that.
TEST(HeapHeld, AStringHoldsItsBlockOnceItLeavesItsRoom)
{
	for (const uint64_t length : { 0, 15, 16, 40, 41, 100, 255 })
	{
		SCOPED_TRACE(length);
		const int64_t before = HeldHeapBytes();
		const std::string text(length, 'x');
		const int64_t held = HeldHeapBytes() - before;
		EXPECT_EQ(text.size(), length);
		EXPECT_EQ(StringHeld(length), static_cast<uint64_t>(held));
		EXPECT_EQ(StringHeld(length), length <= 15 ? 0 : GlibcHolds(length + 1));
	}
}

} // namespace
} // namespace velmorand::load
