#pragma once
// Writing a tool's output file whole, or knowing that it was not.

#include <filesystem>
#include <string>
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

// The exit code of writing an output file: Success, or Failure after "Could not
// write <shown>" on standard error (shown: the path as the tool names it).
int WriteExitCode(bool written, const std::string& shown);

} // namespace velmorand::tools
