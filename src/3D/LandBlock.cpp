/*
 * Turns a block's record and the island's cells into a triangle mesh and a static collision body.
 * BuildMesh has BuildVertices fill one vertex array and makes both from it, so what is drawn and
 * what is collided with agree. A record must be set first, because it places the body in the
 * world. Body, shape and triangle source refer to each other by plain pointers, so ReleaseBody
 * takes them down in a fixed order whenever the block is rebuilt, assigned to or destroyed.
 */
#include "3D/LandBlock.h"

#include "3D/LandBlockBulletMeshInterface.h"
#include "3D/LandIslandInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "Graphics/Mesh.h"
#include "Graphics/VertexBuffer.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <velmorand/lnd/LNDFile.h>
#include <velmorand/rhi/Memory.h>

namespace velmorand
{
namespace
{
using graphics::VertexAttrib;

// The entries must follow the fields of LandBlock::Vertex in order and size: 12 + 12 + 4 * 4 + 4 =
// 44 bytes.
const graphics::VertexDecl& BlockVertexDecl()
{
	static const graphics::VertexDecl decl {
		{ VertexAttrib::Attribute::Position, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::TexCoord1, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::Color1, 3, VertexAttrib::Type::Uint8 },
		{ VertexAttrib::Attribute::Color2, 3, VertexAttrib::Type::Uint8 },
		{ VertexAttrib::Attribute::TexCoord2, 3, VertexAttrib::Type::Uint8, true },
		{ VertexAttrib::Attribute::Color0, 4, VertexAttrib::Type::Uint8, true },
		{ VertexAttrib::Attribute::Color3, 1, VertexAttrib::Type::Float, true },
	};
	return decl;
}

// The water bits are tested first and win over the coast bit: 0x60 gives 0, 0x20 gives 0.5 and
// 0x00 gives 1.
float WaterAlpha(uint8_t properties)
{
	if ((properties & 0x50) != 0) // hasWater or fullWater
	{
		return 0.0f;
	}
	return (properties & 0x20) != 0 ? 0.5f : 1.0f; // coastLine
}

// Copies the flags out as one raw byte so that masks can be applied: the low four bits hold the
// country, and 0x80 picks the diagonal that splits the cell.
uint8_t PropertiesByte(const lnd::LNDCell& cell)
{
	uint8_t byte;
	std::memcpy(&byte, &cell.properties, 1);
	return byte;
}

// What one corner of a cell gives to the vertices placed on it. The material points into the
// island's country list and is used only while BuildVertices runs.
struct Corner
{
	float position[3];
	uint8_t luminosity;
	float waterAlpha;
	const lnd::LNDMapMaterial* material;
};

// The corners of a cell's two triangles and the order their materials are listed in.
struct Split
{
	std::array<uint8_t, 3> corners;
	std::array<uint8_t, 3> materialOrder;
};
// Corner numbers hold the x step in bit 0 and the z step in bit 1, so 1 is (1, 0) and 2 is (0, 1).
// The split pair shares the diagonal 1-2, the plain pair 0-3, and all four triangles wind the same
// way. Each material order lists its triangle's own corners, with the two shared ones in the same
// slots in both triangles.
constexpr std::array<Split, 2> k_SplitTriangles { { { { 2, 0, 1 }, { 2, 0, 1 } }, { { 1, 3, 2 }, { 2, 3, 1 } } } };
constexpr std::array<Split, 2> k_PlainTriangles { { { { 0, 1, 3 }, { 0, 1, 3 } }, { { 3, 2, 0 }, { 0, 2, 3 } } } };

} // namespace

LandBlock::LandBlock() = default;
LandBlock::LandBlock(LandBlock&&) noexcept = default;

LandBlock& LandBlock::operator=(LandBlock&& other) noexcept
{
	if (this != &other)
	{
		// Must run before the members are replaced: the old body has to leave the world while its
		// shape still exists. The self-assignment test keeps a block from releasing its own body.
		ReleaseBody();
		_record = std::move(other._record);
		_mesh = std::move(other._mesh);
		_physicsMeshInterface = std::move(other._physicsMeshInterface);
		_collisionShape = std::move(other._collisionShape);
		_rigidBody = std::move(other._rigidBody);
	}
	return *this;
}

LandBlock::~LandBlock()
{
	ReleaseBody();
}

void LandBlock::ReleaseBody()
{
	// The world holds a plain pointer to the body: take it out before it goes.
	if (_rigidBody)
	{
		ecs::systems::LeaveWorld(*_rigidBody);
	}
	// Goes from user to used: the body points to the shape, and the shape to the mesh interface.
	_rigidBody.reset();
	_collisionShape.reset();
	_physicsMeshInterface.reset();
}

void LandBlock::SetRecord(const lnd::LNDBlock& record)
{
	_record = std::make_unique<lnd::LNDBlock>(record);
}

std::pair<int32_t, int32_t> LandBlock::GetBlockIndex() const
{
	if (!_record)
	{
		return { -1, -1 };
	}
	return { static_cast<int32_t>(_record->blockX), static_cast<int32_t>(_record->blockZ) };
}

std::pair<float, float> LandBlock::GetBlockPosition() const
{
	// Needs a record, unlike GetBlockIndex, which has an answer without one.
	return { _record->mapX, _record->mapZ };
}

void LandBlock::BuildVertices(const LandIslandInterface& island, std::span<Vertex, k_VertexCount> vertices) const
{
	const auto& countries = island.GetCountries();
	const auto [bx, bz] = GetBlockIndex();
	for (uint32_t x = 0; x < k_CellsPerSide; ++x)
	{
		for (uint32_t z = 0; z < k_CellsPerSide; ++z)
		{
			std::array<Corner, 4> corners;
			uint8_t firstProperties = 0;
			for (uint32_t c = 0; c < 4; ++c)
			{
				// Corners reach one cell past the block, so its edge meets the next block's first
				// cells. In block 31 the far corner is 31 * 16 + 16 = 512, for which LandIsland
				// returns its default cell.
				const uint32_t lx = x + (c & 1);
				const uint32_t lz = z + (c >> 1);
				const auto gx = static_cast<uint16_t>(bx * 16 + static_cast<int32_t>(lx));
				const auto gz = static_cast<uint16_t>(bz * 16 + static_cast<int32_t>(lz));
				const lnd::LNDCell& cell = island.GetCell({ gx, gz });
				const uint8_t properties = PropertiesByte(cell);
				if (c == 0)
				{
					firstProperties = properties;
				}
				const uint32_t country = properties & 0x0F;
				if (country >= countries.size())
				{
					throw std::out_of_range("invalid vector subscript");
				}
				// Only the low byte of each coordinate is used, so the noise repeats every 256
				// cells: cell 300 reads entry 44.
				const uint8_t noise = island.GetNoise(static_cast<uint8_t>(gx), static_cast<uint8_t>(gz));
				Corner& corner = corners[c];
				corner.position[0] = static_cast<float>(lx) * k_CellSize;
				corner.position[1] = static_cast<float>(cell.altitude) * k_HeightUnit;
				corner.position[2] = static_cast<float>(lz) * k_CellSize;
				corner.luminosity = cell.luminosity;
				corner.waterAlpha = WaterAlpha(properties);
				// The sum is formed as an int and then wrapped: noise 200 and altitude 100 pick
				// material 44.
				corner.material = &countries[country].materials[(noise + cell.altitude) % 256];
			}

			// The cell's own corner, number 0, decides the diagonal; the flags of the other three
			// do not affect it.
			const auto& triangles = (firstProperties & 0x80) != 0 ? k_SplitTriangles : k_PlainTriangles;
			Vertex* out = &vertices[(x * k_CellsPerSide + z) * 6];
			for (const Split& triangle : triangles)
			{
				for (uint32_t v = 0; v < 3; ++v, ++out)
				{
					const Corner& corner = corners[triangle.corners[v]];
					std::memcpy(out->position, corner.position, sizeof(out->position));
					Vertex& vertex = *out;
					// All three vertices of a triangle carry the same materials in the same slots;
					// only the weight differs, 1 in the slot of the vertex's own corner and 0
					// elsewhere.
					for (uint32_t m = 0; m < 3; ++m)
					{
						const auto& material = *corners[triangle.materialOrder[m]].material;
						vertex.firstMaterialId[m] = static_cast<uint8_t>(material.firstMaterialIndex);
						vertex.secondMaterialId[m] = static_cast<uint8_t>(material.secondMaterialIndex);
						vertex.materialBlendCoefficient[m] = static_cast<uint8_t>(material.coefficient);
						vertex.weight[m] = triangle.materialOrder[m] == triangle.corners[v] ? 1.0f : 0.0f;
					}
					// The caller's array starts uninitialised, so the padding bytes are set too.
					vertex.firstMaterialId[3] = 0;
					vertex.secondMaterialId[3] = 0;
					vertex.materialBlendCoefficient[3] = 0;
					std::memset(vertex.lightLevel, corner.luminosity, sizeof(vertex.lightLevel));
					vertex.waterAlpha = corner.waterAlpha;
				}
			}
		}
	}
}

void LandBlock::BuildMesh(const LandIslandInterface& island)
{
	_mesh.reset();
	const auto& decl = BlockVertexDecl();
	// Built in a plain buffer first so a refused country leaves no layer memory behind.
	std::array<Vertex, k_VertexCount> vertices;
	// A throw here comes before ReleaseBody: the earlier body stays, while the earlier mesh is
	// already gone.
	BuildVertices(island, vertices);

	const uint32_t stride = graphics::VertexBuffer::Stride(decl);
	ReleaseBody();
	_physicsMeshInterface = std::make_unique<dynamics::LandBlockBulletMeshInterface>(
	    reinterpret_cast<const uint8_t*>(vertices.data()), static_cast<uint32_t>(sizeof(vertices)), stride);

	const rhi::Memory* memory = rhi::copy(vertices.data(), static_cast<uint32_t>(sizeof(vertices)));
	auto vertexBuffer = std::make_unique<graphics::VertexBuffer>("LandBlock", memory, decl);
	_mesh = std::make_unique<graphics::Mesh>(std::move(vertexBuffer), nullptr, graphics::Mesh::Topology::TriangleList);

	// The shape builds its tree from the triangles in this constructor, so the interface must
	// already be filled, and it must outlive the shape.
	_collisionShape = std::make_unique<btBvhTriangleMeshShape>(_physicsMeshInterface.get(), true, true);
	// Zero mass makes the body static in Bullet.
	const btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, _collisionShape.get(), btVector3(0, 0, 0));
	_rigidBody = std::make_unique<btRigidBody>(info);
	const auto [mapX, mapZ] = GetBlockPosition();
	// Vertex x and z run from 0 to 160 within the block, so the body is shifted to the block's
	// corner; heights are already absolute and y stays 0.
	_rigidBody->setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(mapX, 0.0f, mapZ)));
	_rigidBody->setContactStiffnessAndDamping(300.0f, 10.0f);
	_rigidBody->setUserIndex(-1);
}

} // namespace velmorand
