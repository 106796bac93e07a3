#pragma once
// A music track played as it decodes: every sample of a music pack, in pack order,
// read from the pack's file and decoded a buffer at a time into a few buffers queued
// on the track's source, each filled again once it has played. The track holds
// those buffers, its decoder and the places of the entries, whatever the pack's
// length, and a frame's update does a bounded share of the work.

#include "Audio/MpegAudioDecoder.h"
#include "Audio/Sound.h"
#include "Audio/WavAudioDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::audio
{

class AudioPlayerInterface;

// The buffers a track keeps queued and the samples of each: 1.5 s of 44.1 kHz
// stereo in all, enough to ride out a slow frame, in 256 KB.
inline constexpr size_t kMusicBuffers = 4;
inline constexpr size_t kMusicBufferSamples = 32768;
// The entries one update opens at most: a pack whose entries hold nothing to play
// is walked a few entries a frame, so that no frame waits on the whole pack.
inline constexpr size_t kMusicEntriesPerUpdate = 16;

// Where one entry's bytes lie in its pack's file.
struct MusicEntry
{
	uint64_t offset = 0;
	uint64_t size = 0;
	auto operator<=>(const MusicEntry&) const = default;
};

class MusicStream
{
public:
	// The entries, in pack order, of the pack at `path`, played at `sampleRate`, from
	// the start again at the end when `repeat`; `name` names the pack in the log.
	// The file is read as the track plays.
	MusicStream(const std::filesystem::path& path, std::vector<MusicEntry> entries, int sampleRate, bool repeat,
	            std::string name);
	~MusicStream();
	MusicStream(const MusicStream&) = delete;
	MusicStream& operator=(const MusicStream&) = delete;

	// Makes the buffers, then fills and queues them on the source as Update does.
	void Start(AudioPlayerInterface& player, uint32_t source);
	// Once a frame: the played buffers are filled again and queued. True when the
	// source ran dry before the track's end and must play again.
	bool Update(AudioPlayerInterface& player, uint32_t source);
	// Stopped on request: nothing more is decoded or queued.
	void Stop() { _stopped = true; }
	// True once everything has played, or it was stopped.
	[[nodiscard]] bool Ended() const { return _stopped || (_finished && _queued.empty()); }
	// The share of the track's bytes played, from 0 to 1, as of the last buffer the
	// source finished.
	[[nodiscard]] float Progress() const { return _progress; }
	// Deletes the buffers, once the source that queued them is gone.
	void Release(AudioPlayerInterface& player);
	// What the track holds: the samples of its buffers and of its decoding, the
	// file's read buffer and the entries' places (its decoder's own state aside).
	[[nodiscard]] uint64_t BytesHeld() const;

private:
	// Takes up to `most` played buffers off the source's queue, first first, to be
	// filled again.
	void TakePlayed(AudioPlayerInterface& player, uint32_t source, size_t most);
	// Up to a buffer of samples into _pcm, in the track's layout; may hold less
	// when the track ends or this update's entries are used up.
	void Decode(size_t& opened);
	// Opens the next entry that decodes, logging each that does not once; false when
	// the track has ended or no more entries may be opened in this update.
	bool OpenNext(size_t& opened);
	// The decoded samples of an entry whose layout is not the track's, in the track's.
	void AppendConverted(const int16_t* samples, size_t count, int channels);
	[[nodiscard]] float BytesPlayed() const;

	// The pack's file, read through a buffer of its own.
	class PackReader;
	class EntrySource;

	std::unique_ptr<PackReader> _reader;
	std::vector<MusicEntry> _entries;
	int _sampleRate;
	bool _repeat;
	std::string _name;
	uint64_t _totalBytes = 0;

	size_t _next = 0;                     // the entry opened next
	std::optional<size_t> _current;       // the entry being decoded
	std::unique_ptr<EntrySource> _source; // its bytes
	MpegAudioDecoder _mpeg;
	WavAudioDecoder _wav;
	AudioDecoderInterface* _decoder = nullptr;
	int _decoderChannels = 0;
	std::optional<ChannelLayout> _layout; // the first decoded entry's
	bool _passPlayed = false;             // whether this pass through the pack gave samples
	uint64_t _bytesBefore = 0;            // of the entries before the current one in this pass
	std::set<MusicEntry> _logged;         // entries already logged as undecodable

	std::vector<int16_t> _pcm;     // the buffer being filled
	std::vector<int16_t> _decoded; // an entry's samples before conversion
	std::vector<uint32_t> _buffers;
	std::vector<uint32_t> _free;
	std::deque<std::pair<uint32_t, float>> _queued; // each buffer with the share played at its end
	float _progress = 0.0f;
	bool _finished = false;
	bool _stopped = false;
};

} // namespace velmorand::audio
