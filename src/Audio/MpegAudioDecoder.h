#pragma once
// MPEG audio (MP3) over libmpg123, reading from memory.

#include "Audio/AudioDecoderInterface.h"

#include <cstddef>

struct mpg123_handle_struct;

namespace velmorand::audio
{

class MpegAudioDecoder final : public AudioDecoderInterface
{
public:
	MpegAudioDecoder() = default;
	~MpegAudioDecoder() override;
	MpegAudioDecoder(const MpegAudioDecoder&) = delete;
	MpegAudioDecoder& operator=(const MpegAudioDecoder&) = delete;

	// Refuses RIFF, RIFX, RF64 and FORM data: mpg123 would find stray frame headers
	// in a WAV or AIFF file and play them as noise.
	bool Open(std::span<const uint8_t> buffer) override;
	// A stream longer than ten minutes at its own rate throws std::runtime_error
	// and leaves out empty.
	void Decode(std::vector<int16_t>& out) override;
	[[nodiscard]] ChannelLayout GetChannelLayout() const override;

	// The memory the handle reads from.
	struct Cursor
	{
		const uint8_t* data = nullptr;
		size_t size = 0;
		size_t position = 0;
	};

private:
	void Close();

	mpg123_handle_struct* _handle = nullptr;
	Cursor _cursor;
	int _channels = 0;
	long _rate = 0;
};

} // namespace velmorand::audio
