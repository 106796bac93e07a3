#pragma once
// One submesh of a Y3D mesh on the GPU: a vertex buffer of 36-byte vertices, a
// 16-bit index buffer and the primitives (index ranges with a skin and the render
// flags of their material type).

#include "Graphics/Mesh.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <vector>

namespace velmorand::y3d
{
class Y3DFile;
}

namespace velmorand::graphics
{

class Y3DMesh;

class Y3DSubMesh
{
public:
	static constexpr uint32_t kHasBones = 0x1;
	static constexpr uint32_t kIsPhysics = 0x2000;
	static constexpr uint32_t kNoSkin = 0xFFFFFFFF;

	struct Primitive
	{
		uint32_t skinId = kNoSkin;
		uint32_t firstIndex = 0;
		uint32_t indexCount = 0;
		// The row of the material type; the fifth byte says whether drawing applies
		// the alpha cut-out threshold.
		std::array<uint8_t, 5> renderFlags {};
		float alphaCutoutThreshold = 0.0f;

		[[nodiscard]] bool UsesAlphaCutout() const { return renderFlags[4] != 0; }
	};

	explicit Y3DSubMesh(const Y3DMesh& owner) : _owner(&owner) {}

	// Builds submesh `index` of the file; false when it has no vertices or no
	// indices, or when its parts do not fit together: vertex groups beyond its
	// vertices, bones outside it or in a loop, indices beyond its vertices, more
	// vertices than 16-bit indices reach, an unknown material type.
	bool Load(const y3d::Y3DFile& file, uint32_t index);
	// Load in two steps: whether submesh `index` builds (its flags and bounding box
	// taken, no GPU object made), then, for one that does, its buffers.
	bool Check(const y3d::Y3DFile& file, uint32_t index);
	void Build(const y3d::Y3DFile& file, uint32_t index);

	[[nodiscard]] uint32_t GetFlags() const { return _flags; }
	[[nodiscard]] bool IsPhysics() const { return (_flags & kIsPhysics) != 0; }
	// Whether a mesh drawn as the world draws it draws this submesh: its first level of
	// detail, of no status, not its physics hull.
	[[nodiscard]] bool IsDrawnByDefault() const;
	[[nodiscard]] const Mesh* GetMesh() const { return _mesh.get(); }
	[[nodiscard]] const std::vector<Primitive>& GetPrimitives() const { return _primitives; }
	[[nodiscard]] uint32_t GetVertexCount() const { return _mesh ? _mesh->GetVertexBuffer().GetCount() : 0; }
	[[nodiscard]] uint32_t GetIndexCount() const
	{
		return _mesh && _mesh->GetIndexBuffer() != nullptr ? _mesh->GetIndexBuffer()->GetCount() : 0;
	}
	[[nodiscard]] const glm::vec3& GetBoundingBoxMin() const { return _boundingBoxMin; }
	[[nodiscard]] const glm::vec3& GetBoundingBoxMax() const { return _boundingBoxMax; }
	[[nodiscard]] const Y3DMesh& GetOwner() const { return *_owner; }

private:
	const Y3DMesh* _owner;
	uint32_t _flags = 0;
	std::unique_ptr<Mesh> _mesh;
	std::vector<Primitive> _primitives;
	glm::vec3 _boundingBoxMin { std::numeric_limits<float>::max() };
	glm::vec3 _boundingBoxMax { -std::numeric_limits<float>::max() };
};

} // namespace velmorand::graphics
