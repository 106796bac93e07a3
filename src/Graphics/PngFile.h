#pragma once
// Writes RGBA8 images as PNG files, whole or not at all.

#include <cstdint>
#include <string>

namespace velmorand::graphics
{

// Empty on success; otherwise why the file could not be written, the file at the
// path then as it was.
[[nodiscard]] std::string WritePngFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba);

} // namespace velmorand::graphics
