#pragma once
// Opening a path for reading only when it names a regular file (or a link to
// one). A directory opens as a stream whose measured size is 2^63 - 1 and whose
// every read fails, and devices and pipes have no size at all: none of them is
// a data file, and a reader handed one would chase sizes that are not there.
// What does not open is said in the system's words, by the readers, the tools and
// the game alike.

#include "velmorand/FileKind.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmorand
{

// What every format reader says of a file that does not open (its result 1).
inline constexpr std::string_view OpenFailedText = "Could not open file.";

inline bool IsRegularFile(const std::filesystem::path& path)
{
	std::error_code error;
	return std::filesystem::is_regular_file(path, error);
}

// Opens the stream on the path with the mode; false when the path is no regular
// file or does not open.
inline bool OpenRegularFile(std::ifstream& stream, const std::filesystem::path& path,
                            std::ios_base::openmode mode = std::ios::binary)
{
	if (!IsRegularFile(path))
	{
		return false;
	}
	stream.open(path, mode);
	return stream.is_open();
}

// Why the path does not open as a regular file for reading, in the system's words
// ("No such file or directory", "Is a directory", "Permission denied"; a pipe or a
// device is named as what it is); empty when it opens. Nothing is opened that could
// block: a pipe is named from its status alone.
inline std::string OpenFailureReason(const std::filesystem::path& path)
{
	struct stat info
	{
	};
	if (::stat(path.c_str(), &info) != 0)
	{
		return std::strerror(errno);
	}
	if (S_ISDIR(info.st_mode))
	{
		return std::strerror(EISDIR);
	}
	if (const auto kind = SpecialFileKind(path); !kind.empty())
	{
		return "Is " + kind + ", not a regular file";
	}
	const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (descriptor < 0)
	{
		return std::strerror(errno);
	}
	::close(descriptor);
	return {};
}

// The text with the system's reason after it in parentheses, "Could not open file.
// (Permission denied)"; the text alone when there is no reason.
inline std::string WithReason(std::string_view text, std::string_view reason)
{
	std::string said(text);
	if (!reason.empty())
	{
		said.append(" (").append(reason).append(")");
	}
	return said;
}

} // namespace velmorand
