#pragma once
// WAV audio over libsndfile, reading through a byte source. Only WAV-family containers are
// taken (libsndfile would open MP3, AIFF and others too), and only the WAVE
// encodings PCM, IEEE float, A-law, mu-law, IMA ADPCM and MS ADPCM.

#include "Audio/AudioDecoderInterface.h"

struct sf_private_tag;

namespace velmorand::audio
{

class WavAudioDecoder final : public AudioDecoderInterface
{
public:
	~WavAudioDecoder() override;

	size_t Read(int16_t* out, size_t samples) override;
	// Lets go of the stream, and of the source it reads.
	void Close();

private:
	// Only bytes that begin "RIFF", "RIFX" or "RF64" are handed to libsndfile.
	bool OpenSource(ByteSource& source, bool announce) override;

	sf_private_tag* _file = nullptr;
};

} // namespace velmorand::audio
