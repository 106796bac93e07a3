/*
 * Turns a byte range into rows of text with an address, hexadecimal pairs and ASCII. FormatRow
 * does the formatting for both entry points: HexViewRow returns one row as a string, while HexView
 * draws the rows a list clipper asks for. AddressDigits fixes the address width from the whole
 * range before a row is formatted, so the columns agree from row to row.
 */
#include "Debug/HexView.h"

#include <algorithm>
#include <array>
#include <climits>
#include <imgui.h>

namespace velmorand::debug::gui
{

namespace
{

constexpr char HexDigits[] = "0123456789ABCDEF";

// Address digits, then 16 times "XX " with one more space after the eighth, a space, 16 characters.
constexpr size_t MaxAddressDigits = sizeof(size_t) * 2;
// With an 8-byte size_t this is 16 + 2 + 48 + 1 + 1 + 16 = 84 characters. There is no room for a
// terminator, so callers must use the returned length.
constexpr size_t MaxRowLength = MaxAddressDigits + 2 + HexViewBytesPerRow * 3 + 1 + 1 + HexViewBytesPerRow;

constexpr int MinAddressDigits = 4;

int AddressDigits(size_t size, size_t baseAddress)
{
	// Zero bytes have no last byte, and size - 1 would wrap. From base 0, 65536 bytes end at FFFF
	// and take four digits; one byte more ends at 10000 and takes five.
	const size_t last = size == 0 ? baseAddress : baseAddress + size - 1;
	int digits = 1;
	for (size_t rest = last >> 4; rest != 0; rest >>= 4)
	{
		++digits;
	}
	return std::max(digits, MinAddressDigits);
}

bool Printable(uint8_t byte)
{
	return byte >= 0x20 && byte < 0x7F;
}

// Writes the row into out (at least MaxRowLength bytes); returns its length.
size_t FormatRow(char* out, std::span<const uint8_t> bytes, size_t row, size_t baseAddress, int addressDigits)
{
	const size_t begin = row * HexViewBytesPerRow;
	// Of 20 bytes, row 1 begins at 16 and has 4. A row past the end gets 0, as the subtraction
	// would wrap there.
	const size_t count = begin < bytes.size() ? std::min(HexViewBytesPerRow, bytes.size() - begin) : 0;
	char* p = out;
	const size_t address = baseAddress + begin;
	for (int digit = addressDigits - 1; digit >= 0; --digit)
	{
		*p++ = HexDigits[(address >> (digit * 4)) & 0xF];
	}
	*p++ = ':';
	*p++ = ' ';
	for (size_t i = 0; i < HexViewBytesPerRow; ++i)
	{
		if (i == HexViewBytesPerRow / 2)
		{
			*p++ = ' ';
		}
		// Missing bytes become blanks of the same width, which keeps the ASCII column of a short
		// last row in place.
		if (i < count)
		{
			const uint8_t byte = bytes[begin + i];
			*p++ = HexDigits[byte >> 4];
			*p++ = HexDigits[byte & 0xF];
		}
		else
		{
			*p++ = ' ';
			*p++ = ' ';
		}
		*p++ = ' ';
	}
	*p++ = ' ';
	for (size_t i = 0; i < count; ++i)
	{
		const uint8_t byte = bytes[begin + i];
		*p++ = Printable(byte) ? static_cast<char>(byte) : '.';
	}
	return static_cast<size_t>(p - out);
}

} // namespace

std::string HexViewRow(std::span<const uint8_t> bytes, size_t row, size_t baseAddress)
{
	std::array<char, MaxRowLength> text;
	const size_t length = FormatRow(text.data(), bytes, row, baseAddress, AddressDigits(bytes.size(), baseAddress));
	return { text.data(), length };
}

HexViewRows HexView(const char* id, std::span<const uint8_t> bytes, size_t baseAddress)
{
	HexViewRows drawn;
	if (ImGui::BeginChild(id, ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar))
	{
		const int addressDigits = AddressDigits(bytes.size(), baseAddress);
		// The clipper counts in int; no data section comes near 32 GiB.
		const int rows = static_cast<int>(std::min<size_t>(HexViewRowCount(bytes.size()), INT_MAX));
		std::array<char, MaxRowLength> text;
		ImGuiListClipper clipper;
		clipper.Begin(rows, ImGui::GetTextLineHeightWithSpacing());
		bool first = true;
		while (clipper.Step())
		{
			// A step may bring an empty range, so the first one with rows sets the start. The
			// count adds up the rows of all ranges.
			if (first && clipper.DisplayStart < clipper.DisplayEnd)
			{
				drawn.first = static_cast<size_t>(clipper.DisplayStart);
				first = false;
			}
			for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
			{
				const size_t length =
				    FormatRow(text.data(), bytes, static_cast<size_t>(row), baseAddress, addressDigits);
				ImGui::TextUnformatted(text.data(), text.data() + length);
				++drawn.count;
			}
		}
	}
	// Dear ImGui wants EndChild even when BeginChild returned false.
	ImGui::EndChild();
	return drawn;
}

} // namespace velmorand::debug::gui
