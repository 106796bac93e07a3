/*
 * Builds tagged shader blobs, creates embedded shaders by looking up their name in a table, and
 * answers how large a uniform element is and whether its name is predefined.
 */
#include "Internal.h"

#include <cstring>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{

std::string makeShaderBlob(ShaderStage stage, const char* source)
{
	// The stage travels as a four-character tag in front of the source, so whoever reads the blob
	// has to skip it.
	std::string blob = stage == ShaderStage::Vertex ? "VSH " : "FSH ";
	blob += source;
	return blob;
}

ShaderHandle createEmbeddedShader(std::span<const EmbeddedShader> table, RendererType /*type*/, const char* name)
{
	// One GLSL 330 source serves every back end: OpenGL compiles it, Noop reads
	// only its uniform declarations.
	for (const EmbeddedShader& shader : table)
	{
		if (std::strcmp(shader.name, name) == 0)
		{
			const std::string blob = makeShaderBlob(shader.stage, shader.glsl330);
			const ShaderHandle handle = createShader(copy(blob.data(), static_cast<uint32_t>(blob.size())));
			if (isValid(handle))
			{
				setName(handle, name);
			}
			// An invalid handle is passed on unnamed, and the search stops at the first match even
			// when creation failed.
			return handle;
		}
	}
	return {};
}

namespace detail
{

uint32_t uniformElementSize(UniformType type)
{
	switch (type)
	{
	case UniformType::Sampler:
		// A sampler's value is one integer, its texture unit.
		return sizeof(int32_t);
	case UniformType::Vec4:
		return 4 * sizeof(float);
	case UniformType::Mat3:
		return 9 * sizeof(float);
	case UniformType::Mat4:
		return 16 * sizeof(float);
	default:
		// Other types take no storage.
		return 0;
	}
}

bool isPredefinedUniform(const std::string& name)
{
	static constexpr const char* kNames[] = {
		"u_viewRect", "u_viewTexel",   "u_view",  "u_invView",   "u_proj",          "u_invProj",
		"u_viewProj", "u_invViewProj", "u_model", "u_modelView", "u_modelViewProj", "u_alphaRef4",
	};
	for (const char* predefined : kNames)
	{
		if (name == predefined)
		{
			return true;
		}
	}
	return false;
}

} // namespace detail
} // namespace velmorand::rhi
