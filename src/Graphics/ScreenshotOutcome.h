#pragma once
// What became of one screenshot the rendering layer handed back.

#include <string>

namespace velmorand::graphics
{

struct ScreenshotOutcome
{
	std::string path;
	// Why no file was written at the path, as it was logged; empty once it is saved.
	std::string failure;
};

} // namespace velmorand::graphics
