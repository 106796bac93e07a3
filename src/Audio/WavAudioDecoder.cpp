#include "Audio/WavAudioDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sndfile.h>

namespace velmorand::audio
{
namespace
{
using Cursor = WavAudioDecoder::Cursor;

constexpr size_t kBlockSamples = 65536;

sf_count_t Length(void* handle)
{
	return static_cast<sf_count_t>(static_cast<Cursor*>(handle)->size);
}

sf_count_t Seek(sf_count_t offset, int whence, void* handle)
{
	auto& cursor = *static_cast<Cursor*>(handle);
	sf_count_t base = 0;
	switch (whence)
	{
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = static_cast<sf_count_t>(cursor.position);
		break;
	case SEEK_END:
		base = static_cast<sf_count_t>(cursor.size);
		break;
	default:
		return -1;
	}
	if (offset < -base || offset > static_cast<sf_count_t>(cursor.size) - base)
	{
		return -1;
	}
	cursor.position = static_cast<size_t>(base + offset);
	return static_cast<sf_count_t>(cursor.position);
}

sf_count_t Read(void* out, sf_count_t count, void* handle)
{
	auto& cursor = *static_cast<Cursor*>(handle);
	if (count <= 0)
	{
		return 0;
	}
	const size_t n = std::min(static_cast<size_t>(count), cursor.size - cursor.position);
	if (n > 0)
	{
		std::memcpy(out, cursor.data + cursor.position, n);
	}
	cursor.position += n;
	return static_cast<sf_count_t>(n);
}

sf_count_t Write(const void*, sf_count_t, void*)
{
	return 0;
}

sf_count_t Tell(void* handle)
{
	return static_cast<sf_count_t>(static_cast<Cursor*>(handle)->position);
}

bool HasWavMagic(std::span<const uint8_t> buffer)
{
	if (buffer.size() < 4)
	{
		return false;
	}
	static constexpr std::array<const char*, 3> magics = { "RIFF", "RIFX", "RF64" };
	return std::any_of(magics.begin(), magics.end(),
	                   [&](const char* magic) { return std::memcmp(buffer.data(), magic, 4) == 0; });
}

bool IsWavContainer(int format)
{
	switch (format & SF_FORMAT_TYPEMASK)
	{
	case SF_FORMAT_WAV:
	case SF_FORMAT_WAVEX:
	case SF_FORMAT_RF64:
		return true;
	default:
		return false;
	}
}

// The encodings of WAVE format tags 1 (PCM), 2 (MS ADPCM), 3 (IEEE float),
// 6 (A-law), 7 (mu-law) and 17 (IMA ADPCM).
bool IsWaveEncoding(int format)
{
	switch (format & SF_FORMAT_SUBMASK)
	{
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_PCM_16:
	case SF_FORMAT_PCM_24:
	case SF_FORMAT_PCM_32:
	case SF_FORMAT_MS_ADPCM:
	case SF_FORMAT_FLOAT:
	case SF_FORMAT_DOUBLE:
	case SF_FORMAT_ALAW:
	case SF_FORMAT_ULAW:
	case SF_FORMAT_IMA_ADPCM:
		return true;
	default:
		return false;
	}
}
} // namespace

WavAudioDecoder::~WavAudioDecoder()
{
	Close();
}

void WavAudioDecoder::Close()
{
	if (_file != nullptr)
	{
		sf_close(_file);
		_file = nullptr;
	}
	_channels = 0;
}

bool WavAudioDecoder::Open(std::span<const uint8_t> buffer)
{
	Close();
	// Only WAV-family bytes reach libsndfile: its other container parsers have no
	// business with pack data.
	if (!HasWavMagic(buffer))
	{
		return false;
	}
	static SF_VIRTUAL_IO io { &Length, &Seek, &Read, &Write, &Tell };
	_cursor = { buffer.data(), buffer.size(), 0 };
	SF_INFO info {};
	_file = sf_open_virtual(&io, SFM_READ, &info, &_cursor);
	if (_file == nullptr)
	{
		return false;
	}
	if (!IsWavContainer(info.format) || !IsWaveEncoding(info.format) || info.channels <= 0)
	{
		Close();
		return false;
	}
	_channels = info.channels;
	_frameHint = info.frames > 0 ? static_cast<size_t>(info.frames) : 0;
	// Float data beyond full scale is clipped rather than wrapped.
	sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	return true;
}

void WavAudioDecoder::Decode(std::vector<int16_t>& out)
{
	out.clear();
	if (_file == nullptr)
	{
		return;
	}
	const auto channels = static_cast<size_t>(_channels);
	const size_t blockFrames = std::max<size_t>(1, kBlockSamples / channels);
	// Room for what the header announces, capped by what the bytes can hold: no
	// encoding taken here packs a sample into fewer than 4 bits.
	const size_t hintFrames = std::min(_frameHint, 2 * _cursor.size / channels);
	out.reserve((hintFrames + blockFrames) * channels);
	for (;;)
	{
		const size_t used = out.size();
		out.resize(used + blockFrames * channels);
		const sf_count_t frames = sf_readf_short(_file, out.data() + used, static_cast<sf_count_t>(blockFrames));
		out.resize(used + static_cast<size_t>(std::max<sf_count_t>(frames, 0)) * channels);
		if (frames <= 0)
		{
			break;
		}
	}
}

ChannelLayout WavAudioDecoder::GetChannelLayout() const
{
	return ChannelLayoutFromCount(_channels);
}

} // namespace velmorand::audio
