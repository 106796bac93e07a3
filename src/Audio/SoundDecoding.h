#pragma once
// A sound's encoded files decoded into the one buffer it plays: each file with the
// first decoder that takes it, in order, a file named twice decoded once, and all
// of them together no longer than the longest sound.

#include "Audio/Sound.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::audio
{

class AudioDecoderInterface;
class ByteSource;
class MpegAudioDecoder;
class WavAudioDecoder;

// Decodes the files into pcm, empty at the start, and sets layout to the last
// decoded file's. A file no decoder takes, of an unsupported layout or longer
// than the longest sound by itself is logged on "audio" with the source (the
// sound's pack and name), the file's place among the files and the reason, once
// however often it is named, and left out. Files that together pass the longest
// sound are cut there: the result is the index of the file the bound cut, and
// the files after it are left out.
std::optional<size_t> DecodeSoundFiles(std::span<const std::span<const uint8_t>> files, std::vector<int16_t>& pcm,
                                       ChannelLayout& layout, std::string_view source);

// The first decoder that takes the source, MP3 then WAV, opened on it to be read as
// it plays; null when none does, with the reason in `refusal`.
AudioDecoderInterface* OpenStreamDecoder(ByteSource& source, MpegAudioDecoder& mpeg, WavAudioDecoder& wav,
                                         std::string& refusal);

// Logs on "audio" that a file of a sound does not decode: the source (the sound's
// pack and name), the file's place among the sound's files and the reason.
void LogUndecodedFile(std::string_view source, size_t entry, size_t entries, std::string_view reason);

} // namespace velmorand::audio
