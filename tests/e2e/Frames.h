#pragma once
// The frames the game's screenshots hold, as a test looks at them.

#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <vector>

namespace velmorand::testing::e2e
{

struct Image
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgba;
	[[nodiscard]] glm::ivec3 At(int x, int y) const
	{
		const auto* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
		return { p[0], p[1], p[2] };
	}
};

// The PNG file's pixels as RGBA; empty when it cannot be read.
Image ReadPng(const std::filesystem::path& path);

// The mean difference of the two frames' channels, 0 to 255 (255 when their sizes differ).
double MeanDifference(const Image& a, const Image& b);

} // namespace velmorand::testing::e2e
