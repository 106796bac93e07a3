#include "Common/Zlib.h"

#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace velmorand
{
namespace
{
constexpr uint64_t k_MaxSize = std::numeric_limits<uint32_t>::max();
// Deflate cannot expand data by more than this, so a stated size beyond it is a
// lie that would only cost a huge zero-filled allocation.
constexpr uint64_t k_MaxRatio = 1032;
constexpr uint64_t k_MaxSlack = 64;
} // namespace

std::vector<uint8_t> Inflate(std::span<const uint8_t> compressed, uint64_t size)
{
	if (compressed.size() > k_MaxSize || size > k_MaxSize || size > k_MaxRatio * compressed.size() + k_MaxSlack)
	{
		throw std::runtime_error("Data is too large to inflate");
	}
	std::vector<uint8_t> result(size, 0);

	z_stream stream {};
	const int init = inflateInit(&stream);
	if (init != Z_OK)
	{
		throw std::runtime_error(fmt::format("Failed to initialise: {}", ZlibErrorString(init)));
	}
	uint8_t none = 0;
	stream.next_in = const_cast<Bytef*>(compressed.data());
	stream.avail_in = static_cast<uInt>(compressed.size());
	stream.next_out = result.empty() ? &none : result.data();
	stream.avail_out = static_cast<uInt>(result.size());
	const int status = inflate(&stream, Z_NO_FLUSH);
	inflateEnd(&stream);
	if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT)
	{
		throw std::runtime_error(fmt::format("Failed to inflate: {}", ZlibErrorString(status)));
	}
	return result;
}

std::string_view ZlibErrorString(int status)
{
	switch (status)
	{
	case Z_OK:
		return "no error";
	case Z_ERRNO:
		return "reading/writing data";
	case Z_STREAM_ERROR:
		return "invalid compression level";
	case Z_DATA_ERROR:
		return "invalid or incomplete deflate data";
	case Z_MEM_ERROR:
		return "out of memory";
	case Z_BUF_ERROR:
		return "buffer error";
	case Z_VERSION_ERROR:
		return "zlib version mismatch";
	default:
		return "unknown error";
	}
}

} // namespace velmorand
