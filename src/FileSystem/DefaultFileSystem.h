#pragma once
// The file-system service over the game directory and the additional search paths.

#include "FileSystem/FileSystemInterface.h"

#include <filesystem>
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

private:
	std::filesystem::path _gamePath;
	std::vector<std::filesystem::path> _additionalPaths;
};

} // namespace velmorand::filesystem
