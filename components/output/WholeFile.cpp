#include "velmorand/output/WholeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace velmorand::output
{
namespace
{
// Devices and the process's own streams live here; a rename would replace the link,
// not write where it leads.
bool IsSystemPath(const std::filesystem::path& target)
{
	std::error_code error;
	const auto absolute = std::filesystem::absolute(target, error).lexically_normal().string();
	return !error && (absolute.starts_with("/dev/") || absolute.starts_with("/proc/"));
}

// The mode a plain create would give, or the replaced file's own.
mode_t NewFileMode(const std::filesystem::path& target)
{
	struct stat status
	{
	};
	if (::stat(target.c_str(), &status) == 0)
	{
		return status.st_mode & 07777;
	}
	const mode_t mask = ::umask(0);
	::umask(mask);
	return 0666 & ~mask;
}
} // namespace

// The new file is then removed, instead of left behind by the signal's end.
void MeetFileSizeLimitAsError()
{
	static std::once_flag once;
	std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

WholeFile::WholeFile(const std::filesystem::path& target) : _target(target), _path(target)
{
	MeetFileSizeLimitAsError();
	struct stat status
	{
	};
	if (IsSystemPath(target) || (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)))
	{
		_direct = true;
		return;
	}
	// A link is followed to the file it names, also one not made yet: the new file goes
	// beside that, and a link into a folder that is not there fails as a write through
	// it would, the link kept.
	std::error_code error;
	for (int hops = 0; hops < 40 && std::filesystem::is_symlink(_target, error); ++hops)
	{
		auto next = std::filesystem::read_symlink(_target, error);
		if (error)
		{
			break;
		}
		_target = next.is_absolute() ? std::move(next) : _target.parent_path() / next;
	}
	// The rename would replace a file the program may not write, which a plain
	// create-or-truncate refuses: refuse it the same way.
	if (::faccessat(AT_FDCWD, _target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
	{
		_failure = SystemReason(errno);
		return;
	}
	// Beside the target, so that the rename stays on one file system. The name keeps
	// well inside the longest a folder takes.
	const std::string name = _target.filename().string().substr(0, 200);
	const auto folder = _target.parent_path();
	std::string pattern = ((folder.empty() ? std::filesystem::path(".") : folder) / ("." + name + ".XXXXXX")).string();
	errno = 0;
	_descriptor = ::mkstemp(pattern.data());
	if (_descriptor < 0)
	{
		_failure = SystemReason(errno);
		return;
	}
	_path = pattern;
	::fchmod(_descriptor, NewFileMode(_target));
}

WholeFile::~WholeFile()
{
	Discard();
}

void WholeFile::Discard()
{
	if (_descriptor >= 0)
	{
		::close(_descriptor);
		_descriptor = -1;
		::unlink(_path.c_str());
	}
}

std::string WholeFile::Commit()
{
	if (_direct)
	{
		return {};
	}
	if (_descriptor < 0)
	{
		return _failure.empty() ? SystemReason(EBADF) : _failure;
	}
	int error = ::fsync(_descriptor) == 0 ? 0 : errno;
	if (::close(_descriptor) != 0 && error == 0)
	{
		error = errno;
	}
	_descriptor = -1;
	if (error == 0 && ::rename(_path.c_str(), _target.c_str()) != 0)
	{
		error = errno;
	}
	if (error != 0)
	{
		::unlink(_path.c_str());
		return SystemReason(error);
	}
	// The rename itself reaches the disk with the folder.
	const auto folder = _target.parent_path();
	if (const int folderDescriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
	    folderDescriptor >= 0)
	{
		::fsync(folderDescriptor);
		::close(folderDescriptor);
	}
	return {};
}

std::string WholeFile::Write(std::string_view bytes)
{
	if (!_failure.empty())
	{
		return _failure;
	}
	// The C stream keeps the system's error of the call that failed; a full disk may
	// show only at the flush or the close.
	errno = 0;
	std::FILE* file = std::fopen(_path.c_str(), "wb");
	if (file == nullptr)
	{
		const int error = errno;
		Discard();
		return SystemReason(error);
	}
	bool failed = std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0;
	int error = errno;
	if (std::fclose(file) != 0 && !failed)
	{
		failed = true;
		error = errno;
	}
	if (failed)
	{
		Discard();
		return SystemReason(error);
	}
	return Commit();
}

std::string WriteWholeFile(const std::filesystem::path& target, std::string_view bytes)
{
	WholeFile output(target);
	return output.Write(bytes);
}

std::string SystemReason(int error)
{
	return std::strerror(error != 0 ? error : EIO);
}

} // namespace velmorand::output
