#include "FileSystem/DefaultFileSystem.h"

#include "Common/Registry.h"
#include "FileSystem/FileStream.h"
#include "FileSystem/ReaderInput.h"

#include <fmt/format.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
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

void DefaultFileSystem::CountRead(const std::filesystem::path& found) const
{
	struct stat info
	{
	};
	if (::stat(found.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
	    _counted.emplace(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)).second)
	{
		load::CountFileBytes(static_cast<uint64_t>(info.st_size));
	}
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

std::vector<uint8_t> DefaultFileSystem::ReadAll(const std::filesystem::path& path)
{
	auto stream = Open(path, Stream::Mode::Read);
	std::vector<uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
	stream->Read(bytes.data(), bytes.size());
	return bytes;
}

void DefaultFileSystem::Iterate(const std::filesystem::path& path, bool recursive,
                                const std::function<void(const std::filesystem::path&)>& function) const
{
	const auto folder = FindPath(path);
	if (recursive)
	{
		for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
		{
			function(entry.path());
		}
	}
	else
	{
		for (const auto& entry : std::filesystem::directory_iterator(folder))
		{
			function(entry.path());
		}
	}
}

} // namespace velmorand::filesystem
