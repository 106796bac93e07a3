// The OpenAL player on the null device.
#include "Audio/AudioPlayer.h"

#include "Audio/AlErrorCheck.h"
#include "fixtures/LogCapture.h"

#include <AL/al.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>

namespace velmorand::audio
{
namespace
{
using testing::LogCapture;

// Drives the real player and reads the result back from OpenAL itself with alGet calls, or from
// the text captured from the audio logger. The fixture gives each of its tests a fresh,
// initialized player, while the start-up tests build their own because they look at construction
// and Initialize separately. The tests create sources and buffers through the player and delete
// them through it too. The failure test reuses a deleted source id to make calls fail, then picks
// the logged call text and line number apart with the helper below.
class AudioPlayerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		testing::EnsureLoggers();
		player = std::make_unique<AudioPlayer>();
		player->Initialize();
	}

	std::unique_ptr<AudioPlayer> player;
};

// The line of the logged error of a call, or -1.
int LoggedLine(const std::string& log, const std::string& call)
{
	// Call texts hold characters that a regex would read as operators, so each of ( ) * & gets a
	// backslash first: alSourcePlay(id) becomes alSourcePlay\(id\). In the replacement, $& stands
	// for the matched character.
	const std::regex pattern("with call \"" + std::regex_replace(call, std::regex(R"([()*&])"), R"(\$&)") +
	                         R"(" at file "src/Audio/AudioPlayer" on line (\d+))");
	std::smatch match;
	return std::regex_search(log, match, pattern) ? std::stoi(match[1]) : -1;
}

TEST(AudioPlayerStartTest, InitializeLogsTheAlcVersionAndSetsOpenAlLoggingFromTheAudioLevel)
{
	testing::EnsureLoggers();
	struct Case
	{
		spdlog::level::level_enum level;
		const char* expected;
	};
	// OpenAL knows fewer levels than spdlog: trace, debug and info share 3, err and critical share
	// 1, and off gives 0.
	const Case cases[] = { { spdlog::level::trace, "3" }, { spdlog::level::debug, "3" },
		                   { spdlog::level::info, "3" },  { spdlog::level::warn, "2" },
		                   { spdlog::level::err, "1" },   { spdlog::level::critical, "1" },
		                   { spdlog::level::off, "0" } };
	auto logger = spdlog::get("audio");
	const auto previous = logger->level();
	for (const auto& c : cases)
	{
		// Neighbouring cases expect the same value, so a value left from the case before could
		// pass for a new one. Starting from 9, which no case expects, proves that this
		// construction wrote the variable.
		setenv("ALSOFT_LOGLEVEL", "9", 1);
		logger->set_level(c.level);
		// Construction alone must set the variable; Initialize is not called in this loop.
		AudioPlayer player;
		EXPECT_STREQ(std::getenv("ALSOFT_LOGLEVEL"), c.expected) << spdlog::level::to_string_view(c.level).data();
	}
	// The logger is shared by the whole process, so a level left at off would silence the capture
	// below.
	logger->set_level(previous);

	LogCapture log("audio");
	AudioPlayer player;
	player.Initialize();
	EXPECT_TRUE(log.Contains("[warning] Could not set openal logging callback\n"
	                         "[warning] Falling back to tracing directly in openal\n"));
	EXPECT_TRUE(log.Contains("[info] ALC Version 1.1\n")) << log.Text();
}

TEST(AudioPlayerStartTest, LogCallbackRoutesErrorsWarningsAndInfoToTheAudioLogger)
{
	LogCapture log("audio");
	AudioPlayerAlLogger(nullptr, 'E', "bad thing", 9);
	AudioPlayerAlLogger(nullptr, 'W', "odd thing", 9);
	AudioPlayerAlLogger(nullptr, 'I', "some thing", 10);
	AudioPlayerAlLogger(nullptr, 'D', "ignored", 7);
	// The last argument is the length of the message, and the text is cut there: 8 characters of
	// this one leave "cut here". The 'D' message above must leave no line at all.
	AudioPlayerAlLogger(nullptr, 'E', "cut here, not there", 8);
	EXPECT_EQ(log.Text(), "[error] bad thing\n[warning] odd thing\n[info] some thing\n[error] cut here\n");
}

TEST(AlErrorTextTest, NamesEveryErrorCode)
{
	// The last two are codes without a name: 0xA006 is one past AL_OUT_OF_MEMORY and prints in
	// decimal as 40966, and a negative code keeps its sign.
	const std::pair<int, std::string> cases[] = {
		{ AL_INVALID_NAME, "AL_INVALID_NAME: a bad name (ID) was passed to an OpenAL function" },
		{ AL_INVALID_ENUM, "AL_INVALID_ENUM: an invalid enum value was passed to an OpenAL function" },
		{ AL_INVALID_VALUE, "AL_INVALID_VALUE: an invalid value was passed to an OpenAL function" },
		{ AL_INVALID_OPERATION, "AL_INVALID_OPERATION: the requested operation is not valid" },
		{ AL_OUT_OF_MEMORY, "AL_OUT_OF_MEMORY: the requested operation resulted in OpenAL running out of memory" },
		{ 0xA006, "UNKNOWN AL ERROR: 40966" },
		{ -3, "UNKNOWN AL ERROR: -3" },
	};
	for (const auto& [code, text] : cases)
	{
		EXPECT_EQ(AlErrorText(code), text);
	}
}

TEST_F(AudioPlayerTest, PositionsAndVelocitiesGoToOpenAlWithXAndZExchanged)
{
	player->UpdateListenerState({ 1, 2, 3 }, { 4, 5, 6 }, { 0.1f, 0.2f, -0.9f }, { 0.0f, 0.8f, 0.6f });
	ALfloat x = 0, y = 0, z = 0;
	alGetListener3f(AL_POSITION, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(3, 2, 1));
	alGetListener3f(AL_VELOCITY, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(6, 5, 4));
	ALfloat orientation[6] = {};
	alGetListenerfv(AL_ORIENTATION, orientation);
	// Forward comes first, then up, and unlike position and velocity neither has its x and z
	// exchanged.
	const ALfloat expected[6] = { 0.1f, 0.2f, -0.9f, 0.0f, 0.8f, 0.6f };
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_FLOAT_EQ(orientation[i], expected[i]) << i;
	}

	const uint32_t source = player->CreateSource(1.0f, false);
	player->UpdateSourceAt(source, { 1, 2, 3 }, 0.25f, true);
	alGetSource3f(source, AL_POSITION, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(3, 2, 1));
	ALfloat gain = 0;
	alGetSourcef(source, AL_GAIN, &gain);
	EXPECT_FLOAT_EQ(gain, 0.25f);
	ALint looping = 0;
	alGetSourcei(source, AL_LOOPING, &looping);
	EXPECT_EQ(looping, AL_TRUE);
	player->UpdateSource(source, 1.0f, false);
	alGetSourcei(source, AL_LOOPING, &looping);
	EXPECT_EQ(looping, AL_FALSE);
	player->UpdateSourceAt(source, { 1, 2, 3 }, 1.0f, false);
	// A second move in a row must replace the first: (-4, 5, 6) arrives as (6, 5, -4), which also
	// shows that the sign travels with its component.
	player->UpdateSourceAt(source, { -4, 5, 6 }, 1.0f, false);
	alGetSource3f(source, AL_POSITION, &x, &y, &z);
	EXPECT_EQ(glm::vec3(x, y, z), glm::vec3(6, 5, -4));
	player->DeleteSource(source);
}

TEST_F(AudioPlayerTest, SourcesTakeTheirPitchAndRelativeFlagAndUpdatesResetThePitch)
{
	const uint32_t source = player->CreateSource(2.0f, true);
	ALfloat pitch = 0;
	ALint relative = 0;
	alGetSourcef(source, AL_PITCH, &pitch);
	alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
	EXPECT_FLOAT_EQ(pitch, 2.0f);
	EXPECT_EQ(relative, AL_TRUE);
	// The pitch given at creation lasts only until the first update, which takes no pitch and sets
	// 1.
	player->UpdateSource(source, 1.0f, false);
	alGetSourcef(source, AL_PITCH, &pitch);
	EXPECT_FLOAT_EQ(pitch, 1.0f);
	player->SetVolume(source, 0.3f);
	ALfloat gain = 0;
	alGetSourcef(source, AL_GAIN, &gain);
	EXPECT_FLOAT_EQ(gain, 0.3f);
	// The next update puts back the gain it gave before.
	player->UpdateSource(source, 1.0f, false);
	alGetSourcef(source, AL_GAIN, &gain);
	EXPECT_FLOAT_EQ(gain, 1.0f);
	EXPECT_EQ(player->GetVolume(), 0.0f);
	player->DeleteSource(source);
}

TEST_F(AudioPlayerTest, BufferDurationFollowsFramesAndFrequency)
{
	struct Case
	{
		ChannelLayout layout;
		size_t samples;
		int rate;
		float seconds;
	};
	// Samples count every channel, so the duration is samples / channels / rate: 88200 / 2 / 44100
	// = 1 s in stereo and 11025 / 22050 = 0.5 s in mono. An empty buffer is still a valid one and
	// lasts 0 s.
	const Case cases[] = { { ChannelLayout::Stereo, 2 * 44100, 44100, 1.0f },
		                   { ChannelLayout::Mono, 11025, 22050, 0.5f },
		                   { ChannelLayout::Stereo, 0, 44100, 0.0f } };
	for (const auto& c : cases)
	{
		const uint32_t buffer = player->CreateBuffer(c.layout, std::vector<int16_t>(c.samples), c.rate);
		EXPECT_NE(buffer, 0u);
		EXPECT_FLOAT_EQ(player->GetBufferDuration(buffer), c.seconds);
		player->DeleteBuffer(buffer);
	}
	// No such buffer: every query fails and the duration is 0, not a division by 0.
	EXPECT_EQ(player->GetBufferDuration(0xDEAD), 0.0f);
	// EXPECT_THROW checks only the type. The inner catch checks the text and throws again, so that
	// the outer check still sees the exception.
	EXPECT_THROW(
	    {
		    try
		    {
			    player->CreateBuffer(static_cast<ChannelLayout>(2), {}, 44100);
		    }
		    catch (const std::runtime_error& e)
		    {
			    EXPECT_STREQ(e.what(), "Unknown channel layout");
			    throw;
		    }
	    },
	    std::runtime_error);
}

TEST_F(AudioPlayerTest, StatusAndProgressFollowTheSource)
{
	const uint32_t source = player->CreateSource(1.0f, true);
	EXPECT_EQ(player->GetAudioStatus(source), AudioStatus::Initial);
	// One second of stereo: 88200 samples of two bytes, 176400 bytes in all.
	const std::vector<int16_t> pcm(44100 * 2);
	const uint32_t buffer = player->CreateBuffer(ChannelLayout::Stereo, pcm, 44100);
	player->QueueBuffer(source, buffer);
	player->PlaySource(source, 1.0f, true);
	EXPECT_EQ(player->GetAudioStatus(source), AudioStatus::Playing);
	player->PauseSource(source);
	EXPECT_EQ(player->GetAudioStatus(source), AudioStatus::Paused);
	// Progress is the byte offset over the size in bytes: 44100 / 176400 = 0.25. The source is
	// paused, so the offset stays where it is put until it is read.
	alSourcei(source, AL_BYTE_OFFSET, 44100);
	EXPECT_FLOAT_EQ(player->GetAudioProgress(pcm.size() * 2, source), 0.25f);
	// A size of 0 gives 0 rather than a division by it.
	EXPECT_EQ(player->GetAudioProgress(0, source), 0.0f);
	player->StopSource(source);
	EXPECT_EQ(player->GetAudioStatus(source), AudioStatus::Stopped);
	// The source goes first, since OpenAL refuses to delete a buffer that a source still has
	// queued.
	player->DeleteSource(source);
	player->DeleteBuffer(buffer);
}

TEST_F(AudioPlayerTest, FailedCallsAreLoggedWithTheirCallTextFileAndLine)
{
	const uint32_t source = player->CreateSource(1.0f, true);
	// From here on the id names no source, so calls made with it fail with AL_INVALID_NAME.
	player->DeleteSource(source);

	LogCapture log("audio");
	player->PlaySource(source, 1.0f, false);
	const std::string played = log.Text();
	EXPECT_TRUE(log.Contains("[error] OpenAL error: AL_INVALID_NAME: a bad name (ID) was passed to an OpenAL "
	                         "function with call \"alSourcePlay(id)\" at file \"src/Audio/AudioPlayer\" on line "))
	    << played;
	EXPECT_TRUE(log.Contains("with call \"alSourcef(id, AL_GAIN, volume * _volume)\"")) << played;
	log.Clear();
	player->PlaySourceAt(source, { 0, 0, 0 }, 1.0f, false);
	const std::string playedAt = log.Text();
	EXPECT_TRUE(log.Contains("with call \"alSource3f(id, AL_POSITION, pos.z, pos.y, pos.x)\"")) << playedAt;
	// Both play methods make a call with this same text. Different line numbers show that the log
	// gives the place of the failing call, not that of a shared helper.
	const int line = LoggedLine(played, "alSourcePlay(id)");
	const int lineAt = LoggedLine(playedAt, "alSourcePlay(id)");
	EXPECT_GT(line, 0);
	EXPECT_GT(lineAt, 0);
	EXPECT_NE(line, lineAt);

	// A failed state query counts as stopped, so the manager removes the emitter.
	log.Clear();
	EXPECT_EQ(player->GetAudioStatus(source), AudioStatus::Stopped);
	EXPECT_TRUE(log.Contains("with call \"alGetSourcei(id, AL_SOURCE_STATE, &status)\"")) << log.Text();
}

} // namespace
} // namespace velmorand::audio
