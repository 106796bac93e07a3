/*
 * Drives OpenAL for the audio service: it opens a device and context, then turns plain calls into
 * buffer and source operations. Buffers carry PCM, sources play the buffers queued on them, and
 * one listener hears them. Initialize must run before any buffer, source or listener call, since
 * those act on the current context. For each source made here, _sources remembers the last gain,
 * looping, pitch and position set, which lets the per-frame updates skip calls that would change
 * nothing. OpenAL errors mostly go through AlErrorCheck, while a device or context that can't be
 * made throws AudioDeviceError.
 */
#include "Audio/AudioPlayer.h"

#include "Audio/AlErrorCheck.h"
#include "Common/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fmt/format.h>
#include <stdexcept>
#include <string_view>

namespace velmorand::audio
{
namespace
{
constexpr const char* kSourcePath = "src/Audio/AudioPlayer";

// Runs the call, then reports any OpenAL error with the call's own text and line.
#define AL_CHECKED(call)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		call;                                                                                                          \
		AlErrorCheck(#call, kSourcePath, __LINE__);                                                                    \
	} while (false)

// The same, evaluating to whether the call succeeded.
#define AL_CHECKED_OK(call) ((call), AlErrorCheck(#call, kSourcePath, __LINE__))

using LogCallback = void (*)(void* userData, char level, const char* message, int length) noexcept;
using SetLogCallback = void (*)(LogCallback callback, void* userData) noexcept;

// Samples are 16-bit throughout, so only the channel count picks the format. Any other layout
// throws.
ALenum FormatOf(ChannelLayout layout)
{
	switch (layout)
	{
	case ChannelLayout::Mono:
		return AL_FORMAT_MONO16;
	case ChannelLayout::Stereo:
		return AL_FORMAT_STEREO16;
	default:
		throw std::runtime_error("Unknown channel layout");
	}
}

// Maps the logger's level to the digit ALSOFT_LOGLEVEL expects. Info, debug and trace all end up
// as "3".
const char* LogLevelForOpenAl(spdlog::level::level_enum level)
{
	switch (level)
	{
	case spdlog::level::warn:
		return "2";
	case spdlog::level::err:
	case spdlog::level::critical:
		return "1";
	case spdlog::level::off:
		return "0";
	default:
		return "3";
	}
}
} // namespace

// Called by OpenAL itself, hence noexcept: an exception must not travel through the library's
// frames. The text is passed as an argument to "{}", so braces in a message aren't read as format
// fields.
void AudioPlayerAlLogger(void*, char level, const char* message, int length) noexcept
{
	// A negative length means the message ends at its null character.
	const std::string_view text =
	    length >= 0 ? std::string_view(message, static_cast<size_t>(length)) : std::string_view(message);
	switch (level)
	{
	case 'E':
		SPDLOG_LOGGER_ERROR(Log("audio"), "{}", text);
		break;
	case 'W':
		SPDLOG_LOGGER_WARN(Log("audio"), "{}", text);
		break;
	case 'I':
		SPDLOG_LOGGER_INFO(Log("audio"), "{}", text);
		break;
	default:
		break;
	}
}

void AudioPlayer::DeviceDeleter::operator()(ALCdevice* device) const noexcept
{
	alcCloseDevice(device);
}

void AudioPlayer::ContextDeleter::operator()(ALCcontext* context) const noexcept
{
	// OpenAL won't destroy a context that is still current, so it is released first.
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
}

void AudioPlayer::SetupLogging()
{
	// The callback setter is an OpenAL Soft extension, looked up at run time; the lookup gives
	// null on a library without it, and logging falls back to an environment variable.
	if (auto* set = reinterpret_cast<SetLogCallback>(alcGetProcAddress(nullptr, "alsoft_set_log_callback")))
	{
		set(&AudioPlayerAlLogger, nullptr);
		return;
	}
	auto logger = Log("audio");
	SPDLOG_LOGGER_WARN(logger, "Could not set openal logging callback");
	SPDLOG_LOGGER_WARN(logger, "Falling back to tracing directly in openal");
	// The final 1 overwrites a value already set in the environment.
	setenv("ALSOFT_LOGLEVEL", LogLevelForOpenAl(logger->level()), 1);
}

AudioPlayer::AudioPlayer()
{
	// Logging comes first so that messages about opening the device reach the log too.
	SetupLogging();
	_device.reset(alcOpenDevice(nullptr));
	if (!_device)
	{
		const std::string reason = alcGetString(nullptr, alcGetError(nullptr));
		// The error code OpenAL keeps after a failed open comes from some earlier call
		// ("Out of Memory" with no driver at all): the user is told which device did not open.
		const char* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
		const std::string device = name != nullptr && *name != '\0' ? fmt::format("its default device \"{}\"", name)
		                                                            : std::string("its default device");
		throw AudioDeviceError(fmt::format("Error creating audio device {}", reason),
		                       fmt::format("no audio device could be opened (OpenAL could not open {})", device));
	}
	CreateContext(nullptr);
}

// Takes ownership of the device: it is closed with the player, and also when creating the context
// fails, so the caller must not close it. The attributes go to alcCreateContext as they are; null
// asks for the defaults.
AudioPlayer::AudioPlayer(ALCdevice* device, const int* attributes)
{
	SetupLogging();
	_device.reset(device);
	if (!_device)
	{
		throw AudioDeviceError("Error creating audio device (none given)", "no audio device was given");
	}
	CreateContext(attributes);
}

void AudioPlayer::CreateContext(const int* attributes)
{
	_context.reset(alcCreateContext(_device.get(), attributes));
	if (!_context)
	{
		// The reason is copied while the device is still open, because the error is read from that
		// device.
		const std::string reason = alcGetString(_device.get(), alcGetError(_device.get()));
		_device.reset();
		throw AudioDeviceError(fmt::format("Error creating audio context {}", reason),
		                       fmt::format("the audio device could not be set up (OpenAL: {})", reason));
	}
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::Initialize()
{
	ALCint major = 0;
	ALCint minor = 0;
	alcGetIntegerv(_device.get(), ALC_MAJOR_VERSION, 1, &major);
	alcGetIntegerv(_device.get(), ALC_MINOR_VERSION, 1, &minor);
	SPDLOG_LOGGER_INFO(Log("audio"), "ALC Version {}.{}", major, minor);
	// Creating a context doesn't make it current, and the al* calls need a current one.
	AL_CHECKED(alcMakeContextCurrent(_context.get()));
}

void AudioPlayer::UpdateListenerState(const glm::vec3& pos, const glm::vec3& vel, const glm::vec3& forward,
                                      const glm::vec3& up)
{
	const ALfloat listenerOri[] = { forward.x, forward.y, forward.z, up.x, up.y, up.z };
	AL_CHECKED(alListener3f(AL_POSITION, pos.z, pos.y, pos.x));
	AL_CHECKED(alListener3f(AL_VELOCITY, vel.z, vel.y, vel.x));
	AL_CHECKED(alListenerfv(AL_ORIENTATION, listenerOri));
}

uint32_t AudioPlayer::CreateBuffer(ChannelLayout layout, const std::vector<int16_t>& buffer, int sampleRate)
{
	// Looked up before a buffer name is generated, so an unknown layout throws without leaking
	// one.
	const ALenum playerLayout = FormatOf(layout);
	// OpenAL sizes are ints: a larger buffer keeps the whole frames that fit.
	const size_t frameBytes = layout == ChannelLayout::Stereo ? 4 : 2;
	// Rounded down to whole frames: 2147483647 becomes 2147483644 for stereo and 2147483646 for
	// mono.
	const size_t maxBytes = static_cast<size_t>(INT_MAX) / frameBytes * frameBytes;
	const auto bufferSize = static_cast<ALsizei>(std::min(buffer.size() * sizeof(int16_t), maxBytes));
	ALuint id = 0;
	AL_CHECKED(alGenBuffers(1, &id));
	AL_CHECKED(alBufferData(id, playerLayout, buffer.data(), bufferSize, sampleRate));
	return id;
}

uint32_t AudioPlayer::NewBuffer()
{
	ALuint id = 0;
	AL_CHECKED(alGenBuffers(1, &id));
	return id;
}

// Replaces the contents of an existing buffer, which lets a stream reuse its names. OpenAL refuses
// this while the buffer is queued on a source, so unqueue it first. False means the data was not
// accepted.
bool AudioPlayer::FillBuffer(uint32_t bufferId, ChannelLayout layout, std::span<const int16_t> pcm, int sampleRate)
{
	const ALenum format = FormatOf(layout);
	// A multiple of 4 bytes is whole frames in mono and stereo alike.
	const auto size = static_cast<ALsizei>(std::min<size_t>(pcm.size_bytes(), INT_MAX / 4 * 4));
	return AL_CHECKED_OK(alBufferData(bufferId, format, pcm.data(), size, sampleRate));
}

size_t AudioPlayer::UnqueuePlayed(uint32_t sourceId, std::span<uint32_t> out)
{
	ALint played = 0;
	AL_CHECKED(alGetSourcei(sourceId, AL_BUFFERS_PROCESSED, &played));
	// Never more than the caller has room for: with 3 played and space for 2, two are taken and
	// the third waits for the next call.
	const auto count = std::min(out.size(), static_cast<size_t>(std::max(played, 0)));
	if (count == 0)
	{
		return 0;
	}
	// On failure the result is 0, and the contents of `out` must not be used.
	return AL_CHECKED_OK(alSourceUnqueueBuffers(sourceId, static_cast<ALsizei>(count), out.data())) ? count : 0;
}

// Counts buffers already played but not yet unqueued as well as those still to come.
size_t AudioPlayer::QueuedBuffers(uint32_t sourceId) const
{
	ALint queued = 0;
	AL_CHECKED(alGetSourcei(sourceId, AL_BUFFERS_QUEUED, &queued));
	return static_cast<size_t>(std::max(queued, 0));
}

void AudioPlayer::QueueBuffer(uint32_t sourceId, uint32_t bufferId)
{
	AL_CHECKED(alSourceQueueBuffers(sourceId, 1, &bufferId));
}

// OpenAL refuses to delete a buffer that a source still holds, so the source has to go, or let go
// of it, first.
void AudioPlayer::DeleteBuffer(uint32_t id)
{
	AL_CHECKED(alDeleteBuffers(1, &id));
}

uint32_t AudioPlayer::CreateSource(float pitch, bool relative)
{
	// Starts at 0 so that a failed generation hands out no garbage.
	ALuint id = 0;
	const bool made = AL_CHECKED_OK(alGenSources(1, &id));
	const bool pitched = AL_CHECKED_OK(alSourcef(id, AL_PITCH, pitch));
	// A relative source has its position read as an offset from the listener.
	AL_CHECKED(alSourcei(id, AL_SOURCE_RELATIVE, relative));
	if (made)
	{
		SourceState state;
		// A refused pitch is recorded as unknown rather than as the value asked for, so the cache
		// doesn't claim a setting the source lacks.
		state.pitch = pitched ? pitch : SourceState::unknown;
		_sources[id] = state;
	}
	return id;
}

void AudioPlayer::DeleteSource(uint32_t id)
{
	// Deleting a source also stops it and releases its queued buffers.
	AL_CHECKED(alDeleteSources(1, &id));
	// OpenAL may hand the same name out again, and a new source must not inherit the old one's
	// remembered settings.
	_sources.erase(id);
}

// Null for a source not recorded here, in which case the update methods send every setting. The
// pointer leads into _sources, so don't keep it past DeleteSource.
AudioPlayer::SourceState* AudioPlayer::FindSource(uint32_t id)
{
	const auto it = _sources.find(id);
	return it == _sources.end() ? nullptr : &it->second;
}

// Sends only what differs from the remembered state. A source held at gain 0.5 gets one gain call,
// and later frames with 0.5 make none. When OpenAL refuses a value, the field becomes unknown
// instead of being taken as set.
void AudioPlayer::UpdateSource(uint32_t id, float volume, bool loop)
{
	SourceState* state = FindSource(id);
	const float gain = volume * _volume;
	const float looping = loop ? 1.0f : 0.0f;
	if (state == nullptr || state->gain != gain)
	{
		const bool set = AL_CHECKED_OK(alSourcef(id, AL_GAIN, volume * _volume));
		if (state != nullptr)
		{
			state->gain = set ? gain : SourceState::unknown;
		}
	}
	if (state == nullptr || state->looping != looping)
	{
		const bool set = AL_CHECKED_OK(alSourcef(id, AL_LOOPING, loop));
		if (state != nullptr)
		{
			state->looping = set ? looping : SourceState::unknown;
		}
	}
	if (state == nullptr || state->pitch != 1.0f)
	{
		const bool set = AL_CHECKED_OK(alSourcef(id, AL_PITCH, 1.f));
		if (state != nullptr)
		{
			state->pitch = set ? 1.0f : SourceState::unknown;
		}
	}
}

void AudioPlayer::UpdateSourceAt(uint32_t id, const glm::vec3& pos, float volume, bool loop)
{
	SourceState* state = FindSource(id);
	if (state == nullptr || state->position != pos)
	{
		const bool set = AL_CHECKED_OK(alSource3f(id, AL_POSITION, pos.z, pos.y, pos.x));
		if (state != nullptr)
		{
			state->position = set ? pos : glm::vec3(SourceState::unknown);
		}
	}
	UpdateSource(id, volume, loop);
}

// Works out frames from the byte size, then seconds: 176400 bytes of 16-bit stereo are 176400 * 8
// / 32 = 44100 frames, which at 44100 Hz last 1 second.
float AudioPlayer::GetBufferDuration(uint32_t id) const
{
	ALint size = 0;
	ALint channels = 0;
	ALint bits = 0;
	ALint frequency = 0;
	alGetBufferi(id, AL_SIZE, &size);
	alGetBufferi(id, AL_CHANNELS, &channels);
	alGetBufferi(id, AL_BITS, &bits);
	alGetBufferi(id, AL_FREQUENCY, &frequency);
	// 64-bit, since the size times 8 overflows an int from 268435456 bytes on.
	const int64_t bitsPerFrame = static_cast<int64_t>(channels) * bits;
	// Guards both divisions below; queries that yield nothing leave the zeros set above.
	if (bitsPerFrame <= 0 || frequency <= 0)
	{
		return 0.0f;
	}
	const int64_t samples = static_cast<int64_t>(size) * 8 / bitsPerFrame;
	return static_cast<float>(samples) / static_cast<float>(frequency);
}

void AudioPlayer::PlaySource(uint32_t id, float volume, bool loop)
{
	UpdateSource(id, volume, loop);
	AL_CHECKED(alSourcePlay(id));
}

void AudioPlayer::PlaySourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop)
{
	// Settings go in before the start, so the first samples are heard at the right place and
	// volume. Playing a paused source resumes it, while one already playing starts over.
	UpdateSourceAt(id, position, volume, loop);
	AL_CHECKED(alSourcePlay(id));
}

void AudioPlayer::PauseSource(uint32_t id)
{
	AL_CHECKED(alSourcePause(id));
}

// Stopping marks all buffers queued on a playing or paused source as processed, so UnqueuePlayed
// can then take them back.
void AudioPlayer::StopSource(uint32_t id)
{
	AL_CHECKED(alSourceStop(id));
}

void AudioPlayer::SetVolume(uint32_t id, float volume)
{
	// Sets the gain as given, without the _volume factor UpdateSource applies. Recording it keeps
	// the next UpdateSource comparing against what the source really has.
	const bool set = AL_CHECKED_OK(alSourcef(id, AL_GAIN, volume));
	if (SourceState* state = FindSource(id))
	{
		state->gain = set ? volume : SourceState::unknown;
	}
}

float AudioPlayer::GetVolume() const
{
	return 0.0f;
}

AudioStatus AudioPlayer::GetAudioStatus(uint32_t id) const
{
	// A failed query leaves AL_STOPPED: the source counts as finished.
	ALint status = AL_STOPPED;
	AL_CHECKED(alGetSourcei(id, AL_SOURCE_STATE, &status));
	switch (status)
	{
	case AL_INITIAL:
		return AudioStatus::Initial;
	case AL_PLAYING:
		return AudioStatus::Playing;
	case AL_PAUSED:
		return AudioStatus::Paused;
	case AL_STOPPED:
		return AudioStatus::Stopped;
	default:
		throw std::runtime_error("Unknown audio status");
	}
}

// The fraction of the sound played, by bytes: offset 44100 in a buffer of 176400 gives 0.25. The
// offset runs over the source's whole queue, so this suits a source holding one buffer of the
// given size.
float AudioPlayer::GetAudioProgress(uint64_t bufferSize, uint32_t sourceId) const
{
	ALfloat offset = 0.0f;
	AL_CHECKED(alGetSourcef(sourceId, AL_BYTE_OFFSET, &offset));
	// A sound without decoded data has size 0 and reports no progress instead of dividing by zero.
	if (bufferSize == 0)
	{
		return 0.0f;
	}
	return offset / static_cast<float>(bufferSize);
}

} // namespace velmorand::audio
