#pragma once
// One 16 x 16-cell square of the island: its LND record, the GPU mesh the terrain
// drawing blends materials over, and the static collision body of the same surface.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace velmorand
{
namespace lnd
{
struct LNDBlock;
}
namespace graphics
{
class Mesh;
}
namespace dynamics
{
class LandBlockBulletMeshInterface;
}

class LandIslandInterface;

class LandBlock
{
public:
	// One vertex of the block mesh; each three-byte attribute is padded to four.
	struct Vertex
	{
		float position[3];
		float weight[3];
		uint8_t firstMaterialId[4];
		uint8_t secondMaterialId[4];
		uint8_t materialBlendCoefficient[4];
		uint8_t lightLevel[4];
		float waterAlpha;
	};
	static_assert(sizeof(Vertex) == 44);
	static constexpr uint32_t k_CellsPerSide = 16;
	static constexpr uint32_t k_VertexCount = k_CellsPerSide * k_CellsPerSide * 2 * 3;
	static constexpr float k_CellSize = 10.0f;
	static constexpr float k_HeightUnit = 0.67f;

	LandBlock();
	LandBlock(LandBlock&&) noexcept;
	LandBlock& operator=(LandBlock&&) noexcept;
	LandBlock(const LandBlock&) = delete;
	LandBlock& operator=(const LandBlock&) = delete;
	~LandBlock();

	void SetRecord(const lnd::LNDBlock& record);
	// Block x and z in the 32 x 32 grid; (-1, -1) without a record.
	[[nodiscard]] std::pair<int32_t, int32_t> GetBlockIndex() const;
	// World position of the block's corner with the smallest x and z.
	[[nodiscard]] std::pair<float, float> GetBlockPosition() const;
	// Builds the mesh and the collision body from the island's cells, replacing
	// earlier ones. A corner cell naming a missing country throws std::out_of_range.
	void BuildMesh(const LandIslandInterface& island);
	// The mesh's vertices: cell (x, z) writes six, from vertex (x * 16 + z) * 6.
	void BuildVertices(const LandIslandInterface& island, std::span<Vertex, k_VertexCount> vertices) const;

	[[nodiscard]] const lnd::LNDBlock* GetRecord() const { return _record.get(); }
	[[nodiscard]] const graphics::Mesh& GetMesh() const { return *_mesh; }
	[[nodiscard]] btRigidBody& GetRigidBody() const { return *_rigidBody; }
	[[nodiscard]] const dynamics::LandBlockBulletMeshInterface& GetPhysicsMesh() const
	{
		return *_physicsMeshInterface;
	}

private:
	void ReleaseBody();

	std::unique_ptr<lnd::LNDBlock> _record;
	std::unique_ptr<graphics::Mesh> _mesh;
	std::unique_ptr<dynamics::LandBlockBulletMeshInterface> _physicsMeshInterface;
	std::unique_ptr<btBvhTriangleMeshShape> _collisionShape;
	std::unique_ptr<btRigidBody> _rigidBody;
};

} // namespace velmorand
