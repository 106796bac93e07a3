#pragma once
// WAV audio over libsndfile, reading from memory. Only WAV-family containers are
// taken (libsndfile would open MP3, AIFF and others too), and only the WAVE
// encodings PCM, IEEE float, A-law, mu-law, IMA ADPCM and MS ADPCM.

#include "Audio/AudioDecoderInterface.h"

#include <cstddef>

struct sf_private_tag;

namespace velmorand::audio
{

class WavAudioDecoder final : public AudioDecoderInterface
{
public:
	WavAudioDecoder() = default;
	~WavAudioDecoder() override;
	WavAudioDecoder(const WavAudioDecoder&) = delete;
	WavAudioDecoder& operator=(const WavAudioDecoder&) = delete;

	// Only bytes that begin "RIFF", "RIFX" or "RF64" are handed to libsndfile.
	bool Open(std::span<const uint8_t> buffer) override;
	void Decode(std::vector<int16_t>& out) override;
	[[nodiscard]] ChannelLayout GetChannelLayout() const override;

	// The memory libsndfile reads from.
	struct Cursor
	{
		const uint8_t* data = nullptr;
		size_t size = 0;
		size_t position = 0;
	};

private:
	void Close();

	sf_private_tag* _file = nullptr;
	Cursor _cursor;
	int _channels = 0;
	size_t _frameHint = 0; // the header's frame count, a capacity hint only
};

} // namespace velmorand::audio
