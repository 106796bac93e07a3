// Arbitrary bytes through one sound decoder: open, decode, channel layout.
#include "Audio/MpegAudioDecoder.h"
#include "Audio/WavAudioDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::audio;
#ifdef VELMORAND_FUZZ_MPEG_DECODER
	MpegAudioDecoder decoder;
#else
	WavAudioDecoder decoder;
#endif
	const std::vector<uint8_t> bytes(data, data + size);
	if (!decoder.Open(bytes))
	{
		return 0;
	}
	std::vector<int16_t> pcm;
	try
	{
		decoder.Decode(pcm);
	}
	catch (const std::runtime_error& e)
	{
		// Only a stream too long to hold is refused while decoding.
		if (std::strstr(e.what(), "longer than") == nullptr || !pcm.empty())
		{
			__builtin_trap();
		}
		return 0;
	}
	try
	{
		const ChannelLayout layout = decoder.GetChannelLayout();
		const size_t channels = layout == ChannelLayout::Stereo ? 2 : 1;
		// Whole frames only.
		if (pcm.size() % channels != 0)
		{
			__builtin_trap();
		}
	}
	catch (const std::runtime_error& e)
	{
		if (std::strcmp(e.what(), "Unsupported channel layout") != 0)
		{
			__builtin_trap();
		}
	}
#ifndef VELMORAND_FUZZ_MPEG_DECODER
	// No WAVE encoding taken here packs a 16-bit sample into fewer than 4 bits.
	if (pcm.size() * sizeof(int16_t) > 4 * size + 65536)
	{
		__builtin_trap();
	}
#endif
	return 0;
}
