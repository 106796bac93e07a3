#pragma once
// Writing a tool's output file whole, or saying why it was not: one line on
// standard error, "<path>: could not be written: <the system's reason>".

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::tools
{

// Before an output is opened for writing (created or truncated): true when it is
// none of the inputs, else "<output>: is also an input" on standard error and
// false. The files are compared, not their names, so another spelling of the path,
// a symbolic or a hard link is the same file; an output that does not exist yet is
// compared by its resolved path. Empty inputs (options not given) are skipped.
bool OutputIsNoInput(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs);

// Writes the bytes to the path, created or truncated, and closes it. Empty when
// every byte reached the file, else why not (a full disk fails at the close).
std::string WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

// The reason of a write that failed with the system's error number (errno); 0 when
// the system gave none.
std::string WriteFailure(int error);

// The exit code of writing an output file: Success, or Failure after
// "<path>: <reason>" on standard error. Empty reason: written.
int WriteExitCode(const std::filesystem::path& path, const std::string& reason);

// Runs a writer of a format library, which opens the path itself with a standard
// stream and reports only whether it wrote the file, and gives the exit code, the
// system's reason named when it failed.
template <typename Write> int WriteWith(const std::filesystem::path& path, Write&& write)
{
	errno = 0;
	const bool written = write();
	const int error = errno;
	return WriteExitCode(path, written ? std::string() : WriteFailure(error));
}

} // namespace velmorand::tools
