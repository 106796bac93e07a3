#pragma once
// MPEG audio (MP3) over libmpg123, reading from memory.

#include "Audio/AudioDecoderInterface.h"

struct mpg123_handle_struct;

namespace velmorand::audio
{

class MpegAudioDecoder final : public AudioDecoderInterface
{
public:
	~MpegAudioDecoder() override;

	// Refuses RIFF, RIFX, RF64 and FORM data: mpg123 would find stray frame headers
	// in a WAV or AIFF file and play them as noise. The frame headers are scanned
	// here, so the length is announced before anything is decoded.
	bool Open(std::span<const uint8_t> buffer) override;

private:
	size_t Read(int16_t* out, size_t samples) override;
	void Close();

	mpg123_handle_struct* _handle = nullptr;
	bool _ended = false;
};

} // namespace velmorand::audio
