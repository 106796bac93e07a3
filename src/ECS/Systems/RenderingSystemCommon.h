#pragma once
// What the world's and the temple's rendering systems share: the context, when to
// rebuild, the layout of the instance ranges and the debug-line meshes.

#include "ECS/Systems/RenderContext.h"
#include "ECS/Systems/RenderingSystemInterface.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <vector>
#include <velmorand/rhi/VertexLayout.h>

namespace velmorand::ecs::systems
{

class RenderingSystemCommon : public RenderingSystemInterface
{
public:
	void SetDirty() override { _context.dirty = true; }
	void PrepareDraw(bool drawBoundingBoxes, bool drawFootpaths, bool drawStreams) override;
	[[nodiscard]] const RenderContext& GetContext() const override { return _context; }

protected:
	// Counts one instance of the mesh; the first sight of a mesh decides its flag.
	void CountInstance(uint32_t meshId, bool morphWithTerrain);
	// Grows the array and buffer to the counted total (doubled for bounding boxes)
	// and lays the ranges out in ascending mesh id.
	void LayOutDrawDescs(bool drawBoundingBoxes);
	// Writes the next instance of the mesh's range and, with bounding boxes, its box
	// in the second half (zero when the mesh is not in the cache).
	void WriteInstance(uint32_t meshId, const glm::mat4& model, bool drawBoundingBoxes);
	void UploadInstances();

	RenderContext _context;

private:
	void BuildFootpaths();
	void BuildStreams();

	// One mesh of a rebuild: its count and flag, then the next free instance of its
	// range. A rebuild looks a mesh up once per entity in each half, so the table
	// is open addressing over a power-of-two size, at most half full.
	struct MeshSlot
	{
		uint32_t meshId = 0;
		uint32_t count = 0;
		uint32_t next = 0;
		bool used = false;
		bool morphWithTerrain = false;
	};
	[[nodiscard]] MeshSlot* FindSlot(uint32_t meshId);
	MeshSlot& AddSlot(uint32_t meshId, bool morphWithTerrain);
	void ClearSlots();

	std::vector<MeshSlot> _slots;
	uint32_t _slotBits = 0;
	uint32_t _usedSlots = 0;
	uint32_t _total = 0;
};

// 64 bytes an instance: the model matrix's four columns, as the instanced shaders
// read them.
const rhi::VertexLayout& InstanceLayout();

// Translation to the position, times the rotation, times the per-axis scale.
[[nodiscard]] glm::mat4 ModelMatrix(const glm::vec3& position, const glm::mat3& rotation, const glm::vec3& scale);

} // namespace velmorand::ecs::systems
