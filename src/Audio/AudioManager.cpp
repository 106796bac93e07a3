#include "Audio/AudioManager.h"

#include "Audio/AudioDecoderInterface.h"
#include "Audio/AudioPlayer.h"
#include "Audio/MusicStream.h"
#include "Audio/SoundDecoding.h"
#include "Camera/Camera.h"
#include "Common/Log.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <velmorand/pack/PackFile.h>

namespace velmorand::audio
{
namespace
{
using ecs::components::AudioEmitter;
using ecs::components::Transform;

ecs::Registry* FindRegistry()
{
	return Locator::ecsRegistry ? &Locator::ecsRegistry.value() : nullptr;
}

std::shared_ptr<Sound> FindSound(SoundId id)
{
	return Locator::resources ? Locator::resources.value().GetSounds().Handle(id) : nullptr;
}

// The emitter's component, or null for an entity that is no live emitter.
const AudioEmitter* FindEmitter(Emitter emitter)
{
	auto* registry = FindRegistry();
	if (registry == nullptr || !registry->Valid(emitter))
	{
		return nullptr;
	}
	return registry->TryGet<AudioEmitter>(emitter);
}

// Whether two sounds name the same stretches of encoded bytes, in the same order.
bool SameFiles(std::span<const std::span<const uint8_t>> a, std::span<const std::span<const uint8_t>> b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(),
	                  [](const auto& x, const auto& y) { return x.data() == y.data() && x.size() == y.size(); });
}

bool IsFinite(const glm::vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

AudioManager::AudioManager() : AudioManager(std::make_unique<AudioPlayer>()) {}

AudioManager::AudioManager(std::unique_ptr<AudioPlayerInterface> player) : _player(std::move(player))
{
	_player->Initialize();
}

AudioManager::~AudioManager()
{
	try
	{
		if (auto* registry = FindRegistry())
		{
			registry->View<Transform, AudioEmitter>().Each([&](Emitter entity, Transform&, AudioEmitter&)
			                                               { DestroyEmitter(entity); });
			if (FindEmitter(_musicEmitter) != nullptr)
			{
				DestroyEmitter(_musicEmitter);
			}
		}
	}
	catch (const std::bad_alloc&)
	{
		// Memory ran out: the sources go with the device all the same.
	}
	for (const uint32_t buffer : _buffers)
	{
		_player->DeleteBuffer(buffer);
	}
	// Cached sounds outlive the device: they must not keep its buffer names.
	if (Locator::resources)
	{
		for (auto& [id, sound] : Locator::resources.value().GetSounds())
		{
			if (sound && std::find(_buffers.begin(), _buffers.end(), sound->bufferId) != _buffers.end())
			{
				sound->bufferId = 0;
			}
		}
	}
}

void AudioManager::Stop()
{
	// The music first, so its track leaves the cache with its buffer.
	StopMusic();
	if (auto* registry = FindRegistry())
	{
		registry->View<Transform, AudioEmitter>().Each([&](Emitter entity, Transform&, AudioEmitter&)
		                                               { DestroyEmitter(entity); });
	}
}

float AudioManager::GainOf(Emitter emitter, float volume) const
{
	return _globalVolume * volume * (emitter == _musicEmitter ? _musicVolume : _sfxVolume);
}

void AudioManager::Update()
{
	if (Locator::camera)
	{
		const auto& camera = Locator::camera.value();
		const glm::vec3 origin = camera.GetOrigin();
		const glm::vec3 velocity = camera.GetVelocity();
		const glm::vec3 forward = camera.GetForward();
		const glm::vec3 up = camera.GetUp();
		// OpenAL refuses a non-finite listener with an error every frame; the
		// listener stays where it last was instead.
		if (IsFinite(origin) && IsFinite(velocity) && IsFinite(forward) && IsFinite(up))
		{
			_player->UpdateListenerState(origin, velocity, forward, up);
		}
	}
	auto* registry = FindRegistry();
	if (registry == nullptr)
	{
		return;
	}
	registry->View<Transform, AudioEmitter>().Each(
	    [&](Emitter entity, Transform& transform, AudioEmitter& emitter)
	    {
		    const uint32_t source = emitter.sourceId;
		    const bool streamed = IsStreamed(entity);
		    const float gain = GainOf(entity, emitter.volume);
		    _player->UpdateSourceAt(source, transform.position, gain, emitter.type == PlayType::Repeat && !streamed);
		    if (streamed && _music->Update(*_player, source))
		    {
			    _player->PlaySourceAt(source, transform.position, gain, false);
		    }
		    // A track still decoding that ran dry waits for more.
		    if (_player->GetAudioStatus(source) == AudioStatus::Stopped && (!streamed || _music->Ended()))
		    {
			    // A track that ended by itself goes as a stopped one does, with its
			    // sound and buffer, and leaves no stale music emitter behind.
			    if (entity == _musicEmitter)
			    {
				    StopMusic();
				    return;
			    }
			    _player->DeleteSource(source);
			    registry->Destroy(entity);
		    }
	    });
}

void AudioManager::CreateBuffer(Sound& sound)
{
	MakeBuffer(sound, sound.name);
}

bool AudioManager::ShareBuffer(Sound& sound) const
{
	if (!sound.sampleBytes || !Locator::resources)
	{
		return false;
	}
	for (const auto& [id, other] : Locator::resources.value().GetSounds())
	{
		if (other && other.get() != &sound && other->bufferId != 0 && other->sampleBytes == sound.sampleBytes &&
		    other->sampleRate == sound.sampleRate && SameFiles(other->sampleData, sound.sampleData) &&
		    std::find(_buffers.begin(), _buffers.end(), other->bufferId) != _buffers.end())
		{
			sound.channelLayout = other->channelLayout;
			sound.bufferId = other->bufferId;
			sound.duration = other->duration;
			sound.pcmSize = other->pcmSize;
			return true;
		}
	}
	return false;
}

void AudioManager::MakeBuffer(Sound& sound, std::string_view source)
{
	if (ShareBuffer(sound))
	{
		return;
	}
	std::vector<int16_t> pcm;
	ChannelLayout layout = sound.channelLayout;
	if (const auto cut = DecodeSoundFiles(sound.sampleData, pcm, layout, source))
	{
		SPDLOG_LOGGER_WARN(Log("audio"), "{} is cut in entry {} of {}: the sound is longer than {} seconds", source,
		                   *cut + 1, sound.sampleData.size(), kLongestSoundSeconds);
	}
	sound.channelLayout = layout;
	sound.bufferId = _player->CreateBuffer(layout, pcm, sound.sampleRate);
	sound.duration = _player->GetBufferDuration(sound.bufferId);
	sound.pcmSize = pcm.size() * sizeof(int16_t);
	_buffers.push_back(sound.bufferId);
}

uint32_t AudioManager::CreateAudioBuffer(ChannelLayout layout, const std::vector<int16_t>& pcm, int sampleRate)
{
	return _player->CreateBuffer(layout, pcm, sampleRate);
}

void AudioManager::PlayEmitter(Emitter emitter)
{
	const auto* audio = FindEmitter(emitter);
	const auto* transform = audio != nullptr ? FindRegistry()->TryGet<Transform>(emitter) : nullptr;
	if (transform == nullptr)
	{
		return;
	}
	_player->PlaySourceAt(audio->sourceId, transform->position, 1.0f,
	                      audio->type == PlayType::Repeat && !IsStreamed(emitter));
}

void AudioManager::PauseEmitter(Emitter emitter)
{
	if (const auto* audio = FindEmitter(emitter))
	{
		_player->PauseSource(audio->sourceId);
	}
}

void AudioManager::StopEmitter(Emitter emitter)
{
	if (const auto* audio = FindEmitter(emitter))
	{
		// A stopped track decodes no more: the next update lets it go.
		if (IsStreamed(emitter))
		{
			_music->Stop();
		}
		_player->StopSource(audio->sourceId);
	}
}

void AudioManager::DestroyEmitter(Emitter emitter)
{
	if (const auto* audio = FindEmitter(emitter))
	{
		_player->DeleteSource(audio->sourceId);
		FindRegistry()->Destroy(emitter);
		if (emitter == _musicEmitter)
		{
			ReleaseMusicStream();
			_musicEmitter = registry::null;
		}
	}
}

void AudioManager::ReleaseMusicStream()
{
	if (_music)
	{
		_music->Release(*_player);
		_music.reset();
	}
}

uint64_t AudioManager::MusicBytesHeld() const
{
	return _music ? _music->BytesHeld() : 0;
}

Emitter AudioManager::CreateEmitter(SoundId id, PlayType playType, const glm::vec3& position, const glm::vec3& velocity,
                                    std::pair<float, float> radius, float volume, int32_t priority, bool relative)
{
	auto sound = FindSound(id);
	auto* registry = FindRegistry();
	if (!sound)
	{
		SPDLOG_LOGGER_WARN(Log("audio"), "Sound {} is not in the sound cache", id);
		return registry::null;
	}
	if (registry == nullptr)
	{
		return registry::null;
	}
	const Emitter entity = registry->Create();
	const uint32_t source = _player->CreateSource(static_cast<float>(sound->pitch), relative);
	// One buffer per sound: later emitters of it share the first one's.
	if (sound->bufferId == 0 && !sound->sampleData.empty())
	{
		// Named by its pack (its group) as well: packs share sound names.
		const auto group =
		    std::find_if(_soundGroups.begin(), _soundGroups.end(),
		                 [id](const auto& entry)
		                 { return std::find(entry.second.begin(), entry.second.end(), id) != entry.second.end(); });
		MakeBuffer(*sound, group == _soundGroups.end() ? sound->name : group->first + "/" + sound->name);
	}
	// A music track played as it decodes queues its own buffers.
	if (sound->bufferId != 0)
	{
		_player->QueueBuffer(source, sound->bufferId);
	}
	registry->Emplace<AudioEmitter>(
	    entity, AudioEmitter { source, id, 0, position, velocity, radius, volume, playType, priority, relative });
	registry->Emplace<Transform>(entity, Transform { glm::vec3(0.0f), glm::mat3(1.0f), glm::vec3(1.0f) });
	return entity;
}

bool AudioManager::EmitterExists(Emitter emitter) const
{
	return FindEmitter(emitter) != nullptr;
}

float AudioManager::GetEmitterProgress(Emitter emitter) const
{
	const auto* audio = FindEmitter(emitter);
	const auto sound = audio != nullptr ? FindSound(audio->soundId) : nullptr;
	if (!sound)
	{
		return 0.0f;
	}
	// A track played as it decodes has no one buffer to measure against.
	if (IsStreamed(emitter))
	{
		return _music->Progress();
	}
	return _player->GetAudioProgress(sound->pcmSize, audio->sourceId);
}

AudioStatus AudioManager::GetEmitterStatus(Emitter emitter) const
{
	const auto* audio = FindEmitter(emitter);
	return audio != nullptr ? _player->GetAudioStatus(audio->sourceId) : AudioStatus::Initial;
}

void AudioManager::PlayMusic(const std::string& musicEntry, PlayType playType)
{
	StopMusic();
	if (!Locator::resources)
	{
		return;
	}
	auto& sounds = Locator::resources.value().GetSounds();
	const SoundId key = resources::MakeResourceId(musicEntry);
	// A sound the cache holds already with its files plays from memory, as any.
	if (const auto cached = sounds.Handle(key); cached && !cached->sampleData.empty())
	{
		if (cached->bufferId == 0)
		{
			MakeBuffer(*cached, musicEntry);
		}
		_musicEmitter =
		    CreateEmitter(key, playType, glm::vec3(1.0f), glm::vec3(0.0f), { 0.0f, 0.0f }, cached->volume, 1, true);
		PlayEmitter(_musicEmitter);
		return;
	}
	// Every sample of the pack, in order, makes one track, read from the file as it
	// plays: the pack is read here for its sample table only.
	std::vector<MusicEntry> entries;
	{
		pack::PackFile pack;
		const auto result = pack.Open(musicEntry, pack::PackFile::Reading::AsNeeded);
		if (result != pack::PackResult::Success)
		{
			SPDLOG_LOGGER_ERROR(Log("audio"), "Unable to load music {}: {}", musicEntry, pack.DescribeResult(result));
			return;
		}
		if (pack.GetAudioSampleHeaders().empty())
		{
			SPDLOG_LOGGER_ERROR(Log("audio"), "Unable to load music {}: {}", musicEntry, "The pack holds no sample");
			return;
		}
		entries.reserve(pack.GetAudioSamplesData().size());
		for (const auto& sample : pack.GetAudioSamplesData())
		{
			// Every sample is a view into the pack's file; an empty one may point nowhere.
			const auto offset = pack.OffsetInFile(sample);
			entries.push_back(offset ? MusicEntry { *offset, sample.size() } : MusicEntry {});
		}
		if (!sounds.Contains(key))
		{
			sounds.LoadShared(key, pack.GetAudioSampleHeaders().front(), SampleFiles {});
		}
	}
	const auto sound = sounds.Handle(key);
	_musicEmitter =
	    CreateEmitter(key, playType, glm::vec3(1.0f), glm::vec3(0.0f), { 0.0f, 0.0f }, sound->volume, 1, true);
	const auto* emitter = FindEmitter(_musicEmitter);
	if (emitter == nullptr)
	{
		return;
	}
	_music = std::make_unique<MusicStream>(musicEntry, std::move(entries), sound->sampleRate,
	                                       playType == PlayType::Repeat, musicEntry);
	_music->Start(*_player, emitter->sourceId);
	PlayEmitter(_musicEmitter);
}

void AudioManager::StopMusic()
{
	const auto* audio = FindEmitter(_musicEmitter);
	if (audio == nullptr)
	{
		// Its entity went with a reset of the registry, its source with it or not:
		// the buffers may still be queued there and are left to OpenAL.
		_music.reset();
		return;
	}
	_player->StopSource(audio->sourceId);
	_player->DeleteSource(audio->sourceId);
	ReleaseMusicStream();
	if (const auto sound = FindSound(audio->soundId))
	{
		// The track's buffer goes with it, once no source holds it.
		if (const auto it = std::find(_buffers.begin(), _buffers.end(), sound->bufferId); it != _buffers.end())
		{
			_player->DeleteBuffer(sound->bufferId);
			_buffers.erase(it);
		}
		sound->bufferId = 0;
		Locator::resources.value().GetSounds().Erase(audio->soundId);
	}
	FindRegistry()->Destroy(_musicEmitter);
	_musicEmitter = registry::null;
}

void AudioManager::PlaySound(SoundId id, PlayType playType)
{
	const auto sound = FindSound(id);
	if (!sound)
	{
		SPDLOG_LOGGER_WARN(Log("audio"), "Sound {} is not in the sound cache", id);
		return;
	}
	const Emitter emitter =
	    CreateEmitter(id, playType, glm::vec3(1.0f), glm::vec3(0.0f), { 0.0f, 0.0f }, sound->volume, 1, true);
	PlayEmitter(emitter);
}

const Sound& AudioManager::GetSound(SoundId id)
{
	static const Sound empty;
	const auto sound = FindSound(id);
	return sound ? *sound : empty;
}

void AudioManager::CreateSoundGroup(const std::string& name)
{
	_soundGroups[name].clear();
}

void AudioManager::AddToSoundGroup(const std::string& name, SoundId id)
{
	_soundGroups[name].push_back(id);
}

std::vector<SoundId>& AudioManager::GetSoundGroup(const std::string& name)
{
	return _soundGroups[name];
}

std::map<std::string, std::vector<SoundId>>& AudioManager::GetSoundGroups()
{
	return _soundGroups;
}

void AudioManager::AddMusicEntry(const std::string& entry)
{
	_musicEntries.push_back(entry);
}

const std::vector<std::string>& AudioManager::GetMusicEntries() const
{
	return _musicEntries;
}

} // namespace velmorand::audio
