#pragma once
// A read-only hex view of a byte range: 16 bytes a row with a gap after the
// eighth, the row's address, and the bytes as ASCII with '.' for unprintable ones.
// Only the rows in view are formatted and drawn, so any size costs the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmorand::debug::gui
{

inline constexpr size_t HexViewBytesPerRow = 16;

[[nodiscard]] constexpr size_t HexViewRowCount(size_t size) noexcept
{
	return (size + HexViewBytesPerRow - 1) / HexViewBytesPerRow;
}

// The text of one row, addresses counted from baseAddress. The address takes as many
// hexadecimal digits as the last address needs (at least four), so the rows line up.
[[nodiscard]] std::string HexViewRow(std::span<const uint8_t> bytes, size_t row, size_t baseAddress = 0);

struct HexViewRows
{
	size_t first = 0;
	size_t count = 0;
};

// Draws the view as a child `id` filling the space left; returns the rows drawn.
HexViewRows HexView(const char* id, std::span<const uint8_t> bytes, size_t baseAddress = 0);

} // namespace velmorand::debug::gui
