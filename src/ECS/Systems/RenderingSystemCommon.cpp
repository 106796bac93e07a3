/*
 * Turns the entities chosen by a derived system into one array of matrices, split into a
 * contiguous range per mesh, and builds the optional debug-line meshes. A rebuild clears the mesh
 * table, has the derived system count instances, turns the counts into offsets, has the matrices
 * written through a cursor per mesh and uploads the array. The table carries the counts and
 * cursors from one step to the next, so the steps must keep this order.
 */
#include "ECS/Systems/RenderingSystemCommon.h"

#include "ECS/Components/Footpath.h"
#include "ECS/Components/Stream.h"
#include "ECS/Registry.h"
#include "Graphics/DebugLines.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <new>
#include <velmorand/rhi/Memory.h>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/rhi/VertexLayout.h>

namespace velmorand::ecs::systems
{
const rhi::VertexLayout& InstanceLayout()
{
	static const rhi::VertexLayout kLayout = []
	{
		rhi::VertexLayout layout;
		// The attributes must add up to sizeof(glm::mat4), because UploadInstances sends the
		// matrices as raw bytes.
		layout.begin()
		    .add(rhi::Attrib::TexCoord7, 4, rhi::AttribType::Float)
		    .add(rhi::Attrib::TexCoord6, 4, rhi::AttribType::Float)
		    .add(rhi::Attrib::TexCoord5, 4, rhi::AttribType::Float)
		    .add(rhi::Attrib::TexCoord4, 4, rhi::AttribType::Float)
		    .end();
		return layout;
	}();
	return kLayout;
}

namespace
{
constexpr uint32_t kFirstSlotBits = 6;

// Fibonacci hashing: the product's top bits spread neighbouring ids apart.
std::size_t SlotIndex(uint32_t meshId, uint32_t bits)
{
	// Keeps as many top bits as the table has index bits: with 6 bits the shift is 58 and the
	// index lies in 0 to 63. An empty table has 0 bits, and a shift by 64 is undefined, so
	// FindSlot returns before it gets here.
	return static_cast<std::size_t>((uint64_t { meshId } * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

const graphics::Y3DMesh* FindMesh(uint32_t meshId)
{
	if (!Locator::resources)
	{
		return nullptr;
	}
	return Locator::resources.value().GetMeshes().Handle(meshId).get();
}
} // namespace

RenderContext::~RenderContext()
{
	if (rhi::isValid(instanceUniformBuffer))
	{
		rhi::destroy(instanceUniformBuffer);
		// The layer may still read the buffer in the frames already encoded. Frames that
		// cannot be drawn for memory leave it to the layer's shutdown.
		try
		{
			rhi::frame();
			rhi::frame();
		}
		catch (const std::bad_alloc&)
		{
		}
	}
}

glm::mat4 ModelMatrix(const glm::vec3& position, const glm::mat3& rotation, const glm::vec3& scale)
{
	// Applied to a vertex from right to left: with scale 2, no rotation and position (10, 0, 0),
	// the vertex (1, 0, 0) lands on (12, 0, 0).
	return glm::scale(glm::translate(glm::mat4(1.0f), position) * glm::mat4(rotation), scale);
}

void RenderingSystemCommon::PrepareDraw(bool drawBoundingBoxes, bool drawFootpaths, bool drawStreams)
{
	// Only the bounding-box switch is remembered as a flag; for footpaths and streams the presence
	// of the mesh is compared with the switch.
	if (!_context.dirty && drawBoundingBoxes == _context.hasBoundingBoxes &&
	    (_context.footpaths != nullptr) == drawFootpaths && (_context.streams != nullptr) == drawStreams)
	{
		return;
	}

	ClearSlots();
	PrepareDrawDescs(drawBoundingBoxes);
	PrepareDrawUploadUniforms(drawBoundingBoxes);

	_context.boundingBox.reset();
	if (drawBoundingBoxes)
	{
		_context.boundingBox = graphics::DebugLines::CreateBox({ 1.0f, 0.0f, 0.0f, 0.5f });
	}
	_context.footpaths.reset();
	if (drawFootpaths)
	{
		BuildFootpaths();
	}
	_context.streams.reset();
	if (drawStreams)
	{
		BuildStreams();
	}

	// Set only here, so that a dirty context stays dirty when a step above throws, and the next
	// call rebuilds it.
	_context.dirty = false;
	_context.hasBoundingBoxes = drawBoundingBoxes;
}

void RenderingSystemCommon::BuildFootpaths()
{
	if (!Locator::ecsRegistry)
	{
		return;
	}
	const auto& registry = Locator::ecsRegistry.value();
	const auto footpaths = registry.View<components::Footpath>();
	std::size_t segments = 0;
	// A path of 4 nodes has 3 segments and needs 6 vertices. The test for an empty path keeps 0 -
	// 1 from wrapping around in the unsigned size.
	footpaths.Each([&segments](const components::Footpath& footpath)
	               { segments += footpath.nodes.empty() ? 0 : footpath.nodes.size() - 1; });
	std::vector<graphics::DebugLines::Vertex> vertices;
	vertices.reserve(2 * segments);
	constexpr glm::vec4 kGreen { 0.0f, 1.0f, 0.0f, 1.0f };
	constexpr glm::vec3 kRaise { 0.0f, 1.0f, 0.0f };
	footpaths.Each(
	    [&vertices, &kGreen, &kRaise](const components::Footpath& footpath)
	    {
		    for (std::size_t j = 0; j + 1 < footpath.nodes.size(); ++j)
		    {
			    vertices.push_back({ glm::vec4(footpath.nodes[j] + kRaise, 1.0f), kGreen });
			    vertices.push_back({ glm::vec4(footpath.nodes[j + 1] + kRaise, 1.0f), kGreen });
		    }
	    });
	if (!vertices.empty())
	{
		_context.footpaths =
		    graphics::DebugLines::CreateDebugLines(vertices.data(), static_cast<uint32_t>(vertices.size()));
	}
}

void RenderingSystemCommon::BuildStreams()
{
	if (!Locator::ecsRegistry)
	{
		return;
	}
	const auto& registry = Locator::ecsRegistry.value();
	const auto streams = registry.View<components::Stream>();
	std::size_t connections = 0;
	streams.Each(
	    [&connections](const components::Stream& stream)
	    {
		    for (const auto& node : stream.nodes)
		    {
			    // Counted just as the loop below writes, one line per edge of each node, so the
			    // reservation fits exactly.
			    connections += node->edges.size();
		    }
	    });
	std::vector<graphics::DebugLines::Vertex> vertices;
	vertices.reserve(2 * connections);
	constexpr glm::vec4 kRed { 1.0f, 0.0f, 0.0f, 1.0f };
	streams.Each(
	    [&vertices, &kRed](const components::Stream& stream)
	    {
		    for (const auto& node : stream.nodes)
		    {
			    for (const auto& edge : node->edges)
			    {
				    vertices.push_back({ glm::vec4(node->position, 1.0f), kRed });
				    vertices.push_back({ glm::vec4(edge->position, 1.0f), kRed });
			    }
		    }
	    });
	if (!vertices.empty())
	{
		_context.streams =
		    graphics::DebugLines::CreateDebugLines(vertices.data(), static_cast<uint32_t>(vertices.size()));
	}
}

// Linear probing from the hashed slot. Stopping at the first free slot is right because slots are
// never freed one by one, only all together. The returned pointer does not survive an AddSlot that
// grows the table.
RenderingSystemCommon::MeshSlot* RenderingSystemCommon::FindSlot(uint32_t meshId)
{
	if (_slots.empty())
	{
		return nullptr;
	}
	// The table always has a free slot, which ends every probe.
	const std::size_t mask = _slots.size() - 1;
	for (std::size_t i = SlotIndex(meshId, _slotBits);; i = (i + 1) & mask)
	{
		MeshSlot& slot = _slots[i];
		if (!slot.used)
		{
			return nullptr;
		}
		if (slot.meshId == meshId)
		{
			return &slot;
		}
	}
}

// The mesh must not be in the table yet; this is not checked, and a second slot for it would never
// be found. The first call makes 64 slots; these hold 32 meshes, and the 33rd (2 * 33 > 64)
// doubles the table before it is entered.
RenderingSystemCommon::MeshSlot& RenderingSystemCommon::AddSlot(uint32_t meshId, bool morphWithTerrain)
{
	if (2 * (std::size_t { _usedSlots } + 1) > _slots.size())
	{
		std::vector<MeshSlot> old = std::move(_slots);
		_slotBits = old.empty() ? kFirstSlotBits : _slotBits + 1;
		_slots.assign(std::size_t { 1 } << _slotBits, MeshSlot {});
		_usedSlots = 0;
		for (const MeshSlot& slot : old)
		{
			if (slot.used)
			{
				// The nested call finds the place in the new table and counts the slot again; the
				// assignment then restores its count and cursor. It cannot grow the table again,
				// as the old slots fill at most a quarter of it.
				AddSlot(slot.meshId, slot.morphWithTerrain) = slot;
			}
		}
	}
	const std::size_t mask = _slots.size() - 1;
	std::size_t i = SlotIndex(meshId, _slotBits);
	while (_slots[i].used)
	{
		i = (i + 1) & mask;
	}
	++_usedSlots;
	_slots[i] = { meshId, 0, 0, true, morphWithTerrain };
	return _slots[i];
}

void RenderingSystemCommon::ClearSlots()
{
	// Keeps the table's size, so a rebuild with no more meshes than before allocates no new table.
	std::fill(_slots.begin(), _slots.end(), MeshSlot {});
	_usedSlots = 0;
	_total = 0;
}

void RenderingSystemCommon::CountInstance(uint32_t meshId, bool morphWithTerrain)
{
	MeshSlot* slot = FindSlot(meshId);
	if (slot == nullptr)
	{
		slot = &AddSlot(meshId, morphWithTerrain);
	}
	++slot->count;
	++_total;
}

void RenderingSystemCommon::LayOutDrawDescs(bool drawBoundingBoxes)
{
	const std::size_t total = drawBoundingBoxes ? 2 * std::size_t { _total } : _total;
	// Array and buffer grow together and never shrink. After a smaller rebuild the surplus
	// matrices stay in place, but no range refers to them.
	if (_context.instanceUniforms.size() < total)
	{
		if (rhi::isValid(_context.instanceUniformBuffer))
		{
			rhi::destroy(_context.instanceUniformBuffer);
		}
		_context.instanceUniformBuffer = rhi::createDynamicVertexBuffer(static_cast<uint32_t>(total), InstanceLayout());
		_context.instanceUniforms.resize(total, glm::mat4(0.0f));
	}

	_context.instancedDrawDescs.clear();
	for (const MeshSlot& slot : _slots)
	{
		if (slot.used)
		{
			_context.instancedDrawDescs.emplace(slot.meshId,
			                                    InstancedDrawDesc { 0, slot.count, slot.morphWithTerrain });
		}
	}
	uint32_t offset = 0;
	// The map is walked in ascending id: with 4 instances of mesh 3 and 2 of mesh 7, mesh 3 starts
	// at 0 and mesh 7 at 4. Each cursor starts at its range's offset.
	for (auto& [meshId, desc] : _context.instancedDrawDescs)
	{
		desc.offset = offset;
		FindSlot(meshId)->next = offset;
		offset += desc.count;
	}
}

void RenderingSystemCommon::WriteInstance(uint32_t meshId, const glm::mat4& model, bool drawBoundingBoxes)
{
	MeshSlot* slot = FindSlot(meshId);
	if (slot == nullptr)
	{
		return;
	}
	// The cursor stays inside the range only if the second pass writes no more instances of the
	// mesh than the first one counted.
	const uint32_t index = slot->next++;
	auto& uniforms = _context.instanceUniforms;
	uniforms[index] = model;
	if (drawBoundingBoxes)
	{
		glm::mat4 box { 0.0f };
		if (const auto* mesh = FindMesh(meshId))
		{
			const glm::vec3 min = mesh->GetBoundingBoxMin();
			const glm::vec3 max = mesh->GetBoundingBoxMax();
			// Maps a cube of side 1 around the origin onto the mesh's box, then places it like the
			// model. A box from (-1, 0, -1) to (3, 2, 1) gives the centre (1, 1, 0) and the size
			// (4, 2, 2).
			box = glm::scale(glm::translate(model, (min + max) * 0.5f), max - min);
		}
		// The half is taken from the array's size, not from the count: in an array of 10 with 3
		// instances the boxes lie at 5 to 7.
		uniforms[index + uniforms.size() / 2] = box;
	}
}

void RenderingSystemCommon::UploadInstances()
{
	const auto& uniforms = _context.instanceUniforms;
	// An empty array means that no buffer has been created yet.
	if (uniforms.empty())
	{
		return;
	}
	// The layer takes the data in before update returns, so a reference does.
	rhi::update(_context.instanceUniformBuffer, 0,
	            rhi::makeRef(uniforms.data(), static_cast<uint32_t>(uniforms.size() * sizeof(glm::mat4))));
}

} // namespace velmorand::ecs::systems
