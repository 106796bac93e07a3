#pragma once
// What became of one screenshot the rendering layer handed back.

#include <cstdint>
#include <string>

namespace velmorand::graphics
{

struct ScreenshotOutcome
{
	std::string path;
	// Why no file was written at the path, as it was logged; empty once it is saved.
	std::string failure;
};

// How a screenshot of that size that was not written at the path is said, with why.
std::string ScreenshotFailure(uint32_t width, uint32_t height, const std::string& path, const std::string& reason);

} // namespace velmorand::graphics
