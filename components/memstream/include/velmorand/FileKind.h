#pragma once
// What a path names, judged by its status: the readers refuse what is no regular
// file, and the writers write a device or a FIFO where it is and refuse a FIFO that
// would block them in its open.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace velmorand
{

// What a path names, from its status with links followed.
enum class FileKind
{
	None, // no status: nothing there, or a folder on the way that may not be searched
	Regular,
	Directory,
	Fifo,
	CharacterDevice,
	BlockDevice,
	Socket,
	Special, // none of the above
};

inline FileKind KindOfFile(const std::filesystem::path& path)
{
	struct stat info
	{
	};
	if (::stat(path.c_str(), &info) != 0)
	{
		return FileKind::None;
	}
	constexpr std::pair<mode_t, FileKind> kinds[] = {
		{ S_IFREG, FileKind::Regular },         { S_IFDIR, FileKind::Directory },   { S_IFIFO, FileKind::Fifo },
		{ S_IFCHR, FileKind::CharacterDevice }, { S_IFBLK, FileKind::BlockDevice }, { S_IFSOCK, FileKind::Socket },
	};
	for (const auto& [mode, kind] : kinds)
	{
		if ((info.st_mode & S_IFMT) == mode)
		{
			return kind;
		}
	}
	return FileKind::Special;
}

// How a kind that is no regular file is said ("a directory", "a FIFO", "a character
// device" ...); empty for a regular file and for no status at all.
inline std::string_view FileKindWords(FileKind kind)
{
	constexpr std::string_view words[] = {
		"", "", "a directory", "a FIFO", "a character device", "a block device", "a socket", "a special file",
	};
	return words[static_cast<std::size_t>(kind)];
}

// What an existing path that is no regular file is, in words; empty for a regular
// file, a link to one, or nothing at all.
inline std::string SpecialFileKind(const std::filesystem::path& path)
{
	return std::string(FileKindWords(KindOfFile(path)));
}

// Opening a FIFO for writing waits for a reader, where no quit reaches the program.
inline bool IsFifo(const std::filesystem::path& path)
{
	return KindOfFile(path) == FileKind::Fifo;
}

} // namespace velmorand
