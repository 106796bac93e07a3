#include "Audio/MpegAudioDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace velmorand::audio
{
namespace
{
using Cursor = MpegAudioDecoder::Cursor;

constexpr size_t kBlockSamples = 65536;
constexpr size_t kLongestSeconds = 600;

ssize_t ReadFromMemory(void* handle, void* out, size_t count)
{
	auto& cursor = *static_cast<Cursor*>(handle);
	const size_t n = std::min(count, cursor.size - cursor.position);
	if (n > 0)
	{
		std::memcpy(out, cursor.data + cursor.position, n);
	}
	cursor.position += n;
	return static_cast<ssize_t>(n);
}

off_t SeekInMemory(void* handle, off_t offset, int whence)
{
	auto& cursor = *static_cast<Cursor*>(handle);
	off_t base = 0;
	switch (whence)
	{
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = static_cast<off_t>(cursor.position);
		break;
	case SEEK_END:
		base = static_cast<off_t>(cursor.size);
		break;
	default:
		return -1;
	}
	if (offset < -base || offset > static_cast<off_t>(cursor.size) - base)
	{
		return -1;
	}
	cursor.position = static_cast<size_t>(base + offset);
	return static_cast<off_t>(cursor.position);
}

// WAV and AIFF containers begin with one of these.
bool IsRiffOrIff(std::span<const uint8_t> buffer)
{
	if (buffer.size() < 4)
	{
		return false;
	}
	static constexpr std::array<const char*, 4> magics = { "RIFF", "RIFX", "RF64", "FORM" };
	return std::any_of(magics.begin(), magics.end(),
	                   [&](const char* magic) { return std::memcmp(buffer.data(), magic, 4) == 0; });
}
} // namespace

MpegAudioDecoder::~MpegAudioDecoder()
{
	Close();
}

void MpegAudioDecoder::Close()
{
	if (_handle != nullptr)
	{
		mpg123_close(_handle);
		mpg123_delete(_handle);
		_handle = nullptr;
	}
	_channels = 0;
	_rate = 0;
}

bool MpegAudioDecoder::Open(std::span<const uint8_t> buffer)
{
	Close();
	if (buffer.empty() || IsRiffOrIff(buffer))
	{
		return false;
	}
	static std::once_flag initialised;
	std::call_once(initialised, [] { mpg123_init(); });

	_handle = mpg123_new(nullptr, nullptr);
	if (_handle == nullptr)
	{
		return false;
	}
	mpg123_param(_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
	// Signed 16-bit at the stream's own rate and channel count.
	mpg123_format_none(_handle);
	const long* rates = nullptr;
	size_t rateCount = 0;
	mpg123_rates(&rates, &rateCount);
	for (size_t i = 0; i < rateCount; ++i)
	{
		mpg123_format(_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
	}

	_cursor = { buffer.data(), buffer.size(), 0 };
	long rate = 0;
	int encoding = 0;
	if (mpg123_replace_reader_handle(_handle, &ReadFromMemory, &SeekInMemory, nullptr) != MPG123_OK ||
	    mpg123_open_handle(_handle, &_cursor) != MPG123_OK ||
	    mpg123_getformat(_handle, &rate, &_channels, &encoding) != MPG123_OK)
	{
		Close();
		return false;
	}
	_rate = rate;
	return true;
}

void MpegAudioDecoder::Decode(std::vector<int16_t>& out)
{
	out.clear();
	if (_handle == nullptr)
	{
		return;
	}
	// Minimal free-format frames carry 64 samples per byte, so a sample file of a
	// few megabytes could stand for hours; longer than ten minutes at its own rate
	// is refused, and the buffer never grows past that.
	const size_t limit = kLongestSeconds * static_cast<size_t>(_rate) * static_cast<size_t>(std::max(_channels, 1));
	// The frame headers give the length without decoding: a stream known to be too
	// long is refused before anything is decoded.
	mpg123_scan(_handle);
	const off_t estimate = mpg123_length(_handle);
	const size_t hint = estimate > 0 ? static_cast<size_t>(estimate) * static_cast<size_t>(_channels) : 0;
	if (hint > limit)
	{
		std::vector<int16_t>().swap(out);
		throw std::runtime_error("The sound is longer than " + std::to_string(kLongestSeconds) + " seconds");
	}
	// Room for the estimated length, capped by what the bytes can hold and by the limit.
	out.reserve(std::min({ hint, 64 * _cursor.size, limit }) + kBlockSamples);
	for (;;)
	{
		const size_t used = out.size();
		if (used > limit)
		{
			std::vector<int16_t>().swap(out);
			throw std::runtime_error("The sound is longer than " + std::to_string(kLongestSeconds) + " seconds");
		}
		if (used + kBlockSamples > out.capacity())
		{
			out.reserve(std::min(2 * out.capacity(), limit + kBlockSamples) + kBlockSamples);
		}
		out.resize(used + kBlockSamples);
		size_t bytes = 0;
		const int result = mpg123_read(_handle, out.data() + used, kBlockSamples * sizeof(int16_t), &bytes);
		out.resize(used + bytes / sizeof(int16_t));
		// A change of channel count mid-stream would garble the interleaving: the
		// samples up to it are kept.
		if (result != MPG123_OK)
		{
			break;
		}
	}
	if (out.size() > limit)
	{
		std::vector<int16_t>().swap(out);
		throw std::runtime_error("The sound is longer than " + std::to_string(kLongestSeconds) + " seconds");
	}
	// Whole frames only.
	if (_channels > 0)
	{
		out.resize(out.size() - out.size() % static_cast<size_t>(_channels));
	}
}

ChannelLayout MpegAudioDecoder::GetChannelLayout() const
{
	return ChannelLayoutFromCount(_channels);
}

} // namespace velmorand::audio
