// Music packs played through the audio manager and the real player on an OpenAL
// loopback device, which mixes only when asked: a track of half an hour renders in
// seconds, every sample of it, as the game's device would play it.
#include "Audio/MusicStream.h"

#include "Audio/AudioManager.h"
#include "Audio/AudioPlayer.h"
#include "Audio/MpegAudioDecoder.h"
#include "Camera/Camera.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/TestSupport.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sndfile.h>
#include <string>
#include <vector>

namespace velmorand::audio
{
namespace
{
using namespace velmorand::testing;

constexpr int kRate = 8000; // the tracks' and the device's, so a sample is a frame

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& bytes, size_t times)
{
	std::vector<uint8_t> out;
	out.reserve(bytes.size() * times);
	for (size_t i = 0; i < times; ++i)
	{
		out.insert(out.end(), bytes.begin(), bytes.end());
	}
	return out;
}

// The samples an encoded file holds, decoded as the track decodes it.
size_t DecodedSamples(const std::vector<uint8_t>& file)
{
	MemoryCursor bytes(file);
	MpegAudioDecoder mpeg;
	WavAudioDecoder wav;
	AudioDecoderInterface* decoder = mpeg.OpenStream(bytes)  ? static_cast<AudioDecoderInterface*>(&mpeg)
	                                 : wav.OpenStream(bytes) ? &wav
	                                                         : nullptr;
	size_t total = 0;
	std::vector<int16_t> block(65536);
	while (decoder != nullptr)
	{
		const size_t got = decoder->Read(block.data(), block.size());
		if (got == 0)
		{
			break;
		}
		total += got;
	}
	return total;
}

struct Track
{
	std::vector<uint8_t> file;
	double frequency;
	int channels = 1;
	size_t frames = 0; // decoded, in the track's layout
};

// A minute of a tone, in MP3 at 8 kbit/s; LAME writes no tag frame, so copies of it
// back to back decode to as many times its samples.
std::vector<uint8_t> MinuteOfTone(double frequency)
{
	return EncodeMp3(SineTone(frequency, kRate, 1, 60.0), 1, kRate, 8);
}

class MusicStreamTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		Locator::camera.emplace(glm::vec3(0.0f));
		Locator::ecsRegistry.emplace();
		Locator::resources.emplace<resources::Resources>();
		const auto open =
		    reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
		render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
		ASSERT_NE(open, nullptr);
		ASSERT_NE(render, nullptr);
		device = open(nullptr);
		ASSERT_NE(device, nullptr);
		const ALCint attributes[] = {
			ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0
		};
		manager = std::make_unique<AudioManager>(std::make_unique<AudioPlayer>(device, attributes));
	}

	void TearDown() override
	{
		manager.reset();
		Locator::resources.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
	}

	std::string WriteMusic(const std::string& name, const std::vector<Track>& tracks)
	{
		std::vector<SoundSampleSpec> samples;
		for (size_t i = 0; i < tracks.size(); ++i)
		{
			samples.push_back({ "music\\track" + std::to_string(i) + ".mpg", kRate, 0, 0, tracks[i].file });
		}
		const auto path = (dir / name).string();
		WriteBytes(path, BuildPack(SoundPackBlocks(samples)));
		return path;
	}

	bool Playing(const std::string& path) const
	{
		return Locator::resources.value().GetSounds().Contains(resources::MakeResourceId(path));
	}

	// Plays the pack and renders, an update every 1024 frames, until the track has
	// gone or `limit` frames are rendered. The left channel of what was rendered.
	std::vector<int16_t> Render(const std::string& path, PlayType type, size_t limit)
	{
		manager->PlayMusic(path, type);
		std::vector<int16_t> left;
		std::vector<int16_t> chunk(2 * 1024);
		while (Playing(path) && left.size() < limit)
		{
			manager->Update();
			held = std::max(held, manager->MusicBytesHeld());
			render(device, chunk.data(), 1024);
			for (size_t i = 0; i < 1024; ++i)
			{
				left.push_back(chunk[2 * i]);
			}
		}
		return left;
	}

	// The last frame clearly sounding.
	static size_t End(const std::vector<int16_t>& left)
	{
		for (size_t i = left.size(); i > 0; --i)
		{
			if (std::abs(left[i - 1]) > 200)
			{
				return i;
			}
		}
		return 0;
	}

	TempDir dir;
	ALCdevice* device = nullptr;
	LPALCRENDERSAMPLESSOFT render = nullptr;
	std::unique_ptr<AudioManager> manager;
	uint64_t held = 0;
};

// Every entry of a pack plays whole and in order, however long the pack: five
// tracks of three minutes, ten of them (half an hour), one of sixteen minutes
// before a short one, and entries of either layout in one track.
TEST_F(MusicStreamTest, APackOfAnyLengthPlaysEveryEntryWholeInOrder)
{
	const double tones[] = { 300.0, 400.0, 500.0, 600.0, 700.0 };
	std::vector<Track> threeMinutes;
	for (const double tone : tones)
	{
		threeMinutes.push_back({ Repeated(MinuteOfTone(tone), 3), tone });
	}
	std::vector<Track> halfAnHour = threeMinutes;
	halfAnHour.insert(halfAnHour.end(), threeMinutes.begin(), threeMinutes.end());
	const std::vector<Track> longFirst = { { Repeated(MinuteOfTone(350.0), 16), 350.0 },
		                                   { MinuteOfTone(450.0), 450.0 } };
	const std::vector<Track> layouts = {
		{ EncodeWithSndfile(SineTone(440.0, kRate, 1, 2.0), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16), 440.0 },
		{ EncodeWithSndfile(SineTone(660.0, kRate, 2, 2.0), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16), 660.0, 2 },
		{ MinuteOfTone(550.0), 550.0 }
	};
	const struct
	{
		const char* name;
		std::vector<Track> tracks;
	} packs[] = { { "fifteen.sad", threeMinutes },
		          { "thirty.sad", halfAnHour },
		          { "long.sad", longFirst },
		          { "layouts.sad", layouts } };
	for (auto pack : packs)
	{
		SCOPED_TRACE(pack.name);
		size_t total = 0;
		for (auto& track : pack.tracks)
		{
			track.frames = DecodedSamples(track.file) / static_cast<size_t>(track.channels);
			total += track.frames;
		}
		const auto path = WriteMusic(pack.name, pack.tracks);
		LogCapture log("audio");
		held = 0;
		const auto left = Render(path, PlayType::Once, total + 10 * kRate);
		EXPECT_EQ(log.Text(), "");
		EXPECT_FALSE(Playing(path)) << "the track did not end";
		// Every sample played: the sound ends where the last entry does.
		EXPECT_NEAR(static_cast<double>(End(left)), static_cast<double>(total), 2048.0)
		    << End(left) / kRate << " s of " << total / kRate << " s";
		size_t start = 0;
		for (size_t i = 0; i < pack.tracks.size(); ++i)
		{
			SCOPED_TRACE(i);
			const auto& track = pack.tracks[i];
			// Inside its first minute, away from the joins of copies.
			const size_t middle = start + std::min<size_t>(track.frames / 2, 30 * kRate);
			ASSERT_LT(middle + kRate / 2, left.size());
			const std::vector<int16_t> window(left.begin() + static_cast<std::ptrdiff_t>(middle - kRate / 2),
			                                  left.begin() + static_cast<std::ptrdiff_t>(middle + kRate / 2));
			EXPECT_NEAR(ZeroCrossingFrequency(window, 1, 0, kRate), track.frequency, 0.03 * track.frequency);
			start += track.frames;
		}
		// What the track holds does not follow its length.
		EXPECT_GT(held, 0u);
		EXPECT_LT(held, 1024u * 1024);
	}
}

// A track played Repeat starts over at its end, with no gap, until stopped.
TEST_F(MusicStreamTest, ARepeatedTrackStartsOverUntilStopped)
{
	const std::vector<Track> tracks = {
		{ EncodeWithSndfile(SineTone(500.0, kRate, 1, 0.75), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16), 500.0 }
	};
	const auto path = WriteMusic("loop.sad", tracks);
	const auto left = Render(path, PlayType::Repeat, 10 * kRate);
	ASSERT_TRUE(Playing(path));
	EXPECT_GT(End(left), left.size() - 16) << "it still sounds after ten times its length";
	for (size_t second = 1; second < 9; ++second)
	{
		const std::vector<int16_t> window(left.begin() + static_cast<std::ptrdiff_t>(second * kRate),
		                                  left.begin() + static_cast<std::ptrdiff_t>(second * kRate + kRate / 2));
		EXPECT_GT(Rms(window, 1, 0, 0, window.size()), 1000.0) << second;
	}
	manager->StopMusic();
	EXPECT_FALSE(Playing(path));
	EXPECT_EQ(manager->MusicBytesHeld(), 0u);
}

// Entries that hold nothing to play are walked a few an update, each logged once:
// a pack of thousands of them keeps every frame short, and what follows them plays.
TEST_F(MusicStreamTest, AnUpdateOpensABoundedNumberOfEntries)
{
	std::vector<Track> tracks;
	for (int i = 0; i < 2000; ++i)
	{
		// Each its own bytes: a WAV header libsndfile refuses.
		std::vector<uint8_t> junk = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K' };
		junk.push_back(static_cast<uint8_t>(i));
		junk.push_back(static_cast<uint8_t>(i >> 8));
		tracks.push_back({ junk, 0.0 });
	}
	tracks.push_back({ MinuteOfTone(400.0), 400.0 });
	const auto path = WriteMusic("junk.sad", tracks);
	LogCapture log("audio");
	const std::string line = "[error] Unable to decode sound: " + path + ", entry ";
	manager->PlayMusic(path, PlayType::Once);
	EXPECT_EQ(CountOf(log.Text(), line), kMusicEntriesPerUpdate);
	manager->Update();
	EXPECT_EQ(CountOf(log.Text(), line), 2 * kMusicEntriesPerUpdate);
	for (int i = 0; i < 200 && CountOf(log.Text(), line) < 2000; ++i)
	{
		manager->Update();
	}
	EXPECT_EQ(CountOf(log.Text(), line), 2000u);
	EXPECT_NE(log.Text().find(line + "2000 of 2001: the WAV header is refused"), std::string::npos);
	manager->Update();
	std::vector<int16_t> chunk(2 * 4096);
	render(device, chunk.data(), 4096);
	manager->Update();
	EXPECT_TRUE(Playing(path));
	EXPECT_GT(Rms(chunk, 2, 0, 1024, 2048), 1000.0);
}

// The real player, but the device mixes between a music update's take of the played
// buffers and what it asks next, once armed: until the source has played all it has.
class GappedPlayer final : public AudioPlayerInterface
{
public:
	GappedPlayer(std::unique_ptr<AudioPlayer> player, std::function<void(uint32_t)> mix)
	    : _player(std::move(player)), _mix(std::move(mix))
	{
	}
	// Mixes after the first take that hands back at least `taken` buffers.
	void Arm(size_t taken) { _armed = taken; }

	void Initialize() override { _player->Initialize(); }
	void UpdateListenerState(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& forward,
	                         const glm::vec3& up) override
	{
		_player->UpdateListenerState(position, velocity, forward, up);
	}
	uint32_t CreateBuffer(ChannelLayout layout, const std::vector<int16_t>& buffer, int sampleRate) override
	{
		return _player->CreateBuffer(layout, buffer, sampleRate);
	}
	void QueueBuffer(uint32_t sourceId, uint32_t bufferId) override { _player->QueueBuffer(sourceId, bufferId); }
	void DeleteBuffer(uint32_t id) override { _player->DeleteBuffer(id); }
	uint32_t CreateSource(float pitch, bool relative) override { return _player->CreateSource(pitch, relative); }
	void DeleteSource(uint32_t id) override { _player->DeleteSource(id); }
	void UpdateSource(uint32_t id, float volume, bool loop) override { _player->UpdateSource(id, volume, loop); }
	void UpdateSourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) override
	{
		_player->UpdateSourceAt(id, position, volume, loop);
	}
	[[nodiscard]] float GetBufferDuration(uint32_t id) const override { return _player->GetBufferDuration(id); }
	void PlaySource(uint32_t id, float volume, bool loop) override { _player->PlaySource(id, volume, loop); }
	void PlaySourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) override
	{
		_player->PlaySourceAt(id, position, volume, loop);
	}
	void PauseSource(uint32_t id) override { _player->PauseSource(id); }
	void StopSource(uint32_t id) override { _player->StopSource(id); }
	void SetVolume(uint32_t id, float volume) override { _player->SetVolume(id, volume); }
	[[nodiscard]] float GetVolume() const override { return _player->GetVolume(); }
	[[nodiscard]] AudioStatus GetAudioStatus(uint32_t id) const override { return _player->GetAudioStatus(id); }
	[[nodiscard]] float GetAudioProgress(uint64_t bufferSize, uint32_t sourceId) const override
	{
		return _player->GetAudioProgress(bufferSize, sourceId);
	}
	uint32_t NewBuffer() override { return _player->NewBuffer(); }
	bool FillBuffer(uint32_t bufferId, ChannelLayout layout, std::span<const int16_t> pcm, int sampleRate) override
	{
		return _player->FillBuffer(bufferId, layout, pcm, sampleRate);
	}
	size_t UnqueuePlayed(uint32_t sourceId, std::span<uint32_t> out) override
	{
		const size_t taken = _player->UnqueuePlayed(sourceId, out);
		if (_armed && taken >= *_armed)
		{
			_armed.reset();
			_mix(sourceId);
		}
		return taken;
	}
	[[nodiscard]] size_t QueuedBuffers(uint32_t sourceId) const override { return _player->QueuedBuffers(sourceId); }

private:
	std::unique_ptr<AudioPlayer> _player;
	std::function<void(uint32_t)> _mix;
	std::optional<size_t> _armed;
};

// A source that plays all it was given while an update refills it stops; it then plays
// what was queued since, once, and nothing it played already: every sample of the
// track sounds once, whether the update had taken played buffers or none.
TEST_F(MusicStreamTest, ASourceThatRanDryPlaysOnlyWhatWasQueuedSince)
{
	// Every sample sounds: a played frame is never zero.
	const std::vector<int16_t> level(static_cast<size_t>(40) * kRate, 12000);
	const std::vector<Track> tracks = { { EncodeWithSndfile(level, 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16), 0.0 } };
	const auto path = WriteMusic("level.sad", tracks);
	for (const size_t taken : { 0, 1 })
	{
		SCOPED_TRACE(taken);
		size_t sounding = 0;
		std::vector<int16_t> chunk(2 * 256);
		const auto mix = [&](size_t frames)
		{
			render(device, chunk.data(), static_cast<ALCsizei>(frames));
			for (size_t i = 0; i < frames; ++i)
			{
				sounding += chunk[2 * i] != 0 ? 1 : 0;
			}
		};
		// A device of its own for each case: the player owns and closes its device.
		manager.reset();
		const auto open =
		    reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
		device = open(nullptr);
		ASSERT_NE(device, nullptr);
		const ALCint attributes[] = {
			ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0
		};
		auto player = std::make_unique<GappedPlayer>(std::make_unique<AudioPlayer>(device, attributes),
		                                             [&](uint32_t source)
		                                             {
			                                             ALint state = AL_PLAYING;
			                                             for (int i = 0; i < 10000 && state == AL_PLAYING; ++i)
			                                             {
				                                             mix(256);
				                                             alGetSourcei(source, AL_SOURCE_STATE, &state);
			                                             }
		                                             });
		auto& gapped = *player;
		manager = std::make_unique<AudioManager>(std::move(player));
		manager->PlayMusic(path, PlayType::Once);
		gapped.Arm(taken);
		for (int i = 0; i < 10000 && Playing(path); ++i)
		{
			manager->Update();
			mix(256);
		}
		EXPECT_FALSE(Playing(path));
		// Within the few frames the mixer ramps a start and a stop by; a buffer is 32768.
		EXPECT_NEAR(static_cast<double>(sounding), static_cast<double>(level.size()), 1024.0);
	}
}

} // namespace
} // namespace velmorand::audio
