#pragma once
// The player over OpenAL: owns the device and its context, and wraps every OpenAL
// call the engine makes, each followed by an error check. Positions and velocities
// go to OpenAL as (z, y, x).

#include "Audio/AudioPlayerInterface.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace velmorand::audio
{

// Receives OpenAL Soft's own log lines ('E', 'W', 'I') on the "audio" logger, for a
// library that can hand them out.
void AudioPlayerAlLogger(void* userData, char level, const char* message, int length) noexcept;

// OpenAL gave no device or no context: what() is the log's text, UserText() the
// same in words a player understands.
class AudioDeviceError : public std::runtime_error
{
public:
	AudioDeviceError(const std::string& logText, std::string userText)
	    : std::runtime_error(logText), _userText(std::move(userText))
	{
	}
	[[nodiscard]] const std::string& UserText() const { return _userText; }

private:
	std::string _userText;
};

class AudioPlayer final : public AudioPlayerInterface
{
public:
	// Opens the default device and a context on it; AudioDeviceError when either
	// fails. The context becomes current in Initialize.
	AudioPlayer();
	// Over a device the caller opened (a loopback device, which renders only when
	// asked), with the attributes its context needs; the player closes it.
	AudioPlayer(ALCdevice_struct* device, const int* attributes);
	~AudioPlayer() override;
	AudioPlayer(const AudioPlayer&) = delete;
	AudioPlayer& operator=(const AudioPlayer&) = delete;

	void Initialize() override;
	void UpdateListenerState(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& forward,
	                         const glm::vec3& up) override;
	uint32_t CreateBuffer(ChannelLayout layout, const std::vector<int16_t>& buffer, int sampleRate) override;
	void QueueBuffer(uint32_t sourceId, uint32_t bufferId) override;
	void DeleteBuffer(uint32_t id) override;
	uint32_t CreateSource(float pitch, bool relative) override;
	void DeleteSource(uint32_t id) override;
	void UpdateSource(uint32_t id, float volume, bool loop) override;
	void UpdateSourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) override;
	[[nodiscard]] float GetBufferDuration(uint32_t id) const override;
	void PlaySource(uint32_t id, float volume, bool loop) override;
	void PlaySourceAt(uint32_t id, const glm::vec3& position, float volume, bool loop) override;
	void PauseSource(uint32_t id) override;
	void StopSource(uint32_t id) override;
	void SetVolume(uint32_t id, float volume) override;
	// Always 0: the master volume is fixed at 1 and not exposed.
	[[nodiscard]] float GetVolume() const override;
	[[nodiscard]] AudioStatus GetAudioStatus(uint32_t id) const override;
	// The source's byte offset as a share of the buffer size; 0 for an empty buffer.
	[[nodiscard]] float GetAudioProgress(uint64_t bufferSize, uint32_t sourceId) const override;
	uint32_t NewBuffer() override;
	bool FillBuffer(uint32_t bufferId, ChannelLayout layout, std::span<const int16_t> pcm, int sampleRate) override;
	size_t UnqueuePlayed(uint32_t sourceId, std::span<uint32_t> out) override;
	[[nodiscard]] size_t QueuedBuffers(uint32_t sourceId) const override;

private:
	struct DeviceDeleter
	{
		void operator()(ALCdevice_struct* device) const noexcept;
	};
	struct ContextDeleter
	{
		void operator()(ALCcontext_struct* context) const noexcept;
	};

	static void SetupLogging();
	// The context on the open device; AudioDeviceError when there is none.
	void CreateContext(const int* attributes);

	// What the player last set on a source. Every frame re-sends each emitter's
	// position, gain, looping and pitch; values already in place are not sent
	// again, which spares OpenAL's locking for sources that did not change.
	struct SourceState
	{
		static constexpr float unknown = std::numeric_limits<float>::quiet_NaN();
		glm::vec3 position { unknown };
		float gain = unknown;
		float looping = unknown;
		float pitch = unknown;
	};
	SourceState* FindSource(uint32_t id);

	std::unique_ptr<ALCdevice_struct, DeviceDeleter> _device;
	std::unique_ptr<ALCcontext_struct, ContextDeleter> _context;
	float _volume = 1.0f;
	std::unordered_map<uint32_t, SourceState> _sources;
};

} // namespace velmorand::audio
