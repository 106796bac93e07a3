#include "velmorand/output/WholeFile.h"

#include "velmorand/output/NamedFile.h"
#include "velmorand/output/NewFiles.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <velmorand/FileKind.h>

namespace velmorand::output
{
namespace
{
// The process's umask, read without changing it: setting it for a moment to learn it
// would give any file another thread makes meanwhile the wrong mode. Where the system
// does not say, the most private one, which keeps the new file as mkstemp made it.
mode_t ProcessUmask()
{
	std::ifstream status("/proc/self/status");
	for (std::string line; std::getline(status, line);)
	{
		if (line.starts_with("Umask:"))
		{
			return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
		}
	}
	return 077;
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
	return 0666 & ~ProcessUmask();
}

// In a sticky folder (/tmp) only the file's owner, the folder's and a privileged user
// may replace or remove a file, where anyone may write one whose mode allows it.
bool RenameRefused(const std::filesystem::path& target)
{
	const auto folder = target.parent_path();
	struct stat file
	{
	};
	struct stat holder
	{
	};
	if (::stat(target.c_str(), &file) != 0 || ::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0)
	{
		return false;
	}
	const uid_t user = ::geteuid();
	return (holder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && holder.st_uid != user;
}

// What the folder refuses a new file for, where the target itself may still be written.
bool IsRefusedCreate(int error)
{
	return error == EACCES || error == EPERM || error == EROFS;
}

int Open(const std::filesystem::path& path, int flags)
{
	int descriptor = -1;
	while ((descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR)
	{
	}
	return descriptor;
}

// Every byte, or the system's error of the write that failed.
int WriteAll(int descriptor, std::string_view bytes)
{
	while (!bytes.empty())
	{
		const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
		if (written < 0 && errno == EINTR)
		{
			continue;
		}
		if (written <= 0)
		{
			return written < 0 ? errno : EIO;
		}
		bytes.remove_prefix(static_cast<std::size_t>(written));
	}
	return 0;
}

// What the descriptor holds, from its start, written to the other.
int CopyAll(int from, int to)
{
	if (::lseek(from, 0, SEEK_SET) < 0)
	{
		return errno;
	}
	std::array<char, 1 << 16> buffer;
	for (;;)
	{
		const ssize_t count = ::read(from, buffer.data(), buffer.size());
		if (count < 0 && errno == EINTR)
		{
			continue;
		}
		if (count <= 0)
		{
			return count < 0 ? errno : 0;
		}
		if (const int error = WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(count))))
		{
			return error;
		}
	}
}

int Truncate(int descriptor)
{
	return ::ftruncate(descriptor, 0) == 0 ? 0 : errno;
}

// The whole new file written over the target in place, flushed; 0 or the system's error.
int CopyInPlace(const std::filesystem::path& from, const std::filesystem::path& target)
{
	const int source = Open(from, O_RDONLY);
	if (source < 0)
	{
		return errno;
	}
	const int destination = Open(target, O_WRONLY | O_TRUNC);
	int error = destination < 0 ? errno : CopyAll(source, destination);
	if (destination >= 0)
	{
		if (error == 0 && ::fsync(destination) != 0)
		{
			error = errno;
		}
		if (::close(destination) != 0 && error == 0)
		{
			error = errno;
		}
	}
	::close(source);
	return error;
}
} // namespace

// The new file is then removed, instead of left behind by the signal's end.
void MeetFileSizeLimitAsError()
{
	static std::once_flag once;
	std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

WholeFile::WholeFile(const std::filesystem::path& target) : _target(target)
{
	MeetFileSizeLimitAsError();
	const auto end = FollowLinks(target);
	if (end.descriptor >= 0)
	{
		_way = Way::AsIs;
		_descriptor = ::fcntl(end.descriptor, F_DUPFD_CLOEXEC, 0);
		if (_descriptor < 0)
		{
			_failure = SystemReason(errno);
		}
		return;
	}
	// A link is followed to the file it names, also one not made yet: the new file goes
	// beside that, and a link into a folder that is not there fails as a write through
	// it would, the link kept.
	_target = end.path;
	const FileKind kind = KindOfFile(_target);
	if (kind != FileKind::Regular && kind != FileKind::None)
	{
		OpenWhereItIs(Way::AsIs);
		return;
	}
	// The rename would replace a file the program may not write, which a plain
	// create-or-truncate refuses: refuse it the same way.
	if (::faccessat(AT_FDCWD, _target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
	{
		_failure = SystemReason(errno);
		return;
	}
	if (kind == FileKind::Regular && (end.onlyThrough || RenameRefused(_target)))
	{
		OpenWhereItIs(Way::InPlace);
		return;
	}
	MakeNewFile();
}

void WholeFile::OpenWhereItIs(Way way)
{
	_way = way;
	// Opened, never truncated here: the earlier content stays until the bytes come.
	_descriptor = Open(_target, O_WRONLY);
	if (_descriptor < 0)
	{
		_failure = SystemReason(errno);
	}
}

void WholeFile::MakeNewFile()
{
	// Beside the target, so that the rename stays on one file system. The name keeps
	// well inside the longest a folder takes.
	const std::string name = _target.filename().string().substr(0, 200);
	const auto folder = _target.parent_path();
	std::string pattern = ((folder.empty() ? std::filesystem::path(".") : folder) / ("." + name + ".XXXXXX")).string();
	// Recorded before a signal that ends the program can come between.
	sigset_t endings;
	sigset_t previous;
	sigemptyset(&endings);
	for (const int signal : { SIGINT, SIGTERM, SIGHUP })
	{
		sigaddset(&endings, signal);
	}
	::pthread_sigmask(SIG_BLOCK, &endings, &previous);
	errno = 0;
	_descriptor = ::mkstemp(pattern.data());
	const int error = errno;
	if (_descriptor >= 0)
	{
		_record = RecordNewFile(pattern.c_str());
	}
	::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	if (_descriptor >= 0)
	{
		_path = pattern;
		::fchmod(_descriptor, NewFileMode(_target));
		return;
	}
	// A folder that takes no new file from this user, with a target the user may write
	// (checked above): written in place, as a plain write would be.
	if (IsRefusedCreate(error) && KindOfFile(_target) == FileKind::Regular)
	{
		OpenWhereItIs(Way::InPlace);
		return;
	}
	_failure = SystemReason(error);
}

WholeFile::~WholeFile()
{
	Discard();
}

void WholeFile::Discard()
{
	if (_memory >= 0)
	{
		::close(_memory);
		_memory = -1;
	}
	if (_descriptor < 0)
	{
		return;
	}
	::close(_descriptor);
	_descriptor = -1;
	if (_way == Way::Replace)
	{
		::unlink(_path.c_str());
		ForgetNewFile(_record);
		_record = -1;
	}
}

std::filesystem::path WholeFile::Path()
{
	if (!_failure.empty() || _descriptor < 0)
	{
		return {};
	}
	// The writers open a path by name with truncation: given the target itself, one
	// written where it is would be reopened and cut.
	if (_way != Way::Replace && _memory < 0)
	{
		_memory = ::memfd_create("output", MFD_CLOEXEC);
		if (_memory < 0)
		{
			_failure = SystemReason(errno);
			return {};
		}
		_path = "/proc/self/fd/" + std::to_string(_memory);
	}
	return _path;
}

std::string WholeFile::Commit()
{
	if (_descriptor < 0)
	{
		return _failure.empty() ? SystemReason(EBADF) : _failure;
	}
	int error = 0;
	if (_memory >= 0)
	{
		error = _way == Way::InPlace ? Truncate(_descriptor) : 0;
		error = error != 0 ? error : CopyAll(_memory, _descriptor);
		::close(_memory);
		_memory = -1;
	}
	// A device or a pipe has nothing to flush to a disk.
	if (error == 0 && _way != Way::AsIs && ::fsync(_descriptor) != 0)
	{
		error = errno;
	}
	if (::close(_descriptor) != 0 && error == 0)
	{
		error = errno;
	}
	_descriptor = -1;
	if (_way != Way::Replace)
	{
		return error == 0 ? std::string() : SystemReason(error);
	}
	bool renamed = false;
	if (error == 0)
	{
		renamed = ::rename(_path.c_str(), _target.c_str()) == 0;
		error = renamed ? 0 : errno;
		// Refused where a plain write is not (a rule of the folder or of a security
		// module): the whole new file is written over the target instead.
		if (error == EPERM || error == EACCES)
		{
			error = CopyInPlace(_path, _target);
		}
	}
	if (!renamed)
	{
		::unlink(_path.c_str());
	}
	ForgetNewFile(_record);
	_record = -1;
	if (error != 0 || !renamed)
	{
		return error != 0 ? SystemReason(error) : std::string();
	}
	// The rename itself reaches the disk with the folder.
	const auto folder = _target.parent_path();
	if (const int folderDescriptor = Open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY); folderDescriptor >= 0)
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
	if (_descriptor < 0)
	{
		return SystemReason(EBADF);
	}
	int error = _way == Way::InPlace ? Truncate(_descriptor) : 0;
	error = error != 0 ? error : WriteAll(_descriptor, bytes);
	if (error != 0)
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
