// Writes the seed images of the sky555 corpus from the test fixture builder:
// sky555_corpus <fuzz/corpus/sky555 folder>. Small valid images of several shapes,
// and one file for each way a header can fail its file or the sky's 256 x 256.
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmorand::testing;

namespace
{
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size)
{
	bytes.resize(size);
	return bytes;
}

// A header that names width x height, followed by only `texelBytes` bytes.
std::vector<uint8_t> Claiming(uint32_t width, uint32_t height, std::size_t texelBytes)
{
	auto bytes = Build555(0, 0, 0);
	std::memcpy(bytes.data() + 4, &width, sizeof(width));
	std::memcpy(bytes.data() + 8, &height, sizeof(height));
	bytes.resize(bytes.size() + texelBytes, 0x5A);
	return bytes;
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: sky555_corpus <folder>\n");
		return 1;
	}
	const std::filesystem::path folder = argv[1];
	std::filesystem::create_directories(folder);
	const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes)
	{ WriteBytes(folder / name, bytes); };

	write("empty.555", Build555(0, 0, 0));
	write("one.555", Build555(1, 1, 0x7FFF));
	write("small.555", Build555(4, 3, 0x1234));
	write("row.555", Build555(256, 1, 0x0421));    // the sky's width, not its height
	write("column.555", Build555(1, 256, 0x0842)); // the sky's height, not its width
	auto trailing = Build555(2, 2, 0x001F);
	trailing.insert(trailing.end(), { 1, 2, 3, 4, 5, 6 });
	write("trailing.555", trailing);

	write("header-cut.555", Cut(Build555(4, 3, 0x1234), 15));
	write("texels-cut.555", Cut(Build555(4, 3, 0x1234), 16 + 4 * 3 * 2 - 1));
	write("sky-size-cut.555", Claiming(256, 256, 64));
	write("wraps.555", Claiming(0x10000, 0x10000, 16)); // width x height x 2 is 0 in 32 bits
	write("huge.555", Claiming(0xFFFFFFFF, 0xFFFFFFFF, 16));
	return 0;
}
