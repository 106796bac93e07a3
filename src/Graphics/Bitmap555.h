#pragma once
// A 16-bit sky image (.555): a 16-byte header with width and height, then the
// texels row after row.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace velmorand::graphics
{

class Bitmap555
{
public:
	// Called with the header's width and height before any texel is read; throws to
	// refuse them.
	using SizeCheck = std::function<void(uint32_t width, uint32_t height)>;

	// Reads through the file system service: the header first, then only the texels
	// it names, once their size is checked against the file's. Throws
	// std::runtime_error naming the path when the file is shorter than its header says.
	explicit Bitmap555(const std::filesystem::path& path, const SizeCheck& check = {});
	// The same from bytes already read.
	explicit Bitmap555(const uint8_t* data, size_t size);

	[[nodiscard]] uint32_t GetWidth() const { return _width; }
	[[nodiscard]] uint32_t GetHeight() const { return _height; }
	[[nodiscard]] const uint16_t* GetData() const { return _data.get(); }
	[[nodiscard]] uint64_t GetSize() const { return _size; }

private:
	static constexpr size_t k_HeaderSize = 16;

	// Takes width and height from the header (of a file of fileSize bytes) and
	// checks that their texels fit in the bytes that follow it.
	void ReadHeader(const uint8_t* header, uint64_t fileSize);

	uint32_t _width = 0;
	uint32_t _height = 0;
	std::unique_ptr<uint16_t[]> _data;
	uint64_t _size = 0;
};

} // namespace velmorand::graphics
