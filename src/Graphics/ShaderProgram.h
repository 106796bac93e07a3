#pragma once
// One linked program with its uniforms by name, so drawing code binds textures and
// sets values by the names the shaders declare.

#include <cstdint>
#include <map>
#include <string>
#include <velmorand/rhi/Handles.h>

namespace velmorand::graphics
{
class Texture2D;

class ShaderProgram
{
public:
	// Links the two shaders, which then go with the program.
	ShaderProgram(std::string name, rhi::ShaderHandle vertexShader, rhi::ShaderHandle fragmentShader);
	~ShaderProgram();
	ShaderProgram(const ShaderProgram&) = delete;
	ShaderProgram& operator=(const ShaderProgram&) = delete;

	// Binds the texture, with its own sampler flags, to the named sampler for the
	// next draw.
	void SetTextureSampler(const char* samplerName, uint8_t stage, const Texture2D& texture) const;
	void SetTextureSampler(const char* samplerName, uint8_t stage, rhi::TextureHandle texture) const;
	// One element of the named uniform for the next draw.
	void SetUniformValue(const char* uniformName, const void* value) const;

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] rhi::ProgramHandle GetRawHandle() const { return _program; }
	[[nodiscard]] const std::map<std::string, rhi::UniformHandle>& GetUniforms() const { return _uniforms; }

private:
	std::string _name;
	rhi::ProgramHandle _program;
	std::map<std::string, rhi::UniformHandle> _uniforms;
};

} // namespace velmorand::graphics
