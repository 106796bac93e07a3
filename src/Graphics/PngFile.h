#pragma once
// Writes RGBA8 images as PNG files, reporting a file that was not written in full.

#include <cstdint>
#include <string>

namespace velmorand::graphics
{

// Empty on success; otherwise why the file could not be written (it may then be
// left incomplete).
[[nodiscard]] std::string WritePngFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba);

} // namespace velmorand::graphics
