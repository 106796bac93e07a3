#pragma once
// The one Stream implementation: a thin layer over the C library's buffered file.

#include "FileSystem/Stream.h"

#include <cstdio>
#include <filesystem>

namespace velmorand::filesystem
{

class FileStream final : public Stream
{
public:
	// Opens the file in the mode's binary C mode. Throws std::runtime_error
	// "Failed to open file '{}'" when it cannot be opened or is not a regular file.
	FileStream(const std::filesystem::path& path, Mode mode);
	~FileStream() override;
	FileStream(const FileStream&) = delete;
	FileStream& operator=(const FileStream&) = delete;

	[[nodiscard]] int64_t Position() const override;
	[[nodiscard]] int64_t Size() const override;
	void Seek(int64_t offset, SeekOrigin origin) override;
	void Read(void* buffer, std::size_t length) override;
	void Write(const void* data, std::size_t length) override;
	std::string ReadLine() override;
	[[nodiscard]] bool IsEndOfFile() const override;

private:
	std::FILE* _file = nullptr;
	int64_t _size = 0;
};

} // namespace velmorand::filesystem
