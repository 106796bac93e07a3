#pragma once
// Which file a path names: its symbolic links followed one by one, also to a file not
// made yet, and whether two paths are one file. The writer, the game's output checks
// and the tools' same-file check all judge a path by these.

#include <filesystem>

namespace velmorand::output
{

// Where a path's links lead. `path` is the name the last link gives, made or not; a
// link into a folder that is not there ends there, as a write through it would.
struct LinkEnd
{
	std::filesystem::path path;
	// The open descriptor of this process that has the file the path reaches open
	// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or any other
	// spelling or link), or -1: the file is then written through the descriptor as it
	// is, which a reopen would not be (it starts over, and may truncate what the
	// descriptor wrote).
	int descriptor = -1;
	// The path is a link of the kernel's own whose text names no path to the file it
	// reaches (another process's descriptor, /proc/<pid>/fd/N, on a pipe, a socket or
	// a deleted file): the file is reached only through the link, opened where it is,
	// and no rename can put a new file in its place.
	bool onlyThrough = false;
};

LinkEnd FollowLinks(const std::filesystem::path& path);

// The absolute, normal name of the file a path names once its links are followed,
// also where the file or a link's target does not exist yet.
std::filesystem::path Resolved(const std::filesystem::path& path);

// Both are one file: by identity where both exist (another spelling, a symbolic or a
// hard link), else by the names they resolve to.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace velmorand::output
