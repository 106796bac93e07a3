#pragma once
// The audio service: sound emitters, music, sound groups and volumes.

#include "Audio/Sound.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <velmorand/registry/Entity.h>

namespace velmorand::audio
{

using SoundId = uint32_t;
using Emitter = registry::Entity;

enum class PlayType : uint32_t
{
	Repeat = 0,
	Once = 1,
	Overlap = 2,
};

enum class AudioStatus : uint32_t
{
	Initial = 0,
	Playing = 1,
	Paused = 2,
	Stopped = 3,
};

class AudioManagerInterface
{
public:
	// Stops every emitter and the music.
	virtual void Stop() = 0;
	// Once a frame: listener, emitters, finished emitters removed.
	virtual void Update() = 0;
	// Decodes the sound's files into one playback buffer (made once per sound).
	virtual void CreateBuffer(Sound& sound) = 0;
	virtual uint32_t CreateAudioBuffer(ChannelLayout layout, const std::vector<int16_t>& pcm, int sampleRate) = 0;
	virtual void PlayEmitter(Emitter emitter) = 0;
	virtual void PauseEmitter(Emitter emitter) = 0;
	virtual void StopEmitter(Emitter emitter) = 0;
	virtual void DestroyEmitter(Emitter emitter) = 0;
	virtual Emitter CreateEmitter(SoundId id, PlayType playType, const glm::vec3& position, const glm::vec3& velocity,
	                              std::pair<float, float> radius, float volume, int32_t priority, bool relative) = 0;
	[[nodiscard]] virtual bool EmitterExists(Emitter emitter) const = 0;
	[[nodiscard]] virtual float GetEmitterProgress(Emitter emitter) const = 0;
	[[nodiscard]] virtual AudioStatus GetEmitterStatus(Emitter emitter) const = 0;
	virtual void SetGlobalVolume(float volume) = 0;
	virtual void SetSfxVolume(float volume) = 0;
	virtual void SetMusicVolume(float volume) = 0;
	[[nodiscard]] virtual float GetGlobalVolume() const = 0;
	[[nodiscard]] virtual float GetSfxVolume() const = 0;
	[[nodiscard]] virtual float GetMusicVolume() const = 0;
	virtual void PlayMusic(const std::string& musicEntry, PlayType playType) = 0;
	virtual void StopMusic() = 0;
	virtual void PlaySound(SoundId id, PlayType playType) = 0;
	// The cached sound, or an empty one for an id the cache does not hold.
	[[nodiscard]] virtual const Sound& GetSound(SoundId id) = 0;
	// Creates the named group, or empties it when it exists.
	virtual void CreateSoundGroup(const std::string& name) = 0;
	virtual void AddToSoundGroup(const std::string& name, SoundId id) = 0;
	[[nodiscard]] virtual std::vector<SoundId>& GetSoundGroup(const std::string& name) = 0;
	[[nodiscard]] virtual std::map<std::string, std::vector<SoundId>>& GetSoundGroups() = 0;
	virtual void AddMusicEntry(const std::string& entry) = 0;
	[[nodiscard]] virtual const std::vector<std::string>& GetMusicEntries() const = 0;

	virtual ~AudioManagerInterface() = default;
};

} // namespace velmorand::audio
