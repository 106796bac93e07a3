/*
 * Links a vertex and a fragment shader and lets callers reach their uniforms by name. The
 * constructor collects both shaders' uniforms into one map, then creates the program; the setters
 * look a name up there and pass its handle on. An unknown name is logged and skipped, so the draw
 * goes ahead without it.
 */
#include "Graphics/ShaderProgram.h"

#include "Graphics/Texture2D.h"

#include <spdlog/spdlog.h>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
// Asks for the count first, to size the vector the second call fills; a shader without uniforms
// adds nothing.
void AddUniforms(rhi::ShaderHandle shader, std::map<std::string, rhi::UniformHandle>& uniforms)
{
	const uint16_t count = rhi::getShaderUniforms(shader);
	std::vector<rhi::UniformHandle> handles(count);
	rhi::getShaderUniforms(shader, handles.data(), count);
	for (rhi::UniformHandle handle : handles)
	{
		rhi::UniformInfo info;
		rhi::getUniformInfo(handle, info);
		uniforms.emplace(info.name, handle); // a name already present keeps its handle
	}
}
} // namespace

// The vertex shader's uniforms go in first, so its handle is kept for a name both declare. Each
// construction also calls rhi::frame() once.
ShaderProgram::ShaderProgram(std::string name, rhi::ShaderHandle vertexShader, rhi::ShaderHandle fragmentShader)
    : _name(std::move(name))
{
	AddUniforms(vertexShader, _uniforms);
	AddUniforms(fragmentShader, _uniforms);
	_program = rhi::createProgram(vertexShader, fragmentShader, true);
	const std::string vsName = _name + "_vs";
	const std::string fsName = _name + "_fs";
	rhi::setName(vertexShader, vsName.c_str(), static_cast<int32_t>(vsName.size()));
	rhi::setName(fragmentShader, fsName.c_str(), static_cast<int32_t>(fsName.size()));
	rhi::frame();
}

ShaderProgram::~ShaderProgram()
{
	if (rhi::isValid(_program))
	{
		rhi::destroy(_program);
	}
}

void ShaderProgram::SetTextureSampler(const char* samplerName, uint8_t stage, const Texture2D& texture) const
{
	SetTextureSampler(samplerName, stage, texture.GetNativeHandle());
}

void ShaderProgram::SetTextureSampler(const char* samplerName, uint8_t stage, rhi::TextureHandle texture) const
{
	const auto it = _uniforms.find(samplerName);
	if (it == _uniforms.end())
	{
		if (auto logger = spdlog::get("graphics"))
		{
			SPDLOG_LOGGER_WARN(logger, "Could not find texture sampler {}", samplerName);
		}
		return;
	}
	rhi::setTexture(stage, it->second, texture);
}

// The value must point to a whole element, such as 16 floats for a mat4.
void ShaderProgram::SetUniformValue(const char* uniformName, const void* value) const
{
	const auto it = _uniforms.find(uniformName);
	if (it == _uniforms.end())
	{
		if (auto logger = spdlog::get("graphics"))
		{
			SPDLOG_LOGGER_WARN(logger, "Could not find uniform {} in {} Shader", uniformName, _name);
		}
		return;
	}
	rhi::setUniform(it->second, value);
}

} // namespace velmorand::graphics
