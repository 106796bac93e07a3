#pragma once
// A sound's encoded files decoded into the one buffer it plays: each file with the
// first decoder that takes it, in order, a file named twice decoded once, and all
// of them together no longer than the longest sound.

#include "Audio/Sound.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand::audio
{

// Decodes the files into pcm, empty at the start, and sets layout to the last
// decoded file's. A file no decoder takes, of an unsupported layout or longer
// than the longest sound by itself is logged on "audio" with the source (the
// sound's pack and name), the file's place among the files and the reason, once
// however often it is named, and left out. Files that together pass the longest
// sound are cut there: the result is the index of the file the bound cut, and
// the files after it are left out.
std::optional<size_t> DecodeSoundFiles(std::span<const std::span<const uint8_t>> files, std::vector<int16_t>& pcm,
                                       ChannelLayout& layout, std::string_view source);

} // namespace velmorand::audio
