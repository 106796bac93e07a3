#pragma once
// Opening a path for reading only when it names a regular file (or a link to
// one). A directory opens as a stream whose measured size is 2^63 - 1 and whose
// every read fails, and devices and pipes have no size at all: none of them is
// a data file, and a reader handed one would chase sizes that are not there.

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmorand
{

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

} // namespace velmorand
