#pragma once
// The engine's ten shader programs, created together and handed out by name.

#include "Graphics/ShaderProgram.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmorand
{
class Camera;
}

namespace velmorand::graphics
{

class ShaderManager
{
public:
	ShaderManager() = default;
	~ShaderManager();
	ShaderManager(const ShaderManager&) = delete;
	ShaderManager& operator=(const ShaderManager&) = delete;

	void LoadShaders();
	// Null when no program has that name.
	[[nodiscard]] const ShaderProgram* GetShader(const std::string& name) const;
	// The view's transform: the camera's view matrix and its projection.
	void SetCamera(uint8_t viewId, const Camera& camera) const;

	[[nodiscard]] const std::map<std::string, std::unique_ptr<ShaderProgram>>& GetPrograms() const { return _programs; }

private:
	std::map<std::string, std::unique_ptr<ShaderProgram>> _programs;
};

} // namespace velmorand::graphics
