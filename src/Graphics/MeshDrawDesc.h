#pragma once
// One call of Renderer::DrawMesh: where and how the submeshes of a Y3D mesh are
// submitted.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <velmorand/rhi/Handles.h>

namespace velmorand::graphics
{
class ShaderProgram;

struct MeshDrawDesc
{
	uint8_t viewId = 0;
	const ShaderProgram* program = nullptr;
	uint64_t state = 0;
	uint32_t rgba = 0;
	const glm::mat4* modelMatrices = nullptr;
	uint8_t matrixCount = 0;
	const rhi::DynamicVertexBufferHandle* instanceBuffer = nullptr; // null when not instanced
	uint32_t instanceStart = 0;
	uint32_t instanceCount = 0;
	bool isSky = false;            // the sky dome sets no alpha threshold
	bool drawAll = false;          // every submesh, without the level-of-detail, status and physics filter
	bool morphWithTerrain = false; // binds the island's height map so the shader follows the terrain
};

} // namespace velmorand::graphics
