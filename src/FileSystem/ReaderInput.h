#pragma once
// A format reader's input from the file system: the file the search finds, opened as
// a stream. A file that is found but does not open (no permission, no descriptor
// left) is every reader's result 1, "Could not open file.", with the system's reason,
// never a stream that reads as empty and so passes for a file too small.

#include "FileSystem/FileSystemInterface.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmorand::filesystem
{

// Raised by FileSystemInterface::OpenIfstream for a found file that does not open:
// what() is "Could not open file. (<reason>)".
class OpenFailure : public std::runtime_error
{
public:
	explicit OpenFailure(const std::string& reason);
	[[nodiscard]] const std::string& Reason() const { return _reason; }

private:
	std::string _reason;
};

// The result of `read` (a format reader's ReadFile) on the game file at `path`,
// whose stream is closed afterwards. A file found but not opened is not read: the
// result is the readers' 1 and `reason` says why. A file not found, a directory or a
// special file raise as OpenIfstream does.
template <typename Result, typename Read>
Result ReadGameFile(const FileSystemInterface& fileSystem, const std::filesystem::path& path, std::string& reason,
                    const Read& read)
{
	std::unique_ptr<std::istream> stream;
	try
	{
		stream = fileSystem.OpenIfstream(path);
	}
	catch (const OpenFailure& failure)
	{
		reason = failure.Reason();
		return static_cast<Result>(1); // "Could not open file." in every reader
	}
	return read(*stream);
}

} // namespace velmorand::filesystem
