#include "Audio/WavAudioDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sndfile.h>
#include <string>

namespace velmorand::audio
{
namespace
{
ByteSource& SourceOf(void* handle)
{
	return *static_cast<ByteSource*>(handle);
}

sf_count_t LengthOfSource(void* source)
{
	return static_cast<sf_count_t>(SourceOf(source).Size());
}

sf_count_t SeekInSource(sf_count_t offset, int whence, void* source)
{
	return SourceOf(source).Seek(offset, whence);
}

sf_count_t ReadFromSource(void* out, sf_count_t count, void* source)
{
	return count <= 0 ? 0 : static_cast<sf_count_t>(SourceOf(source).Read(out, static_cast<size_t>(count)));
}

sf_count_t WriteNothing(const void*, sf_count_t, void*)
{
	return 0;
}

sf_count_t TellInSource(void* source)
{
	return static_cast<sf_count_t>(SourceOf(source).Tell());
}

constexpr std::array<const char*, 3> kWavMagics = { "RIFF", "RIFX", "RF64" };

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
	SetStream(0, 0, 0);
}

bool WavAudioDecoder::OpenSource(ByteSource& source, bool /*announce*/)
{
	Close();
	_openFailure.clear();
	// Only WAV-family bytes reach libsndfile: its other container parsers have no
	// business with pack data.
	if (!StartsWithMagic(source, kWavMagics))
	{
		return false;
	}
	static SF_VIRTUAL_IO io { &LengthOfSource, &SeekInSource, &ReadFromSource, &WriteNothing, &TellInSource };
	_source = &source;
	SF_INFO info {};
	_file = sf_open_virtual(&io, SFM_READ, &info, _source);
	if (_file == nullptr)
	{
		// libsndfile's own words for what it found wrong in the header.
		return RefuseOpen(std::string("the WAV header is refused (libsndfile: ") + sf_strerror(nullptr) + ")");
	}
	const char* refusal = nullptr;
	if (!IsWavContainer(info.format))
	{
		refusal = "a container other than WAV";
	}
	else if (!IsWaveEncoding(info.format))
	{
		refusal = "an encoding other than PCM, ADPCM, IEEE float, A-law or mu-law";
	}
	else if (info.channels <= 0)
	{
		refusal = "no channels";
	}
	if (refusal != nullptr)
	{
		Close();
		return RefuseOpen(refusal);
	}
	// What the header announces, capped by what the bytes can hold: no encoding
	// taken here packs a sample into fewer than 4 bits.
	const size_t frames = info.frames > 0 ? static_cast<size_t>(info.frames) : 0;
	// The header tells the length at no cost, so it is announced either way.
	const auto held = static_cast<size_t>(std::min<uint64_t>(2 * source.Size(), SIZE_MAX / 2));
	SetStream(info.channels, info.samplerate,
	          std::min(frames, held / static_cast<size_t>(info.channels)) * static_cast<size_t>(info.channels));
	// Float data beyond full scale is clipped rather than wrapped.
	sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	return true;
}

size_t WavAudioDecoder::Read(int16_t* out, size_t samples)
{
	if (_file == nullptr)
	{
		return 0;
	}
	const auto channels = static_cast<size_t>(Channels());
	const sf_count_t frames = sf_readf_short(_file, out, static_cast<sf_count_t>(samples / channels));
	return static_cast<size_t>(std::max<sf_count_t>(frames, 0)) * channels;
}

} // namespace velmorand::audio
