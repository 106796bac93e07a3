#pragma once
// MPEG audio (MP3) over libmpg123, reading through a byte source.

#include "Audio/AudioDecoderInterface.h"

struct mpg123_handle_struct;

namespace velmorand::audio
{

class MpegAudioDecoder final : public AudioDecoderInterface
{
public:
	~MpegAudioDecoder() override;

	size_t Read(int16_t* out, size_t samples) override;
	// Lets go of the stream, and of the source it reads.
	void Close();

private:
	// Refuses RIFF, RIFX, RF64 and FORM data: mpg123 would find stray frame headers
	// in a WAV or AIFF file and play them as noise. With `announce` the frame headers
	// are scanned here, so the length is known before anything is decoded.
	bool OpenSource(ByteSource& source, bool announce) override;

	mpg123_handle_struct* _handle = nullptr;
	bool _ended = false;
};

} // namespace velmorand::audio
