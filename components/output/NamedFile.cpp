#include "velmorand/output/NamedFile.h"

#include <charconv>
#include <string>
#include <system_error>

namespace velmorand::output
{
namespace
{
namespace fs = std::filesystem;

// Deeper than this is a loop, which the system refuses at 40 too.
constexpr int k_MostLinks = 40;

// The descriptor a path such as /proc/self/fd/1 names: a number in this process's own
// descriptor folder, however that folder is spelt (/dev/fd, /proc/<pid>/fd).
int OwnDescriptor(const fs::path& path)
{
	const auto name = path.filename().string();
	int descriptor = -1;
	const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
	if (name.empty() || error != std::errc() || end != name.data() + name.size() || descriptor < 0)
	{
		return -1;
	}
	std::error_code folderError;
	std::error_code ownError;
	const auto folder = fs::canonical(path.parent_path(), folderError);
	const auto own = fs::canonical("/proc/self/fd", ownError);
	return !folderError && !ownError && folder == own ? descriptor : -1;
}
} // namespace

LinkEnd FollowLinks(const fs::path& path)
{
	LinkEnd end { path };
	std::error_code error;
	for (int hops = 0; hops <= k_MostLinks; ++hops)
	{
		// Checked before the link is read: the descriptor's own link names the file it
		// has open, which is not where it writes.
		if (const int descriptor = OwnDescriptor(end.path); descriptor >= 0)
		{
			end.descriptor = descriptor;
			return end;
		}
		if (hops == k_MostLinks || !fs::is_symlink(end.path, error))
		{
			break;
		}
		auto next = fs::read_symlink(end.path, error);
		if (error)
		{
			break;
		}
		end.path = next.is_absolute() ? std::move(next) : end.path.parent_path() / next;
	}
	return end;
}

fs::path Resolved(const fs::path& path)
{
	std::error_code error;
	const auto followed = FollowLinks(fs::absolute(path, error)).path;
	auto resolved = fs::weakly_canonical(followed, error);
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
