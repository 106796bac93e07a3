#pragma once
// What the allocator the game runs on (glibc's malloc on x86-64) holds for a block
// asked of it: the block and its 8-byte header rounded up to 16 bytes, 32 at the
// least. Many small blocks (names, short lists) hold much more than was asked, so what
// builds them is charged by this, not by their sizes.

#include <algorithm>
#include <cstdint>
#include <filesystem>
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

// What a path holds past its own room: its text and, where it has several parts, their
// list as the C++ library keeps it (two counts, then each part with its place), each
// part a path with a text of its own.
[[nodiscard]] inline uint64_t PathHeld(const std::filesystem::path& path)
{
	uint64_t parts = 0;
	uint64_t partTexts = 0;
	for (const auto& part : path)
	{
		++parts;
		partTexts += StringHeld(part.native().capacity());
	}
	const uint64_t text = StringHeld(path.native().capacity());
	if (parts < 2)
	{
		return text;
	}
	constexpr uint64_t listHeader = 8;
	return text + partTexts + HeapHeld(listHeader + parts * (sizeof(std::filesystem::path) + sizeof(size_t)));
}

} // namespace velmorand::load
