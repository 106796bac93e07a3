#pragma once
// Inflating the zlib streams of compressed mesh files.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand
{

namespace load
{
// The most a compressed (.zzz) mesh may inflate to: a temple mesh of several
// submeshes at their 65536 vertices each, with its skins, is well below it.
inline constexpr uint64_t MaxInflatedMesh = 64ull * 1024 * 1024;
} // namespace load

// Exactly `size` bytes: what the stream inflates to, zero-filled where it ends
// early. Throws std::runtime_error "Data is too large to inflate" for a size no
// input of that length can inflate to or one past load::MaxInflatedMesh, "Failed to
// initialise: {}" and "Failed to inflate: {}" for zlib's failures; load::Interrupted
// once a quit was asked for.
[[nodiscard]] std::vector<uint8_t> Inflate(std::span<const uint8_t> compressed, uint64_t size);

// The text of a zlib status code.
[[nodiscard]] std::string_view ZlibErrorString(int status);

} // namespace velmorand
