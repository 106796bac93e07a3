#pragma once
// A 16-bit sky image (.555): a 16-byte header with width and height, then the
// texels row after row.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace velmorand::graphics
{

class Bitmap555
{
public:
	// Reads through the file system service; throws std::runtime_error when the
	// file is shorter than its header says.
	explicit Bitmap555(const std::filesystem::path& path);
	// The same from bytes already read.
	explicit Bitmap555(const uint8_t* data, size_t size);

	[[nodiscard]] uint32_t GetWidth() const { return _width; }
	[[nodiscard]] uint32_t GetHeight() const { return _height; }
	[[nodiscard]] const uint16_t* GetData() const { return _data.get(); }
	[[nodiscard]] uint64_t GetSize() const { return _size; }

private:
	void Read(const uint8_t* data, size_t size);

	uint32_t _width = 0;
	uint32_t _height = 0;
	std::unique_ptr<uint16_t[]> _data;
	uint64_t _size = 0;
};

} // namespace velmorand::graphics
