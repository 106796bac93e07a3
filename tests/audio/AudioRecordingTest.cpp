// What the manager plays, recorded by OpenAL's wave back end and read back.
#include "Audio/AudioManager.h"
#include "Camera/Camera.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>
#include <velmorand/pack/PackFile.h>

namespace velmorand::audio
{
namespace
{
using namespace velmorand::testing;

// Plays sounds through the real manager while OpenAL's wave back end writes the mix to a file,
// then measures the samples of that file. The suite sets up the back end once, and each test gets
// a fresh camera, registry and resources with one tone loaded. Record runs a manager for a given
// time, destroys it and returns the file's contents; Onset then finds where the sound begins,
// because the time before it is not fixed. The tests measure from that frame with tone power and
// RMS, so they do not depend on start-up delay.
constexpr int kRate = 44100; // the recording's fixed frequency
constexpr double kTone = 440.0;
constexpr double kToneSeconds = 0.5;

struct Recording
{
	std::vector<int16_t> pcm; // interleaved stereo
	size_t Frames() const { return pcm.size() / 2; }
};

class AudioRecordingTest : public ::testing::Test
{
protected:
	// OpenAL reads its configuration once, at the process's first device.
	static void SetUpTestSuite()
	{
		folder = std::make_unique<TempDir>();
		recordingPath = (*folder / "recording.wav").string();
		const auto conf = (*folder / "wave.conf").string();
		// The format fixed here is what the reading side relies on: two channels of int16 at
		// kRate. Every recording goes to the same path, so Record copies the samples into memory
		// before the next one replaces them.
		WriteText(conf, "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n\n"
		                "[wave]\nfile=" +
		                    recordingPath + "\n");
		setenv("ALSOFT_CONF", conf.c_str(), 1);
	}
	static void TearDownTestSuite() { folder.reset(); }

	void SetUp() override
	{
		EnsureLoggers();
		// A listener at the origin facing -z and up +y, OpenAL's own orientation,
		// so the x and z exchange of positions decides left and right.
		Locator::camera.emplace(glm::vec3(0.0f, 0.0f, -1.0f)).SetOrigin(glm::vec3(0.0f));
		Locator::ecsRegistry.emplace();
		Locator::resources.emplace<resources::Resources>();
		pack::AudioSampleHeader header {};
		// Half the recording's rate, so the mixer has to resample: 11025 frames of tone become
		// about 22050, still 0.5 s.
		header.sampleRate = 22050;
		const auto tone =
		    EncodeWithSndfile(SineTone(kTone, 22050, 1, kToneSeconds), 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
		Locator::resources.value().GetSounds().Load(kSound, header, std::vector<std::vector<uint8_t>> { tone });
	}

	void TearDown() override
	{
		Locator::resources.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
	}

	// Opens the device, lets `start` play, updates the manager each 10 ms for the
	// given time, closes the device and reads what it wrote.
	static Recording Record(const std::function<void(AudioManager&)>& start, double seconds)
	{
		{
			// The manager lives only in this block. It must be gone before the file is opened
			// below, since the recording is complete only once the device is closed.
			AudioManager manager;
			start(manager);
			const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
			while (std::chrono::steady_clock::now() < end)
			{
				manager.Update();
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		}
		Recording recording;
		SF_INFO info {};
		SNDFILE* file = sf_open(recordingPath.c_str(), SFM_READ, &info);
		// ASSERT_NE would return without a value, which this function cannot do, so the check is
		// followed by a return of the empty recording.
		EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
		if (file == nullptr)
		{
			return recording;
		}
		EXPECT_EQ(info.channels, 2);
		EXPECT_EQ(info.samplerate, kRate);
		recording.pcm.resize(static_cast<size_t>(info.frames) * 2);
		// The first resize makes room for the frames the header promises, and this one trims to
		// those really read. The call counts frames, so both sizes are doubled for stereo.
		recording.pcm.resize(static_cast<size_t>(sf_readf_short(file, recording.pcm.data(), info.frames)) * 2);
		sf_close(file);
		return recording;
	}

	// The first frame where the sound is clearly there.
	static size_t Onset(const Recording& recording)
	{
		for (size_t i = 0; i < recording.Frames(); ++i)
		{
			// Either channel counts, since a sound placed to one side may leave the other nearly
			// silent.
			if (std::abs(recording.pcm[2 * i]) > 300 || std::abs(recording.pcm[2 * i + 1]) > 300)
			{
				return i;
			}
		}
		// With no sound at all the result is the frame count, one past the last valid index.
		return recording.Frames();
	}

	static constexpr SoundId kSound = 42;
	static inline std::unique_ptr<TempDir> folder;
	static inline std::string recordingPath;
};

constexpr auto kSteady = static_cast<size_t>(0.05 * kRate);                       // past the start ramp
// The window starts 2205 frames after the onset and is 17640 long, so it covers 0.05 s to 0.45 s
// of the 0.5 s tone.
constexpr auto kSteadyLength = static_cast<size_t>((kToneSeconds - 0.1) * kRate); // stops before the end

TEST_F(AudioRecordingTest, AToneSoundsForItsLengthThenSilence)
{
	const auto recording = Record([](AudioManager& m) { m.PlaySound(kSound, PlayType::Once); }, 1.2);
	// The registry outlives the manager, so it can still be asked whether a finished sound left
	// its emitter behind.
	EXPECT_EQ(Locator::ecsRegistry.value().Count<ecs::components::AudioEmitter>(), 0u);
	const size_t onset = Onset(recording);
	ASSERT_LT(onset + static_cast<size_t>(1.0 * kRate), recording.Frames()) << "too little was recorded";

	for (int channel = 0; channel < 2; ++channel)
	{
		SCOPED_TRACE(channel);
		const auto power = [&](double f)
		{ return GoertzelPower(recording.pcm, 2, channel, kRate, f, onset + kSteady, kSteadyLength); };
		// The neighbours are 330 and 550 Hz. A tone played at a wrong rate would move away from
		// 440 Hz and lose this lead.
		EXPECT_GT(power(kTone), 100.0 * power(kTone * 0.75));
		EXPECT_GT(power(kTone), 100.0 * power(kTone * 1.25));
		EXPECT_GT(Rms(recording.pcm, 2, channel, onset + kSteady, kSteadyLength), 2000.0);
		// Its length: loud up to just before 0.5 s, silent from just after it.
		EXPECT_GT(Rms(recording.pcm, 2, channel, onset + static_cast<size_t>(0.45 * kRate), kRate / 50), 2000.0);
		EXPECT_LT(Rms(recording.pcm, 2, channel, onset + static_cast<size_t>(0.55 * kRate), kRate / 2), 30.0);
	}
}

TEST_F(AudioRecordingTest, HalfTheGlobalVolumeHalvesTheLoudness)
{
	const auto full = Record([](AudioManager& m) { m.PlaySound(kSound, PlayType::Once); }, 0.8);
	const auto half = Record(
	    [](AudioManager& m)
	    {
		    m.SetGlobalVolume(0.5f);
		    m.PlaySound(kSound, PlayType::Once);
	    },
	    0.8);
	const double fullRms = Rms(full.pcm, 2, 0, Onset(full) + kSteady, kSteadyLength);
	const double halfRms = Rms(half.pcm, 2, 0, Onset(half) + kSteady, kSteadyLength);
	ASSERT_GT(fullRms, 2000.0);
	// The ratio may lie between 0.475 and 0.525. The check above keeps a silent recording from
	// becoming the divisor.
	EXPECT_NEAR(halfRms / fullRms, 0.5, 0.025);
}

TEST_F(AudioRecordingTest, AWorldEmitterAlongPlusZSoundsOnTheRight)
{
	const auto recording = Record(
	    [](AudioManager& m)
	    {
		    const Emitter e = m.CreateEmitter(kSound, PlayType::Once, {}, {}, {}, 1.0f, 1, false);
		    // Set before the emitter plays, so that it sounds from there at once. The exchange
		    // turns (0, 0, 10) into (10, 0, 0), to the right of a listener facing -z.
		    Locator::ecsRegistry.value().Get<ecs::components::Transform>(e).position = glm::vec3(0.0f, 0.0f, 10.0f);
		    m.PlayEmitter(e);
	    },
	    0.8);
	const size_t onset = Onset(recording);
	const double left = Rms(recording.pcm, 2, 0, onset + kSteady, kSteadyLength);
	const double right = Rms(recording.pcm, 2, 1, onset + kSteady, kSteadyLength);
	EXPECT_GT(right, 300.0);
	// Multiplying instead of dividing lets the left channel be fully silent.
	EXPECT_GT(right, 3.0 * left) << "left " << left << " right " << right;
}

} // namespace
} // namespace velmorand::audio
