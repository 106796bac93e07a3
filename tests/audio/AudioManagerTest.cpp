// The audio manager on the null device, with the registry, the sound cache and
// the camera in the locator as the game has them.
#include "Audio/AudioManager.h"

#include "Audio/AudioManagerNoOp.h"
#include "Camera/Camera.h"
#include "Camera/CameraModel.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/TestSupport.h"

#include <AL/al.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>
#include <velmorand/pack/PackFile.h>

namespace velmorand::audio
{
namespace
{
using ecs::components::AudioEmitter;
using ecs::components::Transform;
using namespace velmorand::testing;

// Drives an AudioManager and compares three views of the result: the emitter components in the
// registry, the sound records in the cache, and the OpenAL sources and buffers asked for by id.
// Effects are put into the cache and played by id; music is written as a pack into a temporary
// directory and played by path, its id being made from that path. The fixture puts the camera,
// registry and resources into the Locator before it makes the manager and takes them away after
// it. Emitters that end are released by Update, so tests waiting for an end call it in a loop with
// a deadline. The last test covers the manager that does nothing.
std::vector<uint8_t> WavTone(double seconds, int channels = 1, int rate = 22050)
{
	return EncodeWithSndfile(SineTone(440.0, rate, channels, seconds), channels, rate,
	                         SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// Uses 22050 Hz, the default rate of AddSound and WriteMusic, so a sound made from it lasts about
// as long as asked. The encoder's delay and padding come on top.
std::vector<uint8_t> Mp3Tone(double seconds)
{
	return EncodeMp3(SineTone(440.0, 22050, 1, seconds), 1, 22050);
}

// A PCM WAV file whose header says what it is told, over 8-bit samples.
std::vector<uint8_t> WavWithHeader(uint16_t channels, uint32_t rate, size_t dataBytes)
{
	// Builds the bytes by hand because the tests need headers with values such as zero channels or
	// a zero rate. The header is 44 bytes, and the given values go in unchecked.
	std::vector<uint8_t> file;
	const auto text = [&](const char* four) { file.insert(file.end(), four, four + 4); };
	const auto u32 = [&](uint32_t value)
	{
		for (int i = 0; i < 4; ++i)
		{
			// Lowest byte first, as RIFF wants it: 22050 is 0x5622 and is written as 22 56 00 00.
			file.push_back(static_cast<uint8_t>(value >> (8 * i)));
		}
	};
	const auto u16 = [&](uint16_t value)
	{
		file.push_back(static_cast<uint8_t>(value));
		file.push_back(static_cast<uint8_t>(value >> 8));
	};
	text("RIFF");
	// The RIFF size leaves out its own first eight bytes: 44 header bytes less 8 are 36, plus the
	// data.
	u32(static_cast<uint32_t>(36 + dataBytes));
	text("WAVE");
	text("fmt ");
	u32(16);
	u16(1); // PCM
	u16(channels);
	u32(rate);
	// With 8-bit samples a frame has as many bytes as channels, so the byte rate is rate *
	// channels and the block size below is the channel count.
	u32(rate * channels);
	u16(channels);
	u16(8);
	text("data");
	u32(static_cast<uint32_t>(dataBytes));
	// 0x80 is the middle of the unsigned 8-bit range, so the data is silence.
	file.resize(file.size() + dataBytes, 0x80);
	return file;
}

// Gives each test a fresh manager along with the services it looks up. Sounds, registry and camera
// stay reachable through the Locator, so a test can inspect or replace them behind the manager's
// back.
class AudioManagerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		Locator::camera.emplace(glm::vec3(0.0f));
		Locator::ecsRegistry.emplace();
		Locator::resources.emplace<resources::Resources>();
		// Made last, so the camera, the registry and the resources are in place from the manager's
		// first moment.
		manager = std::make_unique<AudioManager>();
	}

	void TearDown() override
	{
		// Goes first: the manager's destructor clears the buffer ids in the cached sounds, so the
		// cache has to be there still. Where a test has already reset the manager, this does
		// nothing.
		manager.reset();
		Locator::resources.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
	}

	// A sound in the cache, as the start-up loader puts it there.
	std::shared_ptr<Sound> AddSound(SoundId id, std::vector<std::vector<uint8_t>> files, int rate = 22050)
	{
		// The rate in this header sets how fast the sound plays, not the one inside the encoded
		// file: the same 11025 samples last 0.5 seconds at 22050 Hz and 0.25 at 44100.
		pack::AudioSampleHeader header {};
		header.sampleRate = static_cast<uint32_t>(rate);
		auto& sounds = Locator::resources.value().GetSounds();
		sounds.Load(id, header, files);
		// The returned handle shares ownership of the record, so a test can read its fields even
		// after the manager is gone or the cache has let go of it.
		return sounds.Handle(id);
	}

	// A music pack file of the given samples.
	std::string WriteMusic(const std::string& name, const std::vector<std::vector<uint8_t>>& files,
	                       uint32_t rate = 22050)
	{
		std::vector<SoundSampleSpec> samples;
		for (size_t i = 0; i < files.size(); ++i)
		{
			// Each file becomes one sample of the pack, in the order given, and PlayMusic plays
			// them as a single track.
			samples.push_back({ "music\\track" + std::to_string(i) + ".mpg", rate, 0, 0, files[i] });
		}
		const auto path = (dir / name).string();
		WriteBytes(path, BuildPack(SoundPackBlocks(samples)));
		return path;
	}

	static ecs::Registry& Registry() { return Locator::ecsRegistry.value(); }
	static const AudioEmitter& EmitterOf(Emitter e) { return Registry().Get<AudioEmitter>(e); }
	static float Gain(Emitter e)
	{
		// A source's gain is never negative, so if the query fails and writes nothing, the -1
		// makes the comparison fail.
		ALfloat gain = -1.0f;
		alGetSourcef(EmitterOf(e).sourceId, AL_GAIN, &gain);
		return gain;
	}
	// The one emitter playing a sound id, or null.
	static Emitter EmitterPlaying(SoundId id)
	{
		// Matches by sound id alone, whatever the emitter's status. With no match the result stays
		// null; with several emitters of one id it is the last one visited.
		Emitter found = registry::null;
		Registry().View<AudioEmitter>().Each(
		    [&](Emitter e, AudioEmitter& emitter)
		    {
			    if (emitter.soundId == id)
			    {
				    found = e;
			    }
		    });
		return found;
	}

	TempDir dir;
	std::unique_ptr<AudioManager> manager;
};

TEST_F(AudioManagerTest, GainIsGlobalTimesEmitterTimesMusicOrEffectsVolume)
{
	AddSound(1, { WavTone(1.0) });
	const auto music = WriteMusic("music.sad", { Mp3Tone(1.0) });
	// The three volumes differ so that a mixed-up factor shows. The effect gets 0.5 * 1.0 = 0.5
	// and the track 0.5 * 0.2 = 0.1, both with an emitter volume of 1.
	manager->SetGlobalVolume(0.5f);
	manager->SetMusicVolume(0.2f);
	manager->SetSfxVolume(1.0f);
	manager->PlaySound(1, PlayType::Repeat);
	manager->PlayMusic(music, PlayType::Repeat);
	manager->Update();

	const Emitter effect = EmitterPlaying(1);
	const Emitter track = EmitterPlaying(resources::MakeResourceId(music));
	ASSERT_TRUE(manager->EmitterExists(effect));
	ASSERT_TRUE(manager->EmitterExists(track));
	EXPECT_FLOAT_EQ(Gain(effect), 0.5f);
	EXPECT_FLOAT_EQ(Gain(track), 0.1f);
	EXPECT_EQ(manager->GetEmitterStatus(effect), AudioStatus::Playing);
	EXPECT_EQ(manager->GetGlobalVolume(), 0.5f);
	EXPECT_EQ(manager->GetMusicVolume(), 0.2f);
	EXPECT_EQ(manager->GetSfxVolume(), 1.0f);

	// The emitter as PlaySound writes it: relative, at (1, 1, 1), its transform at the origin.
	const auto& emitter = EmitterOf(effect);
	EXPECT_TRUE(emitter.relative);
	EXPECT_EQ(emitter.position, glm::vec3(1.0f));
	EXPECT_EQ(emitter.type, PlayType::Repeat);
	EXPECT_EQ(Registry().Get<Transform>(effect).position, glm::vec3(0.0f));
}

TEST_F(AudioManagerTest, OnceEmittersGoWhenTheyEndWhileRepeatStays)
{
	AddSound(1, { WavTone(0.05) });
	AddSound(2, { WavTone(0.05) });
	manager->PlaySound(1, PlayType::Once);
	manager->PlaySound(2, PlayType::Repeat);
	const Emitter once = EmitterPlaying(1);
	const Emitter repeat = EmitterPlaying(2);
	// Read now, because the component that holds the source id disappears with the emitter.
	const uint32_t onceSource = EmitterOf(once).sourceId;
	// A created, never played emitter stays as well.
	const Emitter idle = manager->CreateEmitter(1, PlayType::Once, {}, {}, {}, 1.0f, 1, true);
	EXPECT_EQ(manager->GetEmitterStatus(idle), AudioStatus::Initial);

	// The sounds last 0.05 seconds. The deadline turns an emitter that is never released into a
	// failed check instead of an endless loop, and the sleep gives the device time to play.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (manager->EmitterExists(once) && std::chrono::steady_clock::now() < deadline)
	{
		manager->Update();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_FALSE(manager->EmitterExists(once));
	// Releasing the emitter takes the whole entity and its OpenAL source along, not just the
	// component.
	EXPECT_FALSE(Registry().Valid(once));
	EXPECT_FALSE(alIsSource(onceSource));
	EXPECT_TRUE(manager->EmitterExists(repeat));
	// This sound is as short as the other, so by now it would have ended too if it did not loop.
	EXPECT_EQ(manager->GetEmitterStatus(repeat), AudioStatus::Playing);
	EXPECT_TRUE(manager->EmitterExists(idle));
}

TEST_F(AudioManagerTest, ASoundIsDecodedOnceAndEveryFileOfItGoesIntoTheOneBuffer)
{
	// Creating an emitter is enough to have the sound decoded: the buffer id is set before
	// anything plays.
	const auto sound = AddSound(1, { Mp3Tone(0.5), Mp3Tone(0.25) });
	const Emitter first = manager->CreateEmitter(1, PlayType::Once, {}, {}, {}, 1.0f, 1, true);
	ASSERT_NE(sound->bufferId, 0u);
	EXPECT_EQ(sound->channelLayout, ChannelLayout::Mono);
	// Both files one after the other, each with its decoder delay and padding.
	EXPECT_GE(sound->duration, 0.75f);
	// Four MP3 frames of 1152 samples at 22050 Hz are about 0.209 seconds, so the two files
	// together may last up to about 0.959.
	EXPECT_LT(sound->duration, 0.75f + 4 * 1152 / 22050.0f);
	// pcmSize counts bytes, two for each mono sample. The duration is a rounded float, so the
	// frame count has to be rounded back to a whole number before doubling.
	EXPECT_EQ(sound->pcmSize, static_cast<uint64_t>(std::lround(sound->duration * 22050)) * 2);

	// Kept to show that playing the sound again uses the same buffer rather than decoding once
	// more.
	const uint32_t buffer = sound->bufferId;
	manager->PlaySound(1, PlayType::Once);
	EXPECT_EQ(sound->bufferId, buffer);
	for (const Emitter e : { first, EmitterPlaying(1) })
	{
		ALint queued = 0;
		alGetSourcei(EmitterOf(e).sourceId, AL_BUFFERS_QUEUED, &queued);
		// Two files but one buffer on the source: they were joined while decoding, not queued one
		// after the other.
		EXPECT_EQ(queued, 1);
	}
	EXPECT_EQ(&manager->GetSound(1), sound.get());

	// The destructor deletes what it made, and the cached sound forgets the buffer.
	manager.reset();
	EXPECT_EQ(sound->bufferId, 0u);
}

TEST_F(AudioManagerTest, FilesThatDoNotDecodeAreLoggedAndTheRestPlays)
{
	const auto good = WavTone(0.5);
	// The first file is opened by neither decoder. The second is a valid WAV with three channels,
	// which decodes but has no layout and is dropped for that. What remains is the third file's
	// 11025 samples of two bytes.
	const auto sound = AddSound(1, { std::vector<uint8_t>(300, 'x'), WavTone(0.1, 3), good });
	sound->name = "hit.wav";
	// Named by its pack's group, which the sound packs of the game share names with.
	manager->CreateSoundGroup("Sfx.sad");
	manager->AddToSoundGroup("Sfx.sad", 1);
	LogCapture log("audio");
	manager->PlaySound(1, PlayType::Once);
	EXPECT_EQ(log.Text(),
	          "[error] Unable to decode sound: Sfx.sad/hit.wav, entry 1 of 3: neither MP3 nor WAV data\n"
	          "[error] Unable to decode sound: Sfx.sad/hit.wav, entry 2 of 3: Unsupported channel layout\n");
	EXPECT_EQ(sound->pcmSize, 11025u * 2);
	EXPECT_FLOAT_EQ(sound->duration, 0.5f);
	EXPECT_EQ(manager->GetEmitterStatus(EmitterPlaying(1)), AudioStatus::Playing);
}

// A hostile sound played as the game plays it: the one line says which sound of
// which pack, which of its files and why, and the good file still plays.
TEST_F(AudioManagerTest, AFileThatDoesNotDecodeSaysWhy)
{
	const std::pair<std::vector<uint8_t>, std::string> cases[] {
		{ WavWithHeader(1, 0, 1000),
		  "the WAV header is refused (libsndfile: Internal error : SF_INFO struct incomplete.)" },
		{ WavWithHeader(0, 8000, 1000), "the WAV header is refused (libsndfile: Channel count is zero.)" },
		{ WavWithHeader(65535, 8000, 65535 * 2),
		  "the WAV header is refused (libsndfile: Too many channels specified.)" },
		// 601 seconds at 1000 Hz.
		{ WavWithHeader(1, 1000, 601000), "The sound is longer than 600 seconds" },
	};
	// Every case gets an id of its own, 11 to 14, since a sound that already has its buffer is not
	// decoded again and would log nothing.
	SoundId id = 10;
	for (const auto& [file, reason] : cases)
	{
		SCOPED_TRACE(reason);
		const auto sound = AddSound(++id, { file, WavTone(0.5) });
		sound->name = "hostile.wav";
		// Creating a group that exists empties it, so in each round it holds just the sound of
		// that case.
		manager->CreateSoundGroup("Hostile.sad");
		manager->AddToSoundGroup("Hostile.sad", id);
		LogCapture log("audio");
		manager->PlaySound(id, PlayType::Once);
		// Compares the whole log, so a second line, for instance one about the good file, would
		// fail as well.
		EXPECT_EQ(log.Text(),
		          "[error] Unable to decode sound: Hostile.sad/hostile.wav, entry 1 of 2: " + reason + "\n");
		EXPECT_EQ(sound->pcmSize, 11025u * 2) << "the good file plays";
	}
}

TEST_F(AudioManagerTest, SoundsNotInTheCacheAndEntitiesThatAreNoEmittersChangeNothing)
{
	LogCapture log("audio");
	// An unknown id gives the null emitter and one warning. PlaySound below warns in the same way,
	// and neither leaves a component behind.
	EXPECT_EQ(manager->CreateEmitter(77, PlayType::Once, {}, {}, {}, 1.0f, 1, true), registry::null);
	manager->PlaySound(77, PlayType::Once);
	EXPECT_EQ(log.Text(), "[warning] Sound 77 is not in the sound cache\n"
	                      "[warning] Sound 77 is not in the sound cache\n");
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 0u);
	// GetSound returns a reference even for an unknown id: an empty record with buffer 0, not an
	// exception.
	const Sound& missing = manager->GetSound(77);
	EXPECT_TRUE(missing.name.empty());
	EXPECT_EQ(missing.bufferId, 0u);

	// Two different ways not to be an emitter: a living entity without the component, and the null
	// entity, which must not be looked up in the registry as if it existed.
	const Emitter plain = Registry().Create();
	for (const Emitter e : { plain, Emitter(registry::null) })
	{
		manager->PlayEmitter(e);
		manager->PauseEmitter(e);
		manager->StopEmitter(e);
		manager->DestroyEmitter(e);
		EXPECT_FALSE(manager->EmitterExists(e));
		EXPECT_EQ(manager->GetEmitterStatus(e), AudioStatus::Initial);
		EXPECT_EQ(manager->GetEmitterProgress(e), 0.0f);
	}
	// DestroyEmitter must leave alone an entity that has no emitter component, as it belongs to
	// someone else.
	EXPECT_TRUE(Registry().Valid(plain));

	// A music track's sound leaves the cache with it; its old emitters read 0.
	AddSound(5, { WavTone(0.5) });
	const Emitter orphan = manager->CreateEmitter(5, PlayType::Once, {}, {}, {}, 1.0f, 1, true);
	// Takes away the record while its emitter lives on, so the progress has no duration to be
	// measured against.
	Locator::resources.value().GetSounds().Erase(5);
	EXPECT_EQ(manager->GetEmitterProgress(orphan), 0.0f);
}

TEST_F(AudioManagerTest, MusicPlaysEveryPackSampleAsOneTrackAndOnlyOneTrackAtATime)
{
	const auto first = WriteMusic("first.sad", { Mp3Tone(0.5), Mp3Tone(0.5) });
	const auto second = WriteMusic("second.sad", { Mp3Tone(0.25) });
	auto& sounds = Locator::resources.value().GetSounds();

	manager->PlayMusic(first, PlayType::Once);
	const SoundId firstId = resources::MakeResourceId(first);
	// This handle keeps the first track's record alive after it leaves the cache, so its cleared
	// buffer id can be checked further down.
	const auto track = sounds.Handle(firstId);
	ASSERT_TRUE(track);
	// The track is read from the pack's file as it plays: its record holds no bytes.
	EXPECT_TRUE(track->sampleData.empty());
	// The bytes held for streaming are counted by the manager: above zero while a track plays and
	// back to zero after StopMusic.
	EXPECT_GT(manager->MusicBytesHeld(), 0u);
	const Emitter firstEmitter = EmitterPlaying(firstId);
	EXPECT_EQ(manager->GetEmitterStatus(firstEmitter), AudioStatus::Playing);

	LogCapture log("audio");
	// Starting a second track takes down the first entirely: its emitter, its record in the cache
	// and its buffer id. Exactly one emitter is left.
	manager->PlayMusic(second, PlayType::Repeat);
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 1u);
	EXPECT_FALSE(sounds.Contains(firstId));
	EXPECT_FALSE(manager->EmitterExists(firstEmitter));
	EXPECT_EQ(track->bufferId, 0u);
	const auto secondTrack = sounds.Handle(resources::MakeResourceId(second));
	ASSERT_TRUE(secondTrack);
	EXPECT_TRUE(manager->EmitterExists(EmitterPlaying(resources::MakeResourceId(second))));

	manager->StopMusic();
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 0u);
	EXPECT_FALSE(sounds.Contains(resources::MakeResourceId(second)));
	EXPECT_EQ(manager->MusicBytesHeld(), 0u);
	// Each track's buffers were deleted after its source, without an OpenAL error.
	EXPECT_EQ(log.Text().find("[error]"), std::string::npos) << log.Text();
}

// Sounds cut from one pack that name the same range and play it at the same rate
// are decoded once into one buffer; each still plays, and the buffer goes once.
TEST_F(AudioManagerTest, SoundsThatNameOneRangeAtOneRateShareOneBuffer)
{
	// Two WAV files end to end in one block. The first three ranges name the first file and the
	// fourth names the second.
	auto block = WavTone(0.5);
	const size_t first = block.size();
	const auto second = WavTone(0.2);
	block.insert(block.end(), second.begin(), second.end());
	const std::span<const uint8_t> whole(block);
	const std::vector<std::span<const uint8_t>> ranges = { whole.first(first), whole.first(first), whole.first(first),
		                                                   whole.subspan(first) };
	const auto shared = SampleFiles::CopyWithin(whole, ranges);
	// The third sound names the same range as the first two but at another rate, so it must get a
	// buffer of its own. The fourth has the common rate but another range.
	const uint32_t rates[] = { 22050, 22050, 44100, 22050 };
	auto& sounds = Locator::resources.value().GetSounds();
	for (uint32_t i = 0; i < 4; ++i)
	{
		pack::AudioSampleHeader header {};
		header.sampleRate = rates[i];
		// All four sounds are given the same bytes and differ in their range and rate. Ids start
		// at 1 while the arrays start at 0.
		sounds.LoadShared(i + 1, header, { shared.bytes, { shared.files[i] } });
	}
	LogCapture log("audio");
	for (SoundId id = 1; id <= 4; ++id)
	{
		manager->PlaySound(id, PlayType::Repeat);
	}
	const auto buffer = [&](SoundId id) { return sounds.Handle(id)->bufferId; };
	EXPECT_EQ(buffer(1), buffer(2));
	EXPECT_NE(buffer(1), buffer(3));
	EXPECT_NE(buffer(1), buffer(4));
	EXPECT_NE(buffer(3), buffer(4));
	EXPECT_FLOAT_EQ(sounds.Handle(2)->duration, 0.5f);
	// A sound that takes over a shared buffer still gets its own duration and size, though it was
	// not decoded itself.
	EXPECT_EQ(sounds.Handle(2)->pcmSize, 11025u * 2);
	// The same 11025 frames at 44100 Hz take half the time.
	EXPECT_FLOAT_EQ(sounds.Handle(3)->duration, 0.25f);
	EXPECT_FLOAT_EQ(sounds.Handle(4)->duration, 0.2f);
	for (SoundId id = 1; id <= 4; ++id)
	{
		EXPECT_EQ(manager->GetEmitterStatus(EmitterPlaying(id)), AudioStatus::Playing) << id;
	}
	// Read before the manager goes, because its destructor sets the ids in the records to 0.
	const uint32_t shared12 = buffer(1);
	manager.reset();
	EXPECT_FALSE(alIsBuffer(shared12));
	for (SoundId id = 1; id <= 4; ++id)
	{
		EXPECT_EQ(buffer(id), 0u) << id;
	}
	EXPECT_EQ(log.Text(), "");
}

// A track played once that ends by itself goes with its sound and buffer, and the
// next track then plays alone.
TEST_F(AudioManagerTest, AMusicTrackThatEndsByItselfIsReleased)
{
	const auto shortTrack = WriteMusic("short.sad", { Mp3Tone(0.05) });
	const auto next = WriteMusic("next.sad", { Mp3Tone(1.0) });
	auto& sounds = Locator::resources.value().GetSounds();
	manager->PlayMusic(shortTrack, PlayType::Once);
	const SoundId id = resources::MakeResourceId(shortTrack);
	const Emitter track = EmitterPlaying(id);
	ASSERT_TRUE(manager->EmitterExists(track));
	// The source id has to be fetched while the emitter exists, for the check that OpenAL no
	// longer knows it.
	const uint32_t source = EmitterOf(track).sourceId;
	ASSERT_GT(manager->MusicBytesHeld(), 0u);

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (manager->EmitterExists(track) && std::chrono::steady_clock::now() < deadline)
	{
		// Nobody calls StopMusic here: Update alone has to notice the end and release the emitter,
		// the cached sound and the streaming bytes.
		manager->Update();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_FALSE(manager->EmitterExists(track));
	EXPECT_FALSE(alIsSource(source));
	EXPECT_FALSE(sounds.Contains(id));
	EXPECT_EQ(manager->MusicBytesHeld(), 0u);

	// No stale music emitter is left: the next track's emitter has the music gain.
	manager->SetMusicVolume(0.25f);
	manager->PlayMusic(next, PlayType::Once);
	manager->Update();
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 1u);
	// The record's volume is a factor of its own, so it is read from the cache. The global volume
	// is not set here, which counts on its starting value being 1.
	EXPECT_FLOAT_EQ(Gain(EmitterPlaying(resources::MakeResourceId(next))),
	                0.25f * sounds.Handle(resources::MakeResourceId(next))->volume);
	manager->StopMusic();
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 0u);
	EXPECT_FALSE(sounds.Contains(resources::MakeResourceId(next)));
}

// Proposes one target, the given point, then nothing.
struct OneTargetModel final : CameraModel
{
	glm::vec3 point;
	bool given = false;
	explicit OneTargetModel(glm::vec3 p) : point(p) {}
	std::optional<CameraInterpolatorTarget> Update(std::chrono::microseconds, const Camera&) override
	{
		if (given)
		{
			return std::nullopt;
		}
		// Set before returning, so that later updates propose nothing and the camera is steered
		// just once.
		given = true;
		// The focus lies one unit from the origin in z, so a finite point gives a usable view
		// direction. With NaN both ends are NaN.
		return CameraInterpolatorTarget { point, point + glm::vec3(0.0f, 0.0f, 1.0f), std::chrono::seconds(1) };
	}
	void HandleActions(std::chrono::microseconds) override {}
	void FlyTo(const glm::vec3&, const glm::vec3&) override {}
	[[nodiscard]] glm::vec3 GetTargetOrigin() const override { return point; }
	[[nodiscard]] glm::vec3 GetTargetFocus() const override { return point; }
	[[nodiscard]] std::chrono::microseconds GetIdleTime() const override { return {}; }
};

// The listener follows the camera while it is a place and stays put, with no
// OpenAL error, when the camera is not.
TEST_F(AudioManagerTest, TheListenerNeverTakesANonFiniteCamera)
{
	// Replaces the fixture's camera after the manager was made, so the manager has to look the
	// camera up again when it updates.
	auto& camera = Locator::camera.emplace(glm::vec3(0.0f), std::make_unique<OneTargetModel>(glm::vec3(std::nanf(""))));
	camera.SetOrigin({ 1.0f, 2.0f, 3.0f }).SetFocus({ 1.0f, 2.0f, 4.0f });
	LogCapture log("audio");
	manager->Update();
	ALfloat x = 0.0f;
	ALfloat y = 0.0f;
	ALfloat z = 0.0f;
	alGetListener3f(AL_POSITION, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(3.0f, 2.0f, 1.0f)); // the player's axis order

	camera.Update(std::chrono::milliseconds(100));
	// Checks the test's own premise: if the camera had stayed finite, an unmoved listener would
	// prove nothing.
	ASSERT_TRUE(std::isnan(camera.GetOrigin().x));
	// Several frames, as a bad camera stays bad and each update has to keep the last good position
	// anew.
	for (int frame = 0; frame < 3; ++frame)
	{
		manager->Update();
	}
	alGetListener3f(AL_POSITION, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(3.0f, 2.0f, 1.0f));
	// OpenAL keeps its first error until it is asked for, so this one query also covers the
	// updates before it.
	EXPECT_EQ(alGetError(), AL_NO_ERROR);
	EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioManagerTest, MusicThatCannotBeReadIsLoggedAndNothingPlays)
{
	const auto noSamples = (dir / "empty.sad").string();
	// A well-formed pack with an unrelated block: it opens, and loading fails only when no sample
	// is found in it.
	WriteBytes(noSamples, BuildPack({ { "Other", { 1, 2, 3, 4 } } }));
	const auto missing = (dir / "missing.sad").string();
	const auto folder = (dir / "folder.sad").string();
	std::filesystem::create_directory(folder);
	LogCapture log("audio");
	manager->PlayMusic(missing, PlayType::Once);
	manager->PlayMusic(folder, PlayType::Once);
	manager->PlayMusic(noSamples, PlayType::Once);
	// What does not open says why, in the system's words.
	EXPECT_EQ(log.Text(), "[error] Unable to load music " + missing +
	                          ": Could not open file. (No such file or directory)\n" + "[error] Unable to load music " +
	                          folder + ": Could not open file. (Is a directory)\n" + "[error] Unable to load music " +
	                          noSamples + ": The pack holds no sample\n");
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 0u);
}

TEST_F(AudioManagerTest, StopDeletesEverySourceSoTheRegistryResetLeavesNothingPlaying)
{
	AddSound(1, { WavTone(1.0) });
	const auto music = WriteMusic("music.sad", { Mp3Tone(1.0) });
	manager->PlaySound(1, PlayType::Repeat);
	manager->PlayMusic(music, PlayType::Repeat);
	// Both ids are taken before Stop removes the components, so OpenAL can be asked about the
	// sources afterwards.
	const uint32_t effectSource = EmitterOf(EmitterPlaying(1)).sourceId;
	const uint32_t musicSource = EmitterOf(EmitterPlaying(resources::MakeResourceId(music))).sourceId;

	manager->Stop();
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 0u);
	EXPECT_FALSE(alIsSource(effectSource));
	EXPECT_FALSE(alIsSource(musicSource));
	// Resetting the registry drops components without telling OpenAL. Sources still alive here
	// would play on with no emitter to reach them by, which is why Stop comes first.
	Registry().Reset();

	// The next level's music plays alone.
	manager->PlayMusic(music, PlayType::Once);
	EXPECT_EQ(Registry().Count<AudioEmitter>(), 1u);

	// Without a registry (start-up ended early) the emitters are skipped.
	Locator::ecsRegistry.reset();
	manager->Update();
	manager->Stop();
	// Sound 1 is still in the cache, so the null result comes from the absent registry and not
	// from an unknown sound.
	EXPECT_EQ(manager->CreateEmitter(1, PlayType::Once, {}, {}, {}, 1.0f, 1, true), registry::null);
}

TEST_F(AudioManagerTest, GroupsAndMusicEntries)
{
	manager->AddToSoundGroup("b.sad", 1);
	// Adding an id twice keeps both entries; a group is a list, not a set.
	manager->AddToSoundGroup("b.sad", 1);
	manager->AddToSoundGroup("a.sad", 2);
	EXPECT_EQ(manager->GetSoundGroup("b.sad"), (std::vector<SoundId> { 1, 1 }));
	// Creating a group under a name in use empties it instead of keeping its ids.
	manager->CreateSoundGroup("b.sad");
	EXPECT_TRUE(manager->GetSoundGroup("b.sad").empty());
	// Asking for an unknown group creates it, which is why c.sad appears among the names below.
	EXPECT_TRUE(manager->GetSoundGroup("c.sad").empty());
	std::vector<std::string> names;
	for (const auto& [name, ids] : manager->GetSoundGroups())
	{
		names.push_back(name);
	}
	// Groups are walked in the order of their names, although b.sad was added first. Music entries
	// below keep the order in which they were added.
	EXPECT_EQ(names, (std::vector<std::string> { "a.sad", "b.sad", "c.sad" }));

	manager->AddMusicEntry("z.sad");
	manager->AddMusicEntry("y.sad");
	EXPECT_EQ(manager->GetMusicEntries(), (std::vector<std::string> { "z.sad", "y.sad" }));
}

TEST(AudioManagerNoOpTest, AnswersEverySlotWithNothing)
{
	AudioManagerNoOp noOp;
	// The setters have no effect: the volumes, groups and music entries read below are still 0 or
	// empty.
	noOp.SetGlobalVolume(1.0f);
	noOp.AddToSoundGroup("a", 1);
	noOp.AddMusicEntry("m");
	EXPECT_EQ(noOp.CreateAudioBuffer(ChannelLayout::Mono, { 1, 2 }, 22050), 0u);
	EXPECT_EQ(noOp.CreateEmitter(1, PlayType::Once, {}, {}, {}, 1.0f, 1, true), registry::null);
	EXPECT_FALSE(noOp.EmitterExists(Emitter {}));
	// Progress is 1 here, as if the sound had finished, while the real manager answers 0 for an
	// entity that is no emitter.
	EXPECT_EQ(noOp.GetEmitterProgress(Emitter {}), 1.0f);
	EXPECT_EQ(noOp.GetEmitterStatus(Emitter {}), AudioStatus::Initial);
	EXPECT_EQ(noOp.GetGlobalVolume(), 0.0f);
	EXPECT_EQ(noOp.GetSfxVolume(), 0.0f);
	EXPECT_EQ(noOp.GetMusicVolume(), 0.0f);
	EXPECT_EQ(noOp.GetSound(1).bufferId, 0u);
	EXPECT_TRUE(noOp.GetSoundGroup("a").empty());
	EXPECT_TRUE(noOp.GetSoundGroups().empty());
	EXPECT_TRUE(noOp.GetMusicEntries().empty());
}

} // namespace
} // namespace velmorand::audio
