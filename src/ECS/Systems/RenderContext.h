#pragma once
// What a rendering system hands the renderer: one instance range per mesh in one
// instance buffer, and the debug-line meshes.

#include "Graphics/Mesh.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <vector>
#include <velmorand/rhi/Handles.h>

namespace velmorand::ecs::systems
{

struct InstancedDrawDesc
{
	uint32_t offset = 0; // first instance
	uint32_t count = 0;
	bool morphWithTerrain = false; // drawn with the height-map program
};

struct RenderContext
{
	RenderContext() = default;
	~RenderContext();
	RenderContext(const RenderContext&) = delete;
	RenderContext& operator=(const RenderContext&) = delete;

	std::unique_ptr<graphics::Mesh> boundingBox;
	std::unique_ptr<graphics::Mesh> streams;
	std::unique_ptr<graphics::Mesh> footpaths;
	// Model matrices; with bounding boxes the second half holds their matrices.
	std::vector<glm::mat4> instanceUniforms;
	std::map<uint32_t, InstancedDrawDesc> instancedDrawDescs; // by mesh id
	rhi::DynamicVertexBufferHandle instanceUniformBuffer;
	bool dirty = true;
	bool hasBoundingBoxes = false;
};

} // namespace velmorand::ecs::systems
