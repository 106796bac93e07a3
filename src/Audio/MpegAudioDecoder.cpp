#include "Audio/MpegAudioDecoder.h"

#include <algorithm>
#include <array>
#include <mpg123.h>
#include <mutex>
#include <sys/types.h>

namespace velmorand::audio
{
namespace
{
ssize_t ReadFromSource(void* source, void* out, size_t count)
{
	return static_cast<ssize_t>(static_cast<ByteSource*>(source)->Read(out, count));
}

off_t SeekInSource(void* source, off_t offset, int whence)
{
	return static_cast<off_t>(static_cast<ByteSource*>(source)->Seek(offset, whence));
}

// WAV and AIFF containers begin with one of these.
constexpr std::array<const char*, 4> kRiffOrIff = { "RIFF", "RIFX", "RF64", "FORM" };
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
	SetStream(0, 0, 0);
}

bool MpegAudioDecoder::OpenSource(ByteSource& source, bool announce)
{
	Close();
	if (source.Size() == 0 || StartsWithMagic(source, kRiffOrIff))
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

	_source = &source;
	long rate = 0;
	int channels = 0;
	int encoding = 0;
	if (mpg123_replace_reader_handle(_handle, &ReadFromSource, &SeekInSource, nullptr) != MPG123_OK ||
	    mpg123_open_handle(_handle, _source) != MPG123_OK ||
	    mpg123_getformat(_handle, &rate, &channels, &encoding) != MPG123_OK)
	{
		Close();
		return false;
	}
	// The frame headers give the length without decoding; no frame holds more
	// than 64 samples per byte.
	size_t announced = 0;
	if (announce)
	{
		mpg123_scan(_handle);
		const off_t frames = mpg123_length(_handle);
		announced = frames > 0 ? static_cast<size_t>(frames) * static_cast<size_t>(std::max(channels, 0)) : 0;
	}
	SetStream(channels, rate, static_cast<size_t>(std::min<uint64_t>(announced, 64 * source.Size())));
	_ended = false;
	return true;
}

size_t MpegAudioDecoder::Read(int16_t* out, size_t samples)
{
	if (_handle == nullptr || _ended)
	{
		return 0;
	}
	size_t bytes = 0;
	// A change of channel count mid-stream would garble the interleaving: the
	// samples up to it are kept, and the stream ends there.
	_ended = mpg123_read(_handle, out, samples * sizeof(int16_t), &bytes) != MPG123_OK;
	return bytes / sizeof(int16_t);
}

} // namespace velmorand::audio
