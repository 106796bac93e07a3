#include "Graphics/Bitmap555.h"

#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <velmorand/LoadWork.h>

namespace velmorand::graphics
{

Bitmap555::Bitmap555(const std::filesystem::path& path, const SizeCheck& check)
{
	const auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
	std::array<uint8_t, k_HeaderSize> header {};
	try
	{
		const auto size = static_cast<uint64_t>(stream->Size());
		stream->Read(header.data(), static_cast<size_t>(std::min<uint64_t>(size, header.size())));
		ReadHeader(header.data(), size);
	}
	catch (const std::runtime_error& error)
	{
		// Nine sky images are read in a row: say which one is damaged.
		throw std::runtime_error(fmt::format("{}: {}", path.string(), error.what()));
	}
	// A size the caller refuses is refused before its texels are read.
	if (check)
	{
		check(_width, _height);
	}
	// The sky reads its images while the services are made, before start-up asks for
	// a quit between files: its reads ask it themselves.
	load::ChargeOrStop(load::BytesWork(_size));
	_data = std::make_unique<uint16_t[]>(static_cast<size_t>(uint64_t { _width } * _height));
	stream->Read(_data.get(), static_cast<size_t>(_size));
}

Bitmap555::Bitmap555(const uint8_t* data, size_t size)
{
	ReadHeader(data, size);
	_data = std::make_unique<uint16_t[]>(static_cast<size_t>(uint64_t { _width } * _height));
	std::memcpy(_data.get(), data + k_HeaderSize, static_cast<size_t>(_size));
}

void Bitmap555::ReadHeader(const uint8_t* header, uint64_t fileSize)
{
	if (fileSize < k_HeaderSize)
	{
		throw std::runtime_error("555 file too small for its header");
	}
	uint32_t width = 0;
	uint32_t height = 0;
	std::memcpy(&width, header + 4, sizeof(width));
	std::memcpy(&height, header + 8, sizeof(height));
	// In 64 bits: width x height x 2 cannot wrap around.
	const uint64_t texelBytes = uint64_t { width } * height * 2;
	if (texelBytes > fileSize - k_HeaderSize)
	{
		throw std::runtime_error("555 file shorter than its header says");
	}
	_width = width;
	_height = height;
	_size = texelBytes;
}

} // namespace velmorand::graphics
