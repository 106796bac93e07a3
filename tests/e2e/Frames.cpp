/*
 * Decodes a PNG screenshot into RGBA bytes and scores how far apart two such frames are, an
 * unreadable one counting as wholly different.
 */
#include "Frames.h"

#include <cstdlib>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace velmorand::testing::e2e
{

Image ReadPng(const std::filesystem::path& path)
{
	Image image;
	int channels = 0;
	// The 4 forces four channels whatever the file holds, as the size below assumes.
	stbi_uc* pixels = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 4);
	if (pixels != nullptr)
	{
		image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
		stbi_image_free(pixels);
	}
	return image;
}

double MeanDifference(const Image& a, const Image& b)
{
	// Two empty frames match in size and would divide zero by zero below.
	if (a.rgba.empty() || a.rgba.size() != b.rgba.size())
	{
		return 255.0;
	}
	uint64_t sum = 0;
	for (size_t i = 0; i < a.rgba.size(); ++i)
	{
		// Signed, so 10 against 250 adds 240.
		sum += static_cast<uint64_t>(std::abs(int { a.rgba[i] } - int { b.rgba[i] }));
	}
	return static_cast<double>(sum) / static_cast<double>(a.rgba.size());
}

} // namespace velmorand::testing::e2e
