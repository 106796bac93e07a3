#pragma once
// Shaders are GLSL 330 sources carried in the program. A shader blob is a 4-byte
// stage tag ("VSH " or "FSH ") followed by the source; its user uniforms are read
// from the source's uniform declarations, so both back ends know them.

#include <cstdint>
#include <span>
#include <string>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/RendererType.h>

namespace velmorand::rhi
{

enum class ShaderStage : uint8_t
{
	Vertex,
	Fragment,
};

struct EmbeddedShader
{
	const char* name;
	ShaderStage stage;
	const char* glsl330;
};

// The blob createShader takes.
[[nodiscard]] std::string makeShaderBlob(ShaderStage stage, const char* source);

// Looks the shader up by name in the table and creates it for that back end;
// invalid when the name is not in the table.
[[nodiscard]] ShaderHandle createEmbeddedShader(std::span<const EmbeddedShader> table, RendererType type,
                                                const char* name);

} // namespace velmorand::rhi
