/*
 * Serves lookups from a map of paths to bytes, with FindPath as the gate that throws for a path
 * not held. Open returns a MemoryStream that reads the stored bytes in place, while the other
 * readers return copies. The stream keeps its position between 0 and the size, which its bounds
 * checks rely on.
 */
#pragma once
// A file system over files held in memory, so fuzz targets reach the loaders
// without touching the disk. Paths are compared as given: a path game data names
// is found under the game path (ResolveDataPath), so such files are stored under it.

#include "FileSystem/FileSystemInterface.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velmorand::fuzz
{

class MemoryStream final : public filesystem::Stream
{
public:
	// Keeps a reference, so the bytes must outlive the stream and must not be resized while it is
	// in use.
	explicit MemoryStream(const std::vector<uint8_t>& bytes) : _bytes(bytes) {}

	[[nodiscard]] int64_t Position() const override { return static_cast<int64_t>(_position); }
	[[nodiscard]] int64_t Size() const override { return static_cast<int64_t>(_bytes.size()); }
	void Seek(int64_t offset, SeekOrigin origin) override
	{
		const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? Position() : Size();
		// Seeking outside the bytes stops at the nearest end: offset -5 from Begin gives 0.
		_position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, Size()));
		_end = false;
	}
	void Read(void* buffer, std::size_t length) override
	{
		// Subtracting from the size avoids the overflow that adding length to the position could
		// cause. A short read copies nothing, moves to the end and throws.
		if (length > _bytes.size() - _position)
		{
			_position = _bytes.size();
			_end = true;
			throw std::runtime_error("Error while reading file");
		}
		// An empty vector may have a null data pointer, which memcpy must not be given even for
		// zero bytes.
		if (length != 0)
		{
			std::memcpy(buffer, _bytes.data() + _position, length);
			_position += length;
		}
	}
	void Write(const void*, std::size_t) override { throw std::runtime_error("Error while writing file"); }
	std::string ReadLine() override
	{
		if (_position >= _bytes.size())
		{
			_end = true;
			return {};
		}
		std::string line;
		// A line stops at 1023 characters and the rest stays for the next call. After exactly 1023
		// characters the newline is still unread, so the next call returns an empty line.
		while (_position < _bytes.size() && line.size() < 1023)
		{
			const char c = static_cast<char>(_bytes[_position++]);
			if (c == '\n')
			{
				break;
			}
			line.push_back(c);
		}
		// The end is flagged as soon as the last byte is consumed: reading "ab\n" returns "ab"
		// with IsEndOfFile already true.
		if (_position >= _bytes.size())
		{
			_end = true;
		}
		// Cuts the line at its first zero byte; the bytes after it are consumed but not returned.
		return line.substr(0, std::strlen(line.c_str()));
	}
	[[nodiscard]] bool IsEndOfFile() const override { return _end; }

private:
	const std::vector<uint8_t>& _bytes;
	size_t _position = 0;
	bool _end = false;
};

class MemoryFileSystem final : public filesystem::FileSystemInterface
{
public:
	std::map<std::filesystem::path, std::vector<uint8_t>> files;

	[[nodiscard]] std::filesystem::path FindPath(const std::filesystem::path& path) const override
	{
		if (!files.contains(path))
		{
			throw std::runtime_error("File " + path.string() + " not found");
		}
		return path;
	}
	[[nodiscard]] std::unique_ptr<std::istream> OpenIfstream(const std::filesystem::path& path) const override
	{
		const auto& bytes = files.at(FindPath(path));
		return std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
	}
	[[nodiscard]] bool IsPathValid(const std::filesystem::path& path) override { return files.contains(path); }
	// The mode is ignored: the stream is read-only, and its Write throws.
	[[nodiscard]] std::unique_ptr<filesystem::Stream> Open(const std::filesystem::path& path,
	                                                       filesystem::Stream::Mode) override
	{
		return std::make_unique<MemoryStream>(files.at(FindPath(path)));
	}
	[[nodiscard]] bool Exists(const std::filesystem::path& path) const override { return files.contains(path); }
	void SetGamePath(const std::filesystem::path& path) override { _gamePath = path; }
	[[nodiscard]] const std::filesystem::path& GetGamePath() const override { return _gamePath; }
	void AddAdditionalPath(const std::filesystem::path&) override {}
	[[nodiscard]] std::vector<uint8_t> ReadAll(const std::filesystem::path& path) override
	{
		return files.at(FindPath(path));
	}
	[[nodiscard]] std::string ReadText(const std::filesystem::path& path) override
	{
		const auto& held = files.at(FindPath(path));
		return { held.begin(), held.end() };
	}
	// Never calls the callback, so a search by iteration finds none of the held files.
	void Iterate(const std::filesystem::path&, bool,
	             const std::function<bool(const std::filesystem::path&)>&) const override
	{
	}

private:
	std::filesystem::path _gamePath;
};

} // namespace velmorand::fuzz
