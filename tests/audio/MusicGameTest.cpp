// Music through the built game, heard on OpenAL's wave back end: a pack's tracks
// play one after the other, every sample, and a pack of half an hour costs the
// game no more memory than one of seconds.
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace velmorand::audio
{
namespace
{
using namespace velmorand::testing;

constexpr int kDeviceRate = 44100;

class MusicGameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		game = dir / "game";
		std::filesystem::create_directories(game / "Scripts/Quests");
		std::filesystem::create_directories(game / "Audio/Music");
		WriteText(game / "Scripts/Land1.txt", "");
		WriteText(game / "Scripts/Quests/challenge.chl", "");
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode, 0);
		WriteText(dir / "wave.conf", "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=" +
		                                 std::to_string(kDeviceRate) +
		                                 "\n\n[wave]\nfile=" + (dir / "recording.wav").string() + "\n");
	}

	void WriteMusic(const std::vector<std::vector<uint8_t>>& files, uint32_t rate)
	{
		std::vector<SoundSampleSpec> samples;
		for (size_t i = 0; i < files.size(); ++i)
		{
			samples.push_back({ "Audio\\Music\\track" + std::to_string(i) + ".mpg", rate, 0, 0, files[i] });
		}
		WriteBytes(game / "Audio/Music/Music.sad", BuildPack(SoundPackBlocks(samples)));
	}

	// The game, with the music played until it ends or for `seconds`.
	RunResult Play(double seconds)
	{
		RunOptions options;
		options.workingDirectory = dir.Path();
		options.setEnv["ALSOFT_CONF"] = (dir / "wave.conf").string();
		options.setEnv["ALSOFT_DRIVERS"] = "wave";
		options.timeoutMs = 120000;
		// A run whose game ended before its first frame, before any music was asked
		// for, says nothing of the music: it is run again.
		RunResult result;
		for (int attempt = 0; attempt < 3; ++attempt)
		{
			result = RunProgram(ProgramPath("musicgame"),
			                    { std::to_string(seconds), "-b", "Noop", "-g", game.string() }, options);
			if (result.err.find("musicgame: 0 frames, no track") == std::string::npos)
			{
				break;
			}
		}
		return result;
	}

	// The left channel of the recording.
	std::vector<int16_t> Recording()
	{
		SF_INFO info {};
		SNDFILE* file = sf_open((dir / "recording.wav").string().c_str(), SFM_READ, &info);
		EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
		if (file == nullptr)
		{
			return {};
		}
		std::vector<int16_t> pcm(static_cast<size_t>(info.frames) * 2);
		pcm.resize(static_cast<size_t>(sf_readf_short(file, pcm.data(), info.frames)) * 2);
		sf_close(file);
		std::vector<int16_t> left(pcm.size() / 2);
		for (size_t i = 0; i < left.size(); ++i)
		{
			left[i] = pcm[2 * i];
		}
		return left;
	}

	TempDir dir;
	std::filesystem::path game;
};

size_t Held(const RunResult& result)
{
	const auto at = result.out.find("held ");
	return at == std::string::npos ? 0 : std::stoull(result.out.substr(at + 5));
}

// Three tracks, of two layouts, in one pack played on past the first buffers: each
// sounds in its turn for its length, and the sound ends where the last one does.
TEST_F(MusicGameTest, ThePacksTracksPlayInTurnToTheEnd)
{
	constexpr int kRate = 22050;
	constexpr double kSeconds = 0.8;
	const double tones[] = { 330.0, 495.0, 660.0 };
	WriteMusic(
	    { EncodeWithSndfile(SineTone(tones[0], kRate, 1, kSeconds), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
	      EncodeMp3(SineTone(tones[1], kRate, 1, kSeconds), 1, kRate),
	      EncodeWithSndfile(SineTone(tones[2], kRate, 2, kSeconds), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16) },
	    kRate);
	const auto result = Play(0);
	ASSERT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(dir / "velmorand.log");
	EXPECT_EQ(log.find("[audio] [error]"), std::string::npos) << log;
	EXPECT_GT(Held(result), 0u) << log << result.out << result.err;

	const auto left = Recording();
	size_t onset = 0;
	while (onset < left.size() && std::abs(left[onset]) < 300)
	{
		++onset;
	}
	size_t end = left.size();
	while (end > onset && std::abs(left[end - 1]) < 300)
	{
		--end;
	}
	ASSERT_LT(onset, left.size()) << "nothing was heard";
	// The MP3 adds its encoder's delay and padding, under 0.1 s.
	const double heard = static_cast<double>(end - onset) / kDeviceRate;
	EXPECT_GT(heard, 3 * kSeconds - 0.02);
	EXPECT_LT(heard, 3 * kSeconds + 0.12);
	// Each tone in its turn, from the middle of its third.
	for (size_t i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		const auto middle = onset + static_cast<size_t>((static_cast<double>(i) + 0.5) * kSeconds * kDeviceRate);
		const std::vector<int16_t> window(left.begin() + static_cast<std::ptrdiff_t>(middle - kDeviceRate / 8),
		                                  left.begin() + static_cast<std::ptrdiff_t>(middle + kDeviceRate / 8));
		EXPECT_NEAR(ZeroCrossingFrequency(window, 1, 0, kDeviceRate), tones[i], 0.03 * tones[i]);
	}
}

// The game's peak memory playing a pack of 15 or of 30 minutes is that of one
// playing a pack of seconds: the pack is read as it plays, never held.
TEST_F(MusicGameTest, ALongPackCostsNoMoreMemoryThanAShortOne)
{
	constexpr int kRate = 44100;
	// Ten seconds of stereo at 128 kbit/s, without a tag frame: copies of it back to
	// back are one longer stream.
	const auto tenSeconds = EncodeMp3(SineTone(440.0, kRate, 2, 10.0), 2, kRate, 128);
	const auto track = [&](size_t copies)
	{
		std::vector<uint8_t> out;
		for (size_t i = 0; i < copies; ++i)
		{
			out.insert(out.end(), tenSeconds.begin(), tenSeconds.end());
		}
		return out;
	};
	struct Run
	{
		const char* name;
		std::vector<std::vector<uint8_t>> files;
		long peakKiB = 0;
		size_t held = 0;
	};
	Run runs[] = { { "a pack of ten seconds", { track(1) } },
		           { "five tracks of three minutes", std::vector<std::vector<uint8_t>>(5, track(18)) },
		           { "ten tracks of three minutes", std::vector<std::vector<uint8_t>>(10, track(18)) } };
	for (auto& run : runs)
	{
		SCOPED_TRACE(run.name);
		WriteMusic(run.files, kRate);
		const auto result = Play(2.0);
		ASSERT_EQ(result.exitCode, 0) << result.err;
		const auto log = ReadText(dir / "velmorand.log");
		EXPECT_EQ(log.find("[audio] [error]"), std::string::npos) << log;
		run.peakKiB = result.peakResidentKiB;
		run.held = Held(result);
		EXPECT_GT(run.held, 0u) << log << result.out;
		EXPECT_LT(run.held, 1024u * 1024);
	}
	for (const auto& run : runs)
	{
		SCOPED_TRACE(run.name);
		// Tens of MB of the process's peak come and go with the machine's load (the
		// sanitizers' caches, the threads' timing: up to 28 MB seen in a parallel run);
		// a pack held whole would add its decoded samples: 158 MB for 15 minutes.
		EXPECT_LT(run.peakKiB, runs[0].peakKiB + 64 * 1024)
		    << run.peakKiB << " KiB against " << runs[0].peakKiB << " KiB for " << runs[0].name;
		EXPECT_LT(run.held, runs[0].held + 4096);
	}
}

} // namespace
} // namespace velmorand::audio
