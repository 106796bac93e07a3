/*
 * Turns one submesh of a parsed Y3D file into one indexed triangle list plus an index range for
 * each primitive. Check must succeed before Build runs, because Build indexes the material table
 * and the vertex memory without testing again; Load simply runs the two in order. Check also
 * leaves the flags and the bounding box behind, while Build makes the buffers and the primitive
 * records. Both read the same file and index, so these must not change between the two calls.
 */
#include "Graphics/Y3DSubMesh.h"

#include "Graphics/Y3DMesh.h"

#include <cstring>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <optional>
#include <span>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/y3d/Y3DFile.h>

namespace velmorand::graphics
{
namespace
{
// Render flags of each material type, by type.
constexpr std::array<std::array<uint8_t, 5>, 19> k_MaterialRenderFlags { {
	{ 1, 0, 0, 0, 0 }, { 1, 0, 1, 0, 0 }, { 1, 0, 0, 0, 0 }, { 1, 0, 1, 1, 0 }, { 1, 0, 1, 0, 0 },
	{ 1, 0, 1, 1, 0 }, { 0, 0, 1, 1, 0 }, { 0, 0, 1, 0, 0 }, { 0, 0, 1, 1, 0 }, { 1, 1, 1, 0, 1 },
	{ 1, 1, 2, 1, 1 }, { 0, 1, 2, 1, 1 }, { 1, 0, 2, 1, 0 }, { 0, 0, 2, 1, 0 }, { 0, 0, 0, 0, 0 },
	{ 1, 1, 1, 1, 1 }, { 0, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0 }, { 1, 1, 1, 0, 1 },
} };

// 16-bit indices reach this many vertices.
constexpr uint64_t k_MaxVertices = 65536;
// Three position floats, two texture floats and three normal floats take 32 bytes, and the two
// 16-bit bone indices take 4 more. Size, declaration and the copying in Build must change
// together.
constexpr uint32_t k_VertexSize = 36;
constexpr uint16_t k_NoBone = 0xFFFF;

const VertexDecl& SubMeshVertexDecl()
{
	static const VertexDecl decl {
		{ VertexAttrib::Attribute::Position, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::TexCoord0, 2, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::Normal, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::Indices, 2, VertexAttrib::Type::Int16 },
	};
	return decl;
}

// The bind-pose transform of a bone and its parents, or nothing when the chain
// leaves the submesh's bones or loops.
std::optional<glm::mat4> BoneChain(std::span<const y3d::Y3DBone> bones, uint32_t bone)
{
	// Each parent is multiplied on the left, so a point goes through the bone itself first and its
	// root last. Starting at kNone gives the identity.
	glm::mat4 m(1.0f);
	for (size_t steps = 0; bone != y3d::Y3DBone::kNone; ++steps)
	{
		// A chain without a loop visits each bone at most once. With two bones that are each
		// other's parent, steps 0 and 1 pass and step 2 ends the walk.
		if (bone >= bones.size() || steps >= bones.size())
		{
			return std::nullopt;
		}
		const auto& b = bones[bone];
		const auto& r = b.rotation;
		const glm::mat3 c(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
		const glm::vec3 p(b.position.x, b.position.y, b.position.z);
		glm::mat4 transform(c);
		transform[3] = glm::vec4(c * (glm::transpose(c) * p), 1.0f);
		m = transform * m;
		bone = b.parent;
	}
	return m;
}
} // namespace

bool Y3DSubMesh::Load(const y3d::Y3DFile& file, uint32_t index)
{
	if (!Check(file, index))
	{
		return false;
	}
	Build(file, index);
	return true;
}

bool Y3DSubMesh::IsDrawnByDefault() const
{
	// The mask covers bits 4 to 9, and any one of them hides the submesh. Flags of 0x20000000 are
	// drawn; 0x20000010 and 0x20002000 are not.
	constexpr uint32_t kStatusMask = 0x3Fu << 4;
	constexpr uint32_t kFirstLod = 1u << 29;
	return !IsPhysics() && (_flags & kStatusMask) == 0 && (_flags & kFirstLod) != 0;
}

bool Y3DSubMesh::Check(const y3d::Y3DFile& file, uint32_t index)
{
	const auto& header = file.GetSubmeshHeaders().at(index);
	std::memcpy(&_flags, &header.flags, sizeof(_flags));
	const auto primitives = file.GetSubmeshPrimitives(index);
	const auto vertices = file.GetSubmeshVertices(index);
	const auto indices = file.GetSubmeshIndices(index);
	const auto groups = file.GetSubmeshLookUpTables(index);
	const auto bones = file.GetSubmeshBones(index);

	// The sums are 64-bit so that large counts in the file cannot wrap and then match the array
	// sizes by accident.
	uint64_t vertexCount = 0;
	uint64_t indexCount = 0;
	for (const auto& primitive : primitives)
	{
		vertexCount += primitive.numVertices;
		indexCount += uint64_t { primitive.numTriangles } * 3;
		if (static_cast<uint32_t>(primitive.materialType) >= k_MaterialRenderFlags.size())
		{
			return false;
		}
	}
	if (vertexCount == 0 || indexCount == 0 || vertexCount > k_MaxVertices || vertices.size() != vertexCount ||
	    indices.size() != indexCount)
	{
		return false;
	}
	// Groups take vertices in order from the first one. They may cover fewer than all the vertices
	// but not more, since the loops over groups index the vertices without a test.
	uint64_t grouped = 0;
	for (const auto& group : groups)
	{
		grouped += group.vertexCount;
	}
	if (grouped > vertexCount)
	{
		return false;
	}
	{
		// Indices count from the first vertex of their own primitive. If the first primitive has
		// 100 vertices, index 5 of the second means vertex 105, and that sum is what must stay
		// below the vertex count.
		uint64_t base = 0;
		size_t next = 0;
		for (const auto& primitive : primitives)
		{
			for (uint64_t i = 0; i < uint64_t { primitive.numTriangles } * 3; ++i)
			{
				if (base + indices[next++] >= vertexCount)
				{
					return false;
				}
			}
			base += primitive.numVertices;
		}
	}

	// Bounding box: boned vertices are placed by their bone's bind pose.
	const auto grow = [this](const glm::vec3& p)
	{
		_boundingBoxMin = glm::min(_boundingBoxMin, p);
		_boundingBoxMax = glm::max(_boundingBoxMax, p);
	};
	if ((_flags & kHasBones) == 0)
	{
		for (const auto& vertex : vertices)
		{
			grow({ vertex.position.x, vertex.position.y, vertex.position.z });
		}
	}
	else
	{
		// Vertices after the last group have no bone and do not enter the box here.
		size_t next = 0;
		for (const auto& group : groups)
		{
			const auto chain = BoneChain(bones, group.boneIndex);
			if (!chain)
			{
				return false;
			}
			for (uint32_t i = 0; i < group.vertexCount; ++i, ++next)
			{
				const auto& p = vertices[next].position;
				grow(glm::vec3(*chain * glm::vec4(p.x, p.y, p.z, 1.0f)));
			}
		}
	}
	return true;
}

void Y3DSubMesh::Build(const y3d::Y3DFile& file, uint32_t index)
{
	const auto primitives = file.GetSubmeshPrimitives(index);
	const auto vertices = file.GetSubmeshVertices(index);
	const auto indices = file.GetSubmeshIndices(index);
	const auto groups = file.GetSubmeshLookUpTables(index);
	uint64_t indexCount = 0;
	for (const auto& primitive : primitives)
	{
		indexCount += uint64_t { primitive.numTriangles } * 3;
	}
	const uint64_t vertexCount = vertices.size();

	const rhi::Memory* vertexMemory = rhi::alloc(static_cast<uint32_t>(vertexCount * k_VertexSize));
	uint8_t* out = vertexMemory->data;
	for (const auto& vertex : vertices)
	{
		std::memcpy(out, &vertex, sizeof(y3d::Y3DVertex));
		// Every vertex starts with both bone slots at 0xFFFF. The groups then fill in the first
		// slot of the vertices they cover, and the second keeps this value.
		const uint16_t noBones[2] = { k_NoBone, k_NoBone };
		std::memcpy(out + sizeof(y3d::Y3DVertex), noBones, sizeof(noBones));
		out += k_VertexSize;
	}
	size_t next = 0;
	for (const auto& group : groups)
	{
		for (uint32_t i = 0; i < group.vertexCount; ++i, ++next)
		{
			std::memcpy(vertexMemory->data + next * k_VertexSize + sizeof(y3d::Y3DVertex), &group.boneIndex,
			            sizeof(uint16_t));
		}
	}

	const rhi::Memory* indexMemory = rhi::alloc(static_cast<uint32_t>(indexCount * sizeof(uint16_t)));
	auto* indexOut = reinterpret_cast<uint16_t*>(indexMemory->data);
	_primitives.clear();
	// Vertices stay below 65536, so the rebased indices fit 16 bits; the first
	// index of a primitive does not have to.
	uint16_t base = 0;
	// The first index counts through the whole index buffer, while base counts vertices. A full
	// 65536 vertices wraps base to 0 only once the last vertex is passed, and Check has refused
	// any index beyond that point.
	uint32_t first = 0;
	next = 0;
	for (const auto& primitive : primitives)
	{
		const uint32_t count = primitive.numTriangles * 3;
		for (uint32_t i = 0; i < count; ++i)
		{
			*indexOut++ = static_cast<uint16_t>(indices[next++] + base);
		}
		Primitive record;
		record.skinId = primitive.skinId;
		record.firstIndex = first;
		record.indexCount = count;
		record.renderFlags = k_MaterialRenderFlags[static_cast<uint32_t>(primitive.materialType)];
		// The byte becomes a fraction from 0 to 1, so 128 gives about 0.502.
		record.alphaCutoutThreshold = static_cast<float>(primitive.alphaCutoutThreshold) / 255.0f;
		_primitives.push_back(record);
		first += count;
		base = static_cast<uint16_t>(base + primitive.numVertices);
	}

	const std::string& name = _owner->GetDebugName();
	auto vertexBuffer = std::make_unique<VertexBuffer>(name, vertexMemory, SubMeshVertexDecl());
	auto indexBuffer = std::make_unique<IndexBuffer>(name, indexMemory, IndexBuffer::Type::Uint16);
	_mesh = std::make_unique<Mesh>(std::move(vertexBuffer), std::move(indexBuffer), Mesh::Topology::TriangleList);
}

} // namespace velmorand::graphics
