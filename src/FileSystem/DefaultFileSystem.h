#pragma once
// The file-system service over the game directory and the additional search paths.

#include "FileSystem/FileSystemInterface.h"

#include <cstdint>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

namespace velmorand::filesystem
{

class DefaultFileSystem final : public FileSystemInterface
{
public:
	[[nodiscard]] std::filesystem::path FindPath(const std::filesystem::path& path) const override;
	[[nodiscard]] std::unique_ptr<std::istream> OpenIfstream(const std::filesystem::path& path) const override;
	[[nodiscard]] bool IsPathValid(const std::filesystem::path& path) override;
	[[nodiscard]] std::unique_ptr<Stream> Open(const std::filesystem::path& path, Stream::Mode mode) override;
	[[nodiscard]] bool Exists(const std::filesystem::path& path) const override;
	// Falls back to the platform's registry value when the path is empty, then
	// requires a non-empty path to exist.
	void SetGamePath(const std::filesystem::path& path) override;
	[[nodiscard]] const std::filesystem::path& GetGamePath() const override { return _gamePath; }
	void AddAdditionalPath(const std::filesystem::path& path) override;
	[[nodiscard]] std::vector<uint8_t> ReadAll(const std::filesystem::path& path) override;
	[[nodiscard]] std::string ReadText(const std::filesystem::path& path) override;
	void Iterate(const std::filesystem::path& path, bool recursive,
	             const std::function<bool(const std::filesystem::path&)>& function) const override;

	[[nodiscard]] const std::vector<std::filesystem::path>& GetAdditionalPaths() const override
	{
		return _additionalPaths;
	}
	void MeasureGame(const std::function<bool()>& stop) override;

	// A file counted into the load account, by device and inode.
	struct CountedFile
	{
		uint64_t device = 0;
		uint64_t inode = 0;
		uint64_t bytes = 0; // what it stores
		[[nodiscard]] bool operator<(const CountedFile& other) const
		{
			return std::tie(device, inode) < std::tie(other.device, other.inode);
		}
	};

private:
	// Counts the bytes a file opened for reading stores into the load account
	// (LoadAccount.h), once for each file however often it is read and unless the game's
	// measure counted it: what the game's files may build follows what they hold.
	void CountRead(const std::filesystem::path& found) const;

	std::filesystem::path _gamePath;
	// The files counted, in order of device and inode: the same file under another
	// name, or a link to it, counts once. Only files that store bytes: a game folder may
	// hold hundreds of thousands of empty ones.
	mutable std::vector<CountedFile> _counted;
	std::vector<std::filesystem::path> _additionalPaths;
};

} // namespace velmorand::filesystem
