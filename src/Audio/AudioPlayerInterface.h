#pragma once
// The lowest audio layer: buffers, sources and the listener of one output device.
// Buffers and sources are plain ids; whoever asks for one owns it and hands it back
// through the same player.

#include "Audio/AudioManagerInterface.h" // AudioStatus
#include "Audio/Sound.h"                 // ChannelLayout

#include <cstdint>
#include <glm/vec3.hpp>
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
};

} // namespace velmorand::audio
