#pragma once
// A sound resource as the sound cache holds it: the values of its sample header
// and the encoded files of its samples. The audio manager decodes the files into
// one playback buffer the first time the sound plays.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <velmorand/LoadAccount.h>

namespace velmorand::audio
{

enum class ChannelLayout : uint32_t
{
	Mono = 0,
	Stereo = 1,
};

// Encoded files and the bytes they lie in, shared by every sound that holds them.
struct SampleFiles
{
	std::shared_ptr<const std::vector<uint8_t>> bytes;
	std::vector<std::span<const uint8_t>> files; // inside bytes

	// A copy of each file, back to back in one buffer.
	static SampleFiles Copy(std::span<const std::span<const uint8_t>> files);
	static SampleFiles Copy(const std::vector<std::vector<uint8_t>>& files);
	// One copy of the stretch of `block` the files cover, with the files inside it;
	// every file must lie within the block.
	static SampleFiles CopyWithin(std::span<const uint8_t> block, std::span<const std::span<const uint8_t>> files);
	// The bytes CopyWithin copies, known before the copy is made.
	static size_t CoveredBytes(std::span<const uint8_t> block, std::span<const std::span<const uint8_t>> files);
};

struct Sound
{
	std::string name;
	int32_t id { 0 };          // sample header offset 260
	int32_t sampleRate { 0 };  // offset 296, the playback buffer's frequency
	uint32_t unknown576 { 0 }; // offset 576
	uint32_t unknownZero { 0 };
	float volume { 1.0f };
	int32_t pitch { 0 };       // offset 608
	uint32_t unknown612 { 0 }; // offset 612
	ChannelLayout channelLayout { ChannelLayout::Mono };
	uint32_t unknown628 { 0 }; // offset 628
	// Written by the audio manager when it builds the playback buffer.
	uint32_t bufferId { 0 };
	float duration { 0.0f }; // seconds
	// One encoded MP3 or WAV file each: views into sampleBytes, which the sounds cut
	// from one sound pack share, so samples whose ranges overlap are held once.
	std::vector<std::span<const uint8_t>> sampleData;
	std::shared_ptr<const std::vector<uint8_t>> sampleBytes;
	uint64_t pcmSize { 0 }; // bytes of decoded 16-bit PCM
	// What the sound pack it was cut from costs in the load account: held by its first
	// sound, with the bytes they share.
	load::BuiltCost packCost;
};

} // namespace velmorand::audio
