#pragma once
// Writing a tool's output file whole, or saying why it was not: one line on
// standard error, "<path>: could not be written: <the system's reason>". A regular
// file is written beside its target and takes its place only once it is whole, so a
// failure at any point (a full disk, a file-size limit, a kill) leaves the earlier
// file as it was; a device or a pipe is written where it is, and /dev/stdout as the
// open descriptor it is.

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <velmorand/output/WholeFile.h>

namespace velmorand::tools
{

// Before an output is opened for writing (created or truncated): true when it is
// none of the inputs, else "<output>: is also an input" on standard error and
// false. The files are compared, not their names, so another spelling of the path,
// a symbolic or a hard link is the same file; an output that does not exist yet is
// compared by its resolved path. Empty inputs (options not given) are skipped.
bool OutputIsNoInput(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs);

// Before anything is printed: true when standard output is none of the inputs, else
// "<input>: is also standard output" on standard error and false, so that a listing
// never lands in a file still to be read (`read a b >> b`). Judged by the file the
// descriptor has open; names that are no file ("stdin") are skipped.
bool StandardOutputIsNoInput(const std::vector<std::filesystem::path>& inputs);

// Writes the bytes as the whole content of the path. Empty when every byte reached
// the file, else why not (a full disk may fail only at the close).
std::string WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

// The reason of a write that failed with the system's error number (errno); 0 when
// the system gave none.
std::string WriteFailure(int error);

// The reason of a write that failed in the system's words; empty stays empty.
std::string WriteFailure(const std::string& systemReason);

// The exit code of writing an output file: Success, or Failure after
// "<path>: <reason>" on standard error. Empty reason: written.
int WriteExitCode(const std::filesystem::path& path, const std::string& reason);

// Runs a writer of a format library, which opens the path it is given with a
// standard stream and reports only whether it wrote the whole file, and gives the
// exit code, the system's reason named when it failed. The writer writes into the
// new file beside `target`, or into memory for a target written where it is
// (write(path) -> bool written); a failed write removes it.
template <typename Write> int WriteWith(const std::filesystem::path& target, Write&& write)
{
	output::WholeFile output(target);
	const auto path = output.Path();
	if (path.empty())
	{
		return WriteExitCode(target, WriteFailure(output.Failure()));
	}
	errno = 0;
	const bool written = write(path);
	const int error = errno;
	if (!written)
	{
		output.Discard();
		return WriteExitCode(target, WriteFailure(error));
	}
	return WriteExitCode(target, WriteFailure(output.Commit()));
}

} // namespace velmorand::tools
