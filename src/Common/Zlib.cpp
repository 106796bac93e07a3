#include "Common/Zlib.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <velmorand/LoadWork.h>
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
constexpr uint64_t k_Piece = 256 * 1024;
} // namespace

std::vector<uint8_t> Inflate(std::span<const uint8_t> compressed, uint64_t size)
{
	if (compressed.size() > k_MaxSize || size > k_MaxSize || size > k_MaxRatio * compressed.size() + k_MaxSlack ||
	    size > load::MaxInflatedMesh)
	{
		throw std::runtime_error("Data is too large to inflate");
	}

	z_stream stream {};
	const int init = inflateInit(&stream);
	if (init != Z_OK)
	{
		throw std::runtime_error(fmt::format("Failed to initialise: {}", ZlibErrorString(init)));
	}
	// In pieces, so that the work is charged as it goes and a quit is obeyed inside a
	// large mesh; the bytes stay where a single call would have put them. Reserved,
	// not filled: the pages a stream ending early never reaches are touched only by
	// the zero fill at the end.
	std::vector<uint8_t> result;
	result.reserve(static_cast<size_t>(size));
	stream.next_in = const_cast<Bytef*>(compressed.data());
	stream.avail_in = static_cast<uInt>(compressed.size());
	uint8_t none = 0;
	int status = Z_OK;
	do
	{
		const auto piece = static_cast<size_t>(std::min<uint64_t>(k_Piece, size - result.size()));
		const size_t start = result.size();
		result.resize(start + piece);
		stream.next_out = piece == 0 ? &none : result.data() + start;
		stream.avail_out = static_cast<uInt>(piece);
		status = inflate(&stream, Z_NO_FLUSH);
		result.resize(start + piece - stream.avail_out);
		if (load::Charge(load::BytesWork(piece - stream.avail_out)))
		{
			inflateEnd(&stream);
			throw load::Interrupted();
		}
	} while (status == Z_OK && result.size() < size);
	inflateEnd(&stream);
	if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT)
	{
		throw std::runtime_error(fmt::format("Failed to inflate: {}", ZlibErrorString(status)));
	}
	result.resize(static_cast<size_t>(size), 0);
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
