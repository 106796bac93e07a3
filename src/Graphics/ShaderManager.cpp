/*
 * Turns a fixed table of shader pairs into linked programs and finds them again by name.
 * LoadShaders creates each pair for the running renderer and stores the resulting ShaderProgram in
 * the map, so GetShader returns null for every name until it has run. SetCamera touches no
 * program: it only hands a view its two matrices.
 */
#include "Graphics/ShaderManager.h"

#include "Camera/Camera.h"
#include "Graphics/Shaders.h"

#include <glm/gtc/type_ptr.hpp>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
struct ProgramDesc
{
	const char* name;
	const char* vertexShader;
	const char* fragmentShader;
};

// The second and third strings must match names in the table behind GetEmbeddedShaders().
constexpr ProgramDesc kPrograms[] = {
	{ "DebugLine", "vs_line", "fs_line" },
	{ "DebugLineInstanced", "vs_line_instanced", "fs_line" },
	{ "Terrain", "vs_terrain", "fs_terrain" },
	{ "Object", "vs_object", "fs_object" },
	{ "ObjectInstanced", "vs_object_instanced", "fs_object" },
	{ "ObjectHeightMapInstanced", "vs_object_hm_instanced", "fs_object" },
	{ "Sky", "vs_object", "fs_sky" },
	{ "Water", "vs_water", "fs_water" },
	{ "Sprite", "vs_sprite", "fs_sprite" },
	{ "FootprintInstanced", "vs_footprint_instanced", "fs_footprint" },
};
} // namespace

ShaderManager::~ShaderManager()
{
	_programs.clear();
}

// Running it again replaces each map entry and destroys the old program, so pointers taken earlier
// from GetShader would dangle.
void ShaderManager::LoadShaders()
{
	for (const ProgramDesc& desc : kPrograms)
	{
		const rhi::RendererType type = rhi::getRendererType();
		const rhi::ShaderHandle vs = rhi::createEmbeddedShader(GetEmbeddedShaders(), type, desc.vertexShader);
		const rhi::ShaderHandle fs = rhi::createEmbeddedShader(GetEmbeddedShaders(), type, desc.fragmentShader);
		_programs[desc.name] = std::make_unique<ShaderProgram>(desc.name, vs, fs);
	}
}

const ShaderProgram* ShaderManager::GetShader(const std::string& name) const
{
	const auto it = _programs.find(name);
	return it != _programs.end() ? it->second.get() : nullptr;
}

void ShaderManager::SetCamera(uint8_t viewId, const Camera& camera) const
{
	const glm::mat4 view = camera.GetViewMatrix(Camera::Interpolation::Current);
	const glm::mat4 projection = camera.GetProjectionMatrix();
	rhi::setViewTransform(viewId, glm::value_ptr(view), glm::value_ptr(projection));
}

} // namespace velmorand::graphics
