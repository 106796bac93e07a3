/*
 * Stands in for audio playback without making a sound: calls that would change playback or volume
 * only append text to one shared list, in the order they arrive, while queries answer from public
 * fields that a test fills beforehand. The two sides are not linked, so a recorded call never
 * alters a later answer. Emitter existence is the exception among the queries, as it is looked up
 * live in the ECS registry.
 */
#pragma once
// An audio service stand-in for the audio window: it holds sound groups, sounds,
// music entries and volumes set by the test, answers emitters from the registry
// in the locator, and records every playback and volume call as a line of text.

#include "Audio/AudioManagerNoOp.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <fmt/format.h>
#include <map>
#include <string>
#include <vector>

namespace velmorand::testing
{

class RecordingAudio final : public audio::AudioManagerNoOp
{
public:
	void PlayEmitter(audio::Emitter emitter) override { Record("PlayEmitter", registry::ToIntegral(emitter)); }
	void PauseEmitter(audio::Emitter emitter) override { Record("PauseEmitter", registry::ToIntegral(emitter)); }
	void StopEmitter(audio::Emitter emitter) override { Record("StopEmitter", registry::ToIntegral(emitter)); }
	[[nodiscard]] bool EmitterExists(audio::Emitter emitter) const override
	{
		const auto& registry = Locator::ecsRegistry.value();
		// Valid is tested first and short-circuits, so an id the registry does not know gives
		// false without a component lookup.
		return registry.Valid(emitter) && registry.AllOf<ecs::components::AudioEmitter>(emitter);
	}
	[[nodiscard]] float GetEmitterProgress(audio::Emitter) const override { return 0.25f; }
	// One status serves every emitter, whether or not it exists.
	[[nodiscard]] audio::AudioStatus GetEmitterStatus(audio::Emitter) const override { return status; }
	// The volume is written with three decimals, so 0.5 becomes "SetGlobalVolume(0.500)";
	// globalVolume keeps its value, and the getter does not follow the setter.
	void SetGlobalVolume(float volume) override { calls.push_back(fmt::format("SetGlobalVolume({:.3f})", volume)); }
	void SetSfxVolume(float volume) override { calls.push_back(fmt::format("SetSfxVolume({:.3f})", volume)); }
	void SetMusicVolume(float volume) override { calls.push_back(fmt::format("SetMusicVolume({:.3f})", volume)); }
	[[nodiscard]] float GetGlobalVolume() const override { return globalVolume; }
	[[nodiscard]] float GetSfxVolume() const override { return sfxVolume; }
	[[nodiscard]] float GetMusicVolume() const override { return musicVolume; }
	void PlayMusic(const std::string& entry, audio::PlayType type) override
	{
		calls.push_back(fmt::format("PlayMusic({}, {})", entry, static_cast<uint32_t>(type)));
	}
	void PlaySound(audio::SoundId id, audio::PlayType type) override
	{
		calls.push_back(fmt::format("PlaySound({}, {})", id, static_cast<uint32_t>(type)));
	}
	[[nodiscard]] const audio::Sound& GetSound(audio::SoundId id) override
	{
		// find, unlike operator[], adds no entry for an unknown id; such an id gets the base
		// class's answer instead.
		const auto it = sounds.find(id);
		return it != sounds.end() ? it->second : AudioManagerNoOp::GetSound(id);
	}
	// The reference is mutable, so edits made by the caller land in groups itself.
	[[nodiscard]] std::map<std::string, std::vector<audio::SoundId>>& GetSoundGroups() override { return groups; }
	[[nodiscard]] const std::vector<std::string>& GetMusicEntries() const override { return music; }

	std::vector<std::string> calls;
	std::map<std::string, std::vector<audio::SoundId>> groups;
	std::map<audio::SoundId, audio::Sound> sounds;
	std::vector<std::string> music;
	audio::AudioStatus status = audio::AudioStatus::Playing;
	float globalVolume = 0.5f;
	float sfxVolume = 0.5f;
	float musicVolume = 0.5f;

private:
	void Record(const char* call, uint32_t entity) { calls.push_back(fmt::format("{}({})", call, entity)); }
};

} // namespace velmorand::testing
