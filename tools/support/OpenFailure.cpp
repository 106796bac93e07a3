/*
 * Explains why a path cannot be read as a regular file, by testing that it exists, what kind it is
 * and whether it opens, and gives an empty string when all three succeed.
 */
#include "velmorand/tools/Options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmorand::tools
{

std::string OpenFailureReason(const std::filesystem::path& path)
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
	// The readers take regular files only: a pipe would block and a device has no size.
	constexpr std::pair<mode_t, const char*> kinds[] = {
		{ S_IFIFO, "Is a FIFO, not a regular file" },
		{ S_IFCHR, "Is a character device, not a regular file" },
		{ S_IFBLK, "Is a block device, not a regular file" },
		{ S_IFSOCK, "Is a socket, not a regular file" },
	};
	for (const auto& [kind, text] : kinds)
	{
		if ((info.st_mode & S_IFMT) == kind)
		{
			return text;
		}
	}
	// Tried last: stat also succeeds on a file without read permission, and opening a FIFO could
	// block.
	const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
	{
		return std::strerror(errno);
	}
	::close(descriptor);
	return {};
}

} // namespace velmorand::tools
