#pragma once
// Writing a tool's output file whole, or knowing that it was not.

#include <filesystem>
#include <string_view>

namespace velmorand::tools
{

enum class OutputResult
{
	Written,
	NotOpened,  // the path could not be created or truncated for writing
	NotWritten, // it opened, but not every byte reached it (a full disk fails at the close)
};

// Writes the bytes to the path, created or truncated, and closes it.
OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace velmorand::tools
