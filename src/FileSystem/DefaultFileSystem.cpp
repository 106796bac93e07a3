#include "FileSystem/DefaultFileSystem.h"

#include "Common/Registry.h"
#include "FileSystem/FileStream.h"
#include "FileSystem/ReaderInput.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <velmorand/ChargedRead.h>
#include <velmorand/EchoText.h>
#include <velmorand/FileInput.h>
#include <velmorand/LoadAccount.h>

namespace velmorand::filesystem
{

std::filesystem::path DefaultFileSystem::FindPath(const std::filesystem::path& path) const
{
	if (path.empty())
	{
		throw std::invalid_argument("empty path");
	}
	if (path.is_absolute())
	{
		if (PathExists(path))
		{
			return path;
		}
	}
	else
	{
		for (const auto& folder : SearchFolders(_gamePath, _additionalPaths))
		{
			if (auto candidate = folder / path; PathExists(candidate))
			{
				return candidate;
			}
		}
	}
	// The place a user looks first: under the game directory.
	const auto expected = path.is_absolute() || _gamePath.empty() ? path : _gamePath / path;
	throw std::runtime_error(fmt::format("File {} not found", EchoText(expected.string(), k_EchoPathLength)));
}

namespace
{
// What a file really stores: the holes of a sparse file hold no bytes.
uint64_t StoredBytes(const struct stat& info)
{
	const auto size = static_cast<uint64_t>(info.st_size);
	const auto blocks = static_cast<uint64_t>(info.st_blocks);
	return std::min(size, blocks > UINT64_MAX / 512 ? UINT64_MAX : blocks * 512);
}
} // namespace

void DefaultFileSystem::CountRead(const std::filesystem::path& found) const
{
	struct stat info
	{
	};
	if (::stat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
	{
		return;
	}
	const CountedFile file { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
		                     StoredBytes(info) };
	const auto at = std::lower_bound(_counted.begin(), _counted.end(), file);
	if (file.bytes != 0 && (at == _counted.end() || file < *at))
	{
		_counted.insert(at, file);
		load::CountFileBytes(file.bytes);
	}
}

namespace
{
struct FolderCloser
{
	void operator()(DIR* folder) const { ::closedir(folder); }
};

// A folder by device and inode.
using FolderId = std::pair<uint64_t, uint64_t>;

FolderId IdOf(const struct stat& info)
{
	return { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino) };
}

// The regular files below `folder` that store bytes, until `stop` answers true: false
// then. Links are followed as a load that names a path through them follows them, and
// each folder is walked once however many links lead to it (`walked`), so that a link
// loop ends and nothing counts twice.
bool MeasureFolder(const std::filesystem::path& folder, const std::function<bool()>& stop, std::set<FolderId>& walked,
                   std::vector<DefaultFileSystem::CountedFile>& found)
{
	// A folder that does not open is not read from either.
	const std::unique_ptr<DIR, FolderCloser> open(::opendir(folder.c_str()));
	if (!open)
	{
		return true;
	}
	while (const dirent* entry = ::readdir(open.get()))
	{
		const std::string_view name(entry->d_name);
		if (name == "." || name == "..")
		{
			continue;
		}
		if (stop && stop())
		{
			return false;
		}
		struct stat info
		{
		};
		if (::fstatat(::dirfd(open.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
		{
			continue;
		}
		if (S_ISLNK(info.st_mode) && ::fstatat(::dirfd(open.get()), entry->d_name, &info, 0) != 0)
		{
			continue;
		}
		if (S_ISDIR(info.st_mode))
		{
			if (!walked.insert(IdOf(info)).second)
			{
				continue;
			}
			if (!MeasureFolder(folder / name, stop, walked, found))
			{
				return false;
			}
			continue;
		}
		if (S_ISREG(info.st_mode) && StoredBytes(info) != 0)
		{
			found.push_back(
			    { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), StoredBytes(info) });
		}
	}
	return true;
}

// The game directory and every folder that holds it, as walked already: a link to one
// of them (to the root, say) would lead back into the game's own folders, and what lies
// beside them is not the game's (a file there that is read counts as it is read).
std::set<FolderId> GameAndItsParents(const std::filesystem::path& game)
{
	std::set<FolderId> folders;
	std::error_code error;
	auto folder = std::filesystem::canonical(game, error);
	if (error)
	{
		folder = game;
	}
	for (;;)
	{
		struct stat info
		{
		};
		if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
		{
			folders.insert(IdOf(info));
		}
		if (!folder.has_relative_path())
		{
			break;
		}
		folder = folder.parent_path();
	}
	return folders;
}
} // namespace

void DefaultFileSystem::MeasureGame(const std::function<bool()>& stop)
{
	std::vector<CountedFile> found;
	auto walked = GameAndItsParents(_gamePath);
	MeasureFolder(_gamePath, stop, walked, found);
	// Each file once, however many names it has, and none counted already again.
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end(),
	                        [](const CountedFile& a, const CountedFile& b) { return !(a < b) && !(b < a); }),
	            found.end());
	std::vector<CountedFile> counted;
	counted.reserve(_counted.size() + found.size());
	std::set_union(_counted.begin(), _counted.end(), found.begin(), found.end(), std::back_inserter(counted));
	for (const auto& file : found)
	{
		if (!std::binary_search(_counted.begin(), _counted.end(), file))
		{
			load::CountFileBytes(file.bytes);
		}
	}
	_counted = std::move(counted);
}

std::unique_ptr<std::istream> DefaultFileSystem::OpenIfstream(const std::filesystem::path& path) const
{
	const auto found = RefuseSpecialFile(FindPath(path));
	auto stream = std::make_unique<std::ifstream>(found, std::ios::binary);
	// A stream that did not open would read as an empty file: the reader would call
	// it too small.
	if (!stream->is_open())
	{
		throw OpenFailure(OpenFailureReason(found));
	}
	CountRead(found);
	return stream;
}

bool DefaultFileSystem::IsPathValid(const std::filesystem::path& path)
{
	return !path.empty() && PathExists(path);
}

std::unique_ptr<Stream> DefaultFileSystem::Open(const std::filesystem::path& path, Stream::Mode mode)
{
	const auto found = RefuseSpecialFile(FindPath(path));
	auto stream = std::make_unique<FileStream>(found, mode);
	if (mode == Stream::Mode::Read)
	{
		CountRead(found);
	}
	return stream;
}

bool DefaultFileSystem::Exists(const std::filesystem::path& path) const
{
	try
	{
		(void)FindPath(path);
		return true;
	}
	catch (const std::bad_alloc&)
	{
		// Not knowing is no answer: the caller would take the file for missing.
		throw;
	}
	catch (const std::exception&)
	{
		return false;
	}
}

void DefaultFileSystem::SetGamePath(const std::filesystem::path& path)
{
	_gamePath = path;
	if (_gamePath.empty())
	{
		const auto registryValue = ReadGameDirRegistryValue();
		if (!registryValue)
		{
			throw std::runtime_error("Failed to find the GameDir registry value, game not installed.");
		}
		_gamePath = *registryValue;
	}
	if (!_gamePath.empty() && !Exists(_gamePath))
	{
		throw std::runtime_error(fmt::format("GamePath does not exist: '{}'", _gamePath.string()));
	}
}

void DefaultFileSystem::AddAdditionalPath(const std::filesystem::path& path)
{
	_additionalPaths.push_back(path);
}

namespace
{
// Read straight into what is returned, in charged pieces: the bytes are held once, and
// a quit is asked for as they come.
template <typename Bytes> Bytes ReadWhole(Stream& stream)
{
	Bytes bytes;
	bytes.resize(static_cast<std::size_t>(stream.Size()));
	const auto read = load::ReadPieces(bytes.size(),
	                                   [&](uint64_t offset, uint64_t want)
	                                   {
		                                   stream.Read(bytes.data() + offset, static_cast<std::size_t>(want));
		                                   return want;
	                                   });
	if (read.interrupted)
	{
		throw load::Interrupted();
	}
	return bytes;
}
} // namespace

std::vector<uint8_t> DefaultFileSystem::ReadAll(const std::filesystem::path& path)
{
	return ReadWhole<std::vector<uint8_t>>(*Open(path, Stream::Mode::Read));
}

std::string DefaultFileSystem::ReadText(const std::filesystem::path& path)
{
	return ReadWhole<std::string>(*Open(path, Stream::Mode::Read));
}

namespace
{
// The entries of a folder in the order the system gives them, as the standard
// library's directory iterators walk them (into real folders only, each folder's
// entries after it), failing with their texts. Their own steps make each entry's path
// where no exception may leave, so memory that ran out there would end the program.
// False once the function asked for the walk to end.
bool WalkFolder(const std::filesystem::path& folder, bool recursive,
                const std::function<bool(const std::filesystem::path&)>& function)
{
	const std::unique_ptr<DIR, FolderCloser> open(::opendir(folder.c_str()));
	if (!open)
	{
		const int reason = errno;
		throw std::filesystem::filesystem_error(recursive ? "recursive directory iterator cannot open directory"
		                                                  : "directory iterator cannot open directory",
		                                        folder, std::error_code(reason, std::generic_category()));
	}
	while (const dirent* entry = ::readdir(open.get()))
	{
		const std::string_view name(entry->d_name);
		if (name == "." || name == "..")
		{
			continue;
		}
		const auto child = folder / name;
		if (!function(child))
		{
			return false;
		}
		if (!recursive)
		{
			continue;
		}
		bool isFolder = entry->d_type == DT_DIR;
		if (entry->d_type == DT_UNKNOWN)
		{
			std::error_code error;
			isFolder = std::filesystem::symlink_status(child, error).type() == std::filesystem::file_type::directory;
		}
		if (isFolder && !WalkFolder(child, recursive, function))
		{
			return false;
		}
	}
	return true;
}
} // namespace

void DefaultFileSystem::Iterate(const std::filesystem::path& path, bool recursive,
                                const std::function<bool(const std::filesystem::path&)>& function) const
{
	const auto folder = FindPath(path);
	WalkFolder(folder, recursive, function);
}

} // namespace velmorand::filesystem
