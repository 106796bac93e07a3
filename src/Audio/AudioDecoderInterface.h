#pragma once
// Turns one encoded sound file into interleaved signed 16-bit PCM: a sound's file
// held in memory, decoded whole, or a music track's file read from its pack as it
// plays, a block at a time. The bytes given to Open must outlive the decoder. Each
// decoder opens its library over the bytes and reads blocks; what both need (the
// source the library reads through, the block loop and the bound on a sound's
// length) is here, once.

#include "Audio/Sound.h" // ChannelLayout

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::audio
{

// The longest a sound plays: a stream, or all the files of one sound together.
inline constexpr size_t kLongestSoundSeconds = 600;

// Samples in the longest sound at a rate and channel count. Rates past 48 kHz, the
// highest of MPEG audio and of any game sound, count as 48 kHz: a WAV header may
// name any rate, and the bound must hold whatever it says.
size_t LongestSoundSamples(long rate, int channels);

// Makes room for `samples` in all, never past `bound`: exactly that in an empty
// buffer (the room the headers announce), and at least half as much again in one
// that holds samples already, so a stream longer than announced is copied a few
// times, not once a block, and the room never doubles.
void ReserveSamples(std::vector<int16_t>& pcm, size_t samples, size_t bound);

// The encoded bytes of one file with a read position, as both libraries read their
// input.
class ByteSource
{
public:
	virtual ~ByteSource() = default;
	// Copies up to count bytes from the position on; returns how many (0 at the end).
	virtual size_t Read(void* out, size_t count) = 0;
	// Moves to offset from SEEK_SET, SEEK_CUR or SEEK_END and returns the new
	// position; -1, without moving, for a place outside the bytes.
	int64_t Seek(int64_t offset, int whence);
	[[nodiscard]] uint64_t Size() const { return _size; }
	[[nodiscard]] uint64_t Tell() const { return _position; }

protected:
	explicit ByteSource(uint64_t size) : _size(size) {}
	uint64_t _size;
	uint64_t _position = 0;
};

// Bytes held in memory.
class MemoryCursor final : public ByteSource
{
public:
	explicit MemoryCursor(std::span<const uint8_t> bytes = {}) : ByteSource(bytes.size()), _bytes(bytes) {}
	size_t Read(void* out, size_t count) override;

private:
	std::span<const uint8_t> _bytes;
};

// Whether the bytes begin with one of the four-character magics.
bool StartsWithMagic(std::span<const uint8_t> bytes, std::span<const char* const> magics);
// The same for the first bytes of a source, which is left at its start.
bool StartsWithMagic(ByteSource& source, std::span<const char* const> magics);

class AudioDecoderInterface
{
public:
	AudioDecoderInterface() = default;
	virtual ~AudioDecoderInterface() = default;
	// The library reads through the cursor by its address.
	AudioDecoderInterface(const AudioDecoderInterface&) = delete;
	AudioDecoderInterface& operator=(const AudioDecoderInterface&) = delete;
	// False for no bytes and for bytes this decoder does not take.
	bool Open(std::span<const uint8_t> buffer);
	// The same over a source read as the stream is decoded; the source must outlive
	// the decoder. Nothing is read ahead to announce the length: a stream played as
	// it decodes needs none, and the whole of a long file would be read at once.
	bool OpenStream(ByteSource& source) { return OpenSource(source, false); }
	// Why the last Open refused bytes of this decoder's own format; empty when it
	// took them or they were of another format.
	[[nodiscard]] const std::string& GetOpenFailure() const { return _openFailure; }
	// Every frame that decodes, in place of what out held. A stream longer than
	// the longest sound throws std::runtime_error "The sound is longer than 600
	// seconds" and leaves out empty.
	void Decode(std::vector<int16_t>& out);
	// Appends every frame that decodes, block by block until the stream ends, so
	// out never grows past what the bytes really hold nor past the longest sound
	// at this stream's rate and channels. A stream longer than that by itself
	// throws as Decode does and leaves out as it was; one that passes it only
	// after what out held already is cut there, and the result is false.
	bool Append(std::vector<int16_t>& out);
	// Mono or Stereo; std::runtime_error "Unsupported channel layout" otherwise.
	[[nodiscard]] ChannelLayout GetChannelLayout() const;
	// The samples the stream's headers announce, at most what its bytes can hold;
	// 0 when they do not say.
	[[nodiscard]] size_t AnnouncedSamples() const { return _announced; }
	[[nodiscard]] size_t LongestSamples() const { return LongestSoundSamples(_rate, _channels); }

	// Up to `samples` samples, in whole frames, into out; 0 once the stream ends.
	virtual size_t Read(int16_t* out, size_t samples) = 0;

protected:
	// Opens the library over the source; `announce` finds the stream's length.
	virtual bool OpenSource(ByteSource& source, bool announce) = 0;
	// What Open found, or nothing open (no channels).
	void SetStream(int channels, long rate, size_t announced);
	[[nodiscard]] int Channels() const { return _channels; }
	// False, keeping the reason for GetOpenFailure.
	bool RefuseOpen(std::string reason)
	{
		_openFailure = std::move(reason);
		return false;
	}

	ByteSource* _source = nullptr;
	std::string _openFailure;

private:
	MemoryCursor _memory; // the bytes of Open
	int _channels = 0;
	long _rate = 0;
	size_t _announced = 0;
};

// The layout of a channel count, as both decoders report it.
ChannelLayout ChannelLayoutFromCount(int channels);

} // namespace velmorand::audio
