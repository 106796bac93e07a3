#pragma once
// The lowest audio layer: buffers, sources and the listener of one output device.
// Buffers and sources are plain ids; whoever asks for one owns it and hands it back
// through the same player.

#include "Audio/AudioManagerInterface.h" // AudioStatus
#include "Audio/Sound.h"                 // ChannelLayout

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace velmorand::audio
{

class AudioPlayerInterface
{
public:
	virtual ~AudioPlayerInterface() = default;
	virtual void Initialize() = 0;
	virtual void UpdateListenerState(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& forward,
	                                 const glm::vec3& up) = 0;
	virtual uint32_t CreateBuffer(ChannelLayout layout, const std::vector<int16_t>& buffer, int sampleRate) = 0;
	virtual void QueueBuffer(uint32_t sourceId, uint32_t bufferId) = 0;
	virtual void DeleteBuffer(uint32_t id) = 0;
	virtual uint32_t CreateSource(float pitch, bool relative) = 0;
	virtual void DeleteSource(uint32_t id) = 0;
	virtual void UpdateSource(uint32_t id, float volume, bool loop) = 0;
	virtual void UpdateSourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) = 0;
	[[nodiscard]] virtual float GetBufferDuration(uint32_t id) const = 0;
	virtual void PlaySource(uint32_t id, float volume, bool loop) = 0;
	virtual void PlaySourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) = 0;
	virtual void PauseSource(uint32_t id) = 0;
	virtual void StopSource(uint32_t id) = 0;
	virtual void SetVolume(uint32_t id, float volume) = 0;
	[[nodiscard]] virtual float GetVolume() const = 0;
	[[nodiscard]] virtual AudioStatus GetAudioStatus(uint32_t id) const = 0;
	[[nodiscard]] virtual float GetAudioProgress(uint64_t bufferSize, uint32_t sourceId) const = 0;

	// A track played as it decodes keeps a few buffers queued on its source and fills
	// each again once played. A buffer with no data yet; 0 when none was made.
	virtual uint32_t NewBuffer() = 0;
	// Replaces what the buffer holds; false when OpenAL refused the data.
	virtual bool FillBuffer(uint32_t bufferId, ChannelLayout layout, std::span<const int16_t> pcm, int sampleRate) = 0;
	// Takes the buffers the source has played off its queue, up to out's size, into
	// out; returns how many.
	virtual size_t UnqueuePlayed(uint32_t sourceId, std::span<uint32_t> out) = 0;
	// The buffers on the source's queue, played or not.
	[[nodiscard]] virtual size_t QueuedBuffers(uint32_t sourceId) const = 0;
};

} // namespace velmorand::audio
