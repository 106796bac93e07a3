/*
 * Stands in for the real audio service behind the same interface, so calling code needs no branch
 * for a machine without sound. No call keeps what it is given: volumes, music entries and group
 * members are dropped. Getters that return references hand out empty objects held by the class or
 * by a static, so the references stay valid after the call.
 */
#pragma once
// The silent audio service, used when no audio device can be opened: every
// operation does nothing; getters return 0 or empty, an emitter's progress 1.0.

#include "Audio/AudioManagerInterface.h"

namespace velmorand::audio
{

class AudioManagerNoOp : public AudioManagerInterface
{
public:
	void Stop() override {}
	void Update() override {}
	void CreateBuffer(Sound&) override {}
	uint32_t CreateAudioBuffer(ChannelLayout, const std::vector<int16_t>&, int) override { return 0; }
	void PlayEmitter(Emitter) override {}
	void PauseEmitter(Emitter) override {}
	void StopEmitter(Emitter) override {}
	void DestroyEmitter(Emitter) override {}
	Emitter CreateEmitter(SoundId, PlayType, const glm::vec3&, const glm::vec3&, std::pair<float, float>, float,
	                      int32_t, bool) override
	{
		// The same null entity AudioManager returns for a sound it can't find, so callers handle
		// both alike.
		return registry::null;
	}
	[[nodiscard]] bool EmitterExists(Emitter) const override { return false; }
	// Code that polls progress for the end of a sound sees it as already over.
	[[nodiscard]] float GetEmitterProgress(Emitter) const override { return 1.0f; }
	[[nodiscard]] AudioStatus GetEmitterStatus(Emitter) const override { return AudioStatus::Initial; }
	void SetGlobalVolume(float) override {}
	void SetSfxVolume(float) override {}
	void SetMusicVolume(float) override {}
	[[nodiscard]] float GetGlobalVolume() const override { return 0.0f; }
	[[nodiscard]] float GetSfxVolume() const override { return 0.0f; }
	[[nodiscard]] float GetMusicVolume() const override { return 0.0f; }
	void PlayMusic(const std::string&, PlayType) override {}
	void StopMusic() override {}
	void PlaySound(SoundId, PlayType) override {}
	[[nodiscard]] const Sound& GetSound(SoundId) override
	{
		// One shared instance, so the returned reference doesn't dangle.
		static const Sound empty;
		return empty;
	}
	void CreateSoundGroup(const std::string&) override {}
	void AddToSoundGroup(const std::string&, SoundId) override {}
	[[nodiscard]] std::vector<SoundId>& GetSoundGroup(const std::string&) override
	{
		// The reference is mutable: clearing here throws away whatever an earlier caller pushed
		// into it.
		_emptyGroup.clear();
		return _emptyGroup;
	}
	[[nodiscard]] std::map<std::string, std::vector<SoundId>>& GetSoundGroups() override
	{
		_emptyGroups.clear();
		return _emptyGroups;
	}
	void AddMusicEntry(const std::string&) override {}
	[[nodiscard]] const std::vector<std::string>& GetMusicEntries() const override { return _emptyEntries; }

private:
	std::vector<SoundId> _emptyGroup;
	std::map<std::string, std::vector<SoundId>> _emptyGroups;
	std::vector<std::string> _emptyEntries;
};

} // namespace velmorand::audio
