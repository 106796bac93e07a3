#include "Graphics/Bitmap555.h"

#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"

#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <vector>

namespace velmorand::graphics
{

Bitmap555::Bitmap555(const std::filesystem::path& path)
{
	const std::vector<uint8_t> bytes = Locator::fileSystem.value().ReadAll(path);
	try
	{
		Read(bytes.data(), bytes.size());
	}
	catch (const std::runtime_error& error)
	{
		// Nine sky images are read in a row: say which one is damaged.
		throw std::runtime_error(fmt::format("{}: {}", path.string(), error.what()));
	}
}

Bitmap555::Bitmap555(const uint8_t* data, size_t size)
{
	Read(data, size);
}

void Bitmap555::Read(const uint8_t* data, size_t size)
{
	constexpr size_t kHeaderSize = 16;
	if (size < kHeaderSize)
	{
		throw std::runtime_error("555 file too small for its header");
	}
	uint32_t width = 0;
	uint32_t height = 0;
	std::memcpy(&width, data + 4, sizeof(width));
	std::memcpy(&height, data + 8, sizeof(height));
	// In 64 bits: width x height x 2 cannot wrap around.
	const uint64_t texelBytes = uint64_t { width } * height * 2;
	if (texelBytes > size - kHeaderSize)
	{
		throw std::runtime_error("555 file shorter than its header says");
	}
	_width = width;
	_height = height;
	_size = texelBytes;
	_data = std::make_unique<uint16_t[]>(static_cast<size_t>(uint64_t { width } * height));
	std::memcpy(_data.get(), data + kHeaderSize, static_cast<size_t>(texelBytes));
}

} // namespace velmorand::graphics
