#include "FileSystem/FileStream.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <system_error>
#include <velmorand/FileInput.h>

namespace velmorand::filesystem
{
namespace
{
const char* ModeText(Stream::Mode mode)
{
	switch (mode)
	{
	case Stream::Mode::Read:
		return "rb";
	case Stream::Mode::Write:
		return "wb";
	case Stream::Mode::Append:
		return "ab";
	}
	return nullptr;
}
} // namespace

FileStream::FileStream(const std::filesystem::path& path, Mode mode)
{
	// A directory opens fine for reading on some C libraries and then reports a
	// size of 2^63: only regular files (or, for writing, new ones) are accepted.
	std::error_code ec;
	const auto status = std::filesystem::status(path, ec);
	const bool exists = std::filesystem::exists(status);
	const char* modeText = ModeText(mode);
	if (modeText == nullptr || (exists && !std::filesystem::is_regular_file(status)) || (!exists && mode == Mode::Read))
	{
		throw std::runtime_error(
		    WithReason(fmt::format("Failed to open file '{}'", path.string()), OpenFailureReason(path)));
	}
	_file = std::fopen(path.c_str(), modeText);
	if (_file == nullptr)
	{
		// The system's reason: a user who may not read the file is told so.
		throw std::runtime_error(
		    WithReason(fmt::format("Failed to open file '{}'", path.string()), std::strerror(errno)));
	}
	std::fseek(_file, 0, SEEK_END);
	_size = ftello(_file);
	std::fseek(_file, 0, SEEK_SET);
}

FileStream::~FileStream()
{
	if (_file != nullptr)
	{
		std::fclose(_file);
	}
}

int64_t FileStream::Position() const
{
	return ftello(_file);
}

int64_t FileStream::Size() const
{
	return _size;
}

void FileStream::Seek(int64_t offset, SeekOrigin origin)
{
	int whence = 0;
	switch (origin)
	{
	case SeekOrigin::Begin:
		whence = SEEK_SET;
		break;
	case SeekOrigin::Current:
		whence = SEEK_CUR;
		break;
	case SeekOrigin::End:
		whence = SEEK_END;
		break;
	default:
		return;
	}
	fseeko(_file, static_cast<off_t>(offset), whence);
}

void FileStream::Read(void* buffer, std::size_t length)
{
	if (length == 0)
	{
		return;
	}
	if (std::fread(buffer, 1, length, _file) != length)
	{
		throw std::runtime_error("Error while reading file");
	}
}

void FileStream::Write(const void* data, std::size_t length)
{
	if (length == 0)
	{
		return;
	}
	if (std::fwrite(data, 1, length, _file) != length)
	{
		throw std::runtime_error("Error while writing file");
	}
}

std::string FileStream::ReadLine()
{
	std::array<char, 1024> buffer {};
	if (std::fgets(buffer.data(), static_cast<int>(buffer.size()), _file) == nullptr)
	{
		return {};
	}
	// fgets leaves a NUL after what it read; a NUL inside the line ends the text.
	auto length = std::strlen(buffer.data());
	if (length > 0 && buffer[length - 1] == '\n')
	{
		--length;
	}
	return { buffer.data(), length };
}

bool FileStream::IsEndOfFile() const
{
	return std::feof(_file) != 0;
}

} // namespace velmorand::filesystem
