#pragma once
// Turns one encoded sound file held in memory into interleaved signed 16-bit PCM.
// The bytes given to Open must outlive the decoder.

#include "Audio/Sound.h" // ChannelLayout

#include <cstdint>
#include <span>
#include <vector>

namespace velmorand::audio
{

class AudioDecoderInterface
{
public:
	virtual ~AudioDecoderInterface() = default;
	// False for no bytes and for bytes this decoder does not take.
	virtual bool Open(std::span<const uint8_t> buffer) = 0;
	// Every frame that decodes, read block by block until the stream ends, so the
	// output never grows past what the bytes really hold.
	virtual void Decode(std::vector<int16_t>& out) = 0;
	// Mono or Stereo; std::runtime_error "Unsupported channel layout" otherwise.
	[[nodiscard]] virtual ChannelLayout GetChannelLayout() const = 0;
};

// The layout of a channel count, as both decoders report it.
ChannelLayout ChannelLayoutFromCount(int channels);

} // namespace velmorand::audio
