#pragma once
// What the allocator the game runs on (glibc's malloc on x86-64) holds for a block
// asked of it: the block and its 8-byte header rounded up to 16 bytes, 32 at the
// least. Many small blocks (names, short lists) hold much more than was asked, so what
// builds them is charged by this, not by their sizes.

#include <algorithm>
#include <cstdint>
#include <string>

namespace velmorand::load
{

[[nodiscard]] constexpr uint64_t HeapHeld(uint64_t bytes)
{
	constexpr uint64_t overhead = 8 + 15;
	return bytes > UINT64_MAX - overhead ? UINT64_MAX : std::max<uint64_t>(32, (bytes + overhead) & ~uint64_t { 15 });
}

// What a list of `count` items of `each` bytes, made at its size, holds: its block,
// none while it is empty.
[[nodiscard]] constexpr uint64_t ListHeld(uint64_t count, uint64_t each)
{
	return count == 0 || each == 0 ? 0 : HeapHeld(count * each);
}

// What a string of `length` bytes, made at its length, holds past its own room: none
// while it fits in place, else its block with the NUL.
[[nodiscard]] inline uint64_t StringHeld(uint64_t length)
{
	static const uint64_t inPlace = std::string().capacity();
	return length <= inPlace ? 0 : HeapHeld(length + 1);
}

} // namespace velmorand::load
