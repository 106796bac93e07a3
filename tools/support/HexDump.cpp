#include "velmorand/tools/HexDump.h"

#include <cstdio>
#include <unistd.h>

namespace velmorand::tools
{

namespace
{
void PrintRow(const uint8_t* data, size_t offset, size_t count, bool styled)
{
	std::printf("%04X |", static_cast<unsigned>(offset));
	for (size_t i = 0; i < count; ++i)
	{
		const uint8_t byte = data[offset + i];
		if (styled)
		{
			std::printf(" \33[%dm%02X\33[0m", byte == 0 ? 2 : 1, byte);
		}
		else
		{
			std::printf(" %02X", byte);
		}
	}
	std::printf("\n");
}
} // namespace

int PrintRawBytes(const uint8_t* data, size_t size)
{
	// The attributes are for a reader at a terminal; a pipe or a file gets the bytes alone.
	const bool styled = isatty(fileno(stdout)) != 0;
	std::printf("       00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n");
	std::printf("     ,------------------------------------------------\n");
	const size_t fullRows = size / 16;
	for (size_t row = 0; row < fullRows; ++row)
	{
		PrintRow(data, row * 16, 16, styled);
	}
	if (size % 16 != 0)
	{
		PrintRow(data, fullRows * 16, size % 16, styled);
	}
	return 0;
}

} // namespace velmorand::tools
