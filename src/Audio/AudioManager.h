#pragma once
// The audio service over the default audio device. Every playing sound is an
// emitter: a registry entity with an AudioEmitter and a Transform. Sounds come
// from the sound cache and are decoded into one playback buffer the first time
// they play; the manager owns those buffers and releases them when it goes. The
// music track is played as it decodes, from its pack's file (MusicStream.h).

#include "Audio/AudioManagerInterface.h"
#include "Audio/AudioPlayerInterface.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace velmorand::audio
{

class MusicStream;

class AudioManager final : public AudioManagerInterface
{
public:
	// Opens the device through the player; std::runtime_error when it cannot.
	AudioManager();
	// Over a player made by the caller (one on a loopback device, say).
	explicit AudioManager(std::unique_ptr<AudioPlayerInterface> player);
	~AudioManager() override;
	AudioManager(const AudioManager&) = delete;
	AudioManager& operator=(const AudioManager&) = delete;

	void Stop() override;
	void Update() override;
	// A sound file that decodes as neither MP3 nor WAV, has more than two channels
	// or is longer than ten minutes is logged and left out; the others still play.
	// Files together longer than that are cut there, with a warning. A sound with
	// the same files as another cached sound shares its buffer.
	void CreateBuffer(Sound& sound) override;
	uint32_t CreateAudioBuffer(ChannelLayout layout, const std::vector<int16_t>& pcm, int sampleRate) override;
	void PlayEmitter(Emitter emitter) override;
	void PauseEmitter(Emitter emitter) override;
	void StopEmitter(Emitter emitter) override;
	void DestroyEmitter(Emitter emitter) override;
	// The null entity when the sound is not in the cache.
	Emitter CreateEmitter(SoundId id, PlayType playType, const glm::vec3& position, const glm::vec3& velocity,
	                      std::pair<float, float> radius, float volume, int32_t priority, bool relative) override;
	[[nodiscard]] bool EmitterExists(Emitter emitter) const override;
	[[nodiscard]] float GetEmitterProgress(Emitter emitter) const override;
	[[nodiscard]] AudioStatus GetEmitterStatus(Emitter emitter) const override;
	void SetGlobalVolume(float volume) override { _globalVolume = volume; }
	void SetSfxVolume(float volume) override { _sfxVolume = volume; }
	void SetMusicVolume(float volume) override { _musicVolume = volume; }
	[[nodiscard]] float GetGlobalVolume() const override { return _globalVolume; }
	[[nodiscard]] float GetSfxVolume() const override { return _sfxVolume; }
	[[nodiscard]] float GetMusicVolume() const override { return _musicVolume; }
	// The entry is a pack file of samples, all played as one track, in pack order,
	// read from the file and decoded as the track plays, whatever its length.
	void PlayMusic(const std::string& musicEntry, PlayType playType) override;
	void StopMusic() override;
	void PlaySound(SoundId id, PlayType playType) override;
	[[nodiscard]] const Sound& GetSound(SoundId id) override;
	void CreateSoundGroup(const std::string& name) override;
	void AddToSoundGroup(const std::string& name, SoundId id) override;
	[[nodiscard]] std::vector<SoundId>& GetSoundGroup(const std::string& name) override;
	[[nodiscard]] std::map<std::string, std::vector<SoundId>>& GetSoundGroups() override;
	void AddMusicEntry(const std::string& entry) override;
	[[nodiscard]] const std::vector<std::string>& GetMusicEntries() const override;
	// What the music track playing holds (MusicStream::BytesHeld); 0 with none.
	[[nodiscard]] uint64_t MusicBytesHeld() const;

private:
	[[nodiscard]] float GainOf(Emitter emitter, float volume) const;
	// Gives the sound the buffer of another cached sound with the same files of the
	// same pack, played at the same rate; false when there is none.
	bool ShareBuffer(Sound& sound) const;
	// Decodes the sound's files into its buffer, unless it can share one; `source`
	// names the sound in the warning when the longest sound cuts its files.
	void MakeBuffer(Sound& sound, std::string_view source);
	// Whether the emitter is the music track played as it decodes: OpenAL cannot loop
	// a queue it is being fed, so the track repeats itself.
	[[nodiscard]] bool IsStreamed(Emitter emitter) const { return _music && emitter == _musicEmitter; }
	// The track's decoding and buffers go, once its source has.
	void ReleaseMusicStream();

	std::unique_ptr<AudioPlayerInterface> _player;
	std::unique_ptr<MusicStream> _music; // of the music emitter, while it plays as it decodes
	std::map<std::string, std::vector<SoundId>> _soundGroups;
	std::vector<std::string> _musicEntries;
	float _globalVolume = 1.0f;
	float _musicVolume = 1.0f;
	float _sfxVolume = 1.0f;
	Emitter _musicEmitter = registry::null;
	// Every buffer CreateBuffer made, each deleted once at the end.
	std::vector<uint32_t> _buffers;
};

} // namespace velmorand::audio
