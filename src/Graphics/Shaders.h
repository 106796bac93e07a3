#pragma once
// The GLSL 330 sources of the engine's shaders, by name.

#include <span>
#include <velmorand/rhi/Shader.h>

namespace velmorand::graphics
{

[[nodiscard]] std::span<const rhi::EmbeddedShader> GetEmbeddedShaders();

} // namespace velmorand::graphics
