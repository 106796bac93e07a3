#include "velmorand/output/NamedFile.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace velmorand::output
{
namespace
{
namespace fs = std::filesystem;

// Deeper than this is a loop, which the system refuses at 40 too.
constexpr int k_MostLinks = 40;

// The number a path ends in (…/fd/1), or -1.
int NumberNamed(const fs::path& path)
{
	const auto name = path.filename().string();
	int number = -1;
	const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
	return !name.empty() && error == std::errc() && end == name.data() + name.size() ? number : -1;
}

// The descriptor this process has open for writing on the file the path reaches, its
// links followed, or -1. However the path is spelt (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, /proc/thread-self/fd/1, a link to one of them), a descriptor's link
// reaches the file it has open. Where several have it open, the one the path names by
// number, else the lowest. One open only for reading (a /dev/null as standard input) is
// no place to write, and a reopen of its file is.
int OwnDescriptor(const fs::path& path)
{
	struct stat target
	{
	};
	if (::stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode))
	{
		return -1;
	}
	const int named = NumberNamed(path);
	int found = -1;
	std::error_code error;
	for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
	{
		const int descriptor = NumberNamed(it->path());
		struct stat status
		{
		};
		if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || status.st_dev != target.st_dev ||
		    status.st_ino != target.st_ino)
		{
			continue;
		}
		const int flags = ::fcntl(descriptor, F_GETFL);
		if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
		{
			continue;
		}
		if (descriptor == named)
		{
			return descriptor;
		}
		found = found < 0 ? descriptor : std::min(found, descriptor);
	}
	return found;
}

// Whether the link reaches another file than its text names: a link of the kernel's
// own, whose text is what a descriptor has open ("pipe:[…]", "… (deleted)"). A
// link that reaches nothing yet is followed by its text, where a write makes the file.
bool ReachesElsewhere(const fs::path& link, const fs::path& named)
{
	struct stat reached
	{
	};
	struct stat text
	{
	};
	if (::stat(link.c_str(), &reached) != 0)
	{
		return false;
	}
	return ::stat(named.c_str(), &text) != 0 || text.st_dev != reached.st_dev || text.st_ino != reached.st_ino;
}
} // namespace

LinkEnd FollowLinks(const fs::path& path)
{
	LinkEnd end { path };
	std::error_code error;
	// Before any link is read: a descriptor's own link names the file it has open,
	// which is not where it writes (a deleted file, a pipe).
	if (const int descriptor = OwnDescriptor(path); descriptor >= 0)
	{
		end.descriptor = descriptor;
		return end;
	}
	for (int hops = 0; hops <= k_MostLinks; ++hops)
	{
		if (hops == k_MostLinks || !fs::is_symlink(end.path, error))
		{
			break;
		}
		auto next = fs::read_symlink(end.path, error);
		if (error)
		{
			break;
		}
		next = next.is_absolute() ? std::move(next) : end.path.parent_path() / next;
		if (ReachesElsewhere(end.path, next))
		{
			end.onlyThrough = true;
			break;
		}
		end.path = std::move(next);
	}
	return end;
}

fs::path Resolved(const fs::path& path)
{
	std::error_code error;
	const auto end = FollowLinks(fs::absolute(path, error));
	const auto& followed = end.path;
	// The link itself names such a file: its folder is resolved, not its text.
	auto resolved = end.onlyThrough ? fs::weakly_canonical(followed.parent_path(), error) / followed.filename()
	                                : fs::weakly_canonical(followed, error);
	return error ? followed.lexically_normal() : resolved;
}

bool SameFile(const fs::path& a, const fs::path& b)
{
	std::error_code error;
	if (fs::exists(a, error) && fs::exists(b, error))
	{
		return fs::equivalent(a, b, error) && !error;
	}
	return Resolved(a) == Resolved(b);
}

} // namespace velmorand::output
