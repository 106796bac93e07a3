// Land blocks: the vertices of their mesh, the physics mesh over them and the
// static body.

#include "3D/LandBlock.h"

#include "3D/LandBlockBulletMeshInterface.h"
#include "Graphics/Mesh.h"
#include "island/IslandTestSupport.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <array>

namespace velmorand::testing
{
namespace
{
using Vertex = LandBlock::Vertex;
using Vertices = std::array<Vertex, LandBlock::k_VertexCount>;

glm::vec3 PositionOf(const Vertex& v)
{
	return { v.position[0], v.position[1], v.position[2] };
}
glm::vec3 WeightOf(const Vertex& v)
{
	return { v.weight[0], v.weight[1], v.weight[2] };
}
// Gathers the blend bytes into an array, which can be compared in one expectation.
std::array<uint8_t, 4> Coefficients(const Vertex& v)
{
	return { v.materialBlendCoefficient[0], v.materialBlendCoefficient[1], v.materialBlendCoefficient[2],
		     v.materialBlendCoefficient[3] };
}

// Block (0, 0) beside block (1, 0); nothing beyond z = 16. The corners of cells
// (0, 0) and (1, 0) have altitudes that tell them apart; cell (1, 0) is split.
// Noise is 0, so a corner's material entry is its altitude.
IslandSpec MeshIsland()
{
	// Every cell starts at altitude 1, so a corner read from the wrong place shows up as 1 instead
	// of one of the values set below.
	auto block = MakeIslandBlock(0, 0, 1);
	const auto cell = [&](uint32_t x, uint32_t z) -> lnd::LNDCell& { return block.cells[x * 17 + z]; };
	cell(0, 0).altitude = 10;
	cell(1, 0).altitude = 20;
	cell(0, 1).altitude = 30;
	cell(1, 1).altitude = 40;
	cell(2, 0).altitude = 50;
	cell(2, 1).altitude = 60;
	SetCellProperties(cell(1, 0), 0x80);
	cell(0, 0).luminosity = 77;
	auto neighbour = MakeIslandBlock(1, 0, 5);
	// Lies on the shared edge at x = 160, where the first block's own cell (16, 3) keeps altitude
	// 1.
	neighbour.cells[0 * 17 + 3].altitude = 90;
	return IslandTest::OneCountry({ block, neighbour });
}

using LandBlockMesh = IslandTest;

TEST_F(LandBlockMesh, CellsWriteTwoTrianglesInTheirSplitOrder)
{
	const auto island = Load(MeshIsland());
	auto vertices = std::make_unique<Vertices>();
	// Vertices are written six to a cell, with z running fastest, so cell (x, z) starts at (x * 16
	// + z) * 6. Corner 0 is (x, z), corner 1 is one step along x, corner 2 one step along z and
	// corner 3 both.
	island->GetBlocks()[0].BuildVertices(*island, *vertices);
	const auto& v = *vertices;
	const float u = 0.67f;

	// Cell (0, 0), not split: (0, 1, 3) and (3, 2, 0), materials in order (0, 2, 3).
	const std::array<glm::vec3, 6> plain { glm::vec3(0, 10 * u, 0),   glm::vec3(10, 20 * u, 0),
		                                   glm::vec3(10, 40 * u, 10), glm::vec3(10, 40 * u, 10),
		                                   glm::vec3(0, 30 * u, 10),  glm::vec3(0, 10 * u, 0) };
	// Each vertex gives full weight to its own corner's material. The second triangle starts at
	// corner 3, the last of its materials, so its weights run backwards.
	const std::array<glm::vec3, 6> plainWeights { glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1),
		                                          glm::vec3(0, 0, 1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0) };
	for (size_t i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(PositionOf(v[i]), plain[i]);
		EXPECT_EQ(WeightOf(v[i]), plainWeights[i]);
		// All three vertices of a triangle carry the same coefficients, so only the weights vary
		// across it. Corners 0, 1 and 3 give 10, 20, 40, and corners 0, 2 and 3 give 10, 30, 40.
		EXPECT_EQ(Coefficients(v[i]),
		          (i < 3 ? std::array<uint8_t, 4> { 10, 20, 40, 0 } : std::array<uint8_t, 4> { 10, 30, 40, 0 }));
	}
	// The fixture's country gives entry n the materials n % 7 and (n + 1) % 7, so altitude 10
	// yields 3 and 4.
	EXPECT_EQ(v[0].firstMaterialId[0], 10 % 7);
	EXPECT_EQ(v[0].secondMaterialId[0], 11 % 7);
	EXPECT_EQ(v[0].lightLevel[0], 77);
	EXPECT_EQ(v[0].lightLevel[3], 77);
	// Vertex 1 lies on cell (1, 0), whose luminosity was not changed, so light is read for each
	// corner and not once for the cell.
	EXPECT_EQ(v[1].lightLevel[0], 255);

	// Cell (1, 0) starts at vertex 96 and is split: (2, 0, 1) and (1, 3, 2), the
	// second with materials in order (2, 3, 1).
	const std::array<glm::vec3, 6> split { glm::vec3(10, 40 * u, 10), glm::vec3(10, 20 * u, 0),
		                                   glm::vec3(20, 50 * u, 0),  glm::vec3(20, 50 * u, 0),
		                                   glm::vec3(20, 60 * u, 10), glm::vec3(10, 40 * u, 10) };
	const std::array<glm::vec3, 6> splitWeights { glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1),
		                                          glm::vec3(0, 0, 1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0) };
	for (size_t i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(PositionOf(v[96 + i]), split[i]);
		EXPECT_EQ(WeightOf(v[96 + i]), splitWeights[i]);
		// The corners of cell (1, 0) have altitudes 20, 50, 40 and 60 in order, so materials (2,
		// 0, 1) read 40, 20, 50 and (2, 3, 1) read 40, 60, 50.
		EXPECT_EQ(Coefficients(v[96 + i]),
		          (i < 3 ? std::array<uint8_t, 4> { 40, 20, 50, 0 } : std::array<uint8_t, 4> { 40, 60, 50, 0 }));
	}
	// Cell (0, 1) starts at vertex 6 with its corner 0.
	EXPECT_EQ(PositionOf(v[6]), glm::vec3(0, 30 * u, 10));
}

TEST_F(LandBlockMesh, FarEdgesReadTheNeighbourOrTheDefaultCell)
{
	const auto island = Load(MeshIsland());
	auto vertices = std::make_unique<Vertices>();
	island->GetBlocks()[0].BuildVertices(*island, *vertices);
	const auto& v = *vertices;
	// Cell (15, 3), not split: corner 1 is cell (0, 3) of the neighbour.
	const Vertex& east = v[(15 * 16 + 3) * 6 + 1];
	EXPECT_EQ(PositionOf(east), glm::vec3(160, 90 * 0.67f, 30));
	EXPECT_EQ(east.waterAlpha, 1.0f);
	// Cell (3, 15): corner 2 (vertex 4) lies on z = 16, where there is no block.
	const Vertex& south = v[(3 * 16 + 15) * 6 + 4];
	EXPECT_EQ(PositionOf(south), glm::vec3(30, 0, 160));
	EXPECT_EQ(south.waterAlpha, 0.0f);
}

// Covers how the property bits combine: 0x20 alone gives half alpha, but adding 0x10 or 0x40
// brings it to 0.
TEST_F(LandBlockMesh, WaterAlphaAndMaterialEntryOfACorner)
{
	struct Case
	{
		uint8_t properties;
		float alpha;
	};
	for (const Case c : { Case { 0x00, 1.0f }, Case { 0x10, 0.0f }, Case { 0x20, 0.5f }, Case { 0x30, 0.0f },
	                      Case { 0x40, 0.0f }, Case { 0x60, 0.0f } })
	{
		SCOPED_TRACE(static_cast<int>(c.properties));
		auto spec = OneCountry({ MakeIslandBlock(0, 0, 100) });
		SetCellProperties(spec.blocks[0].cells[0], c.properties);
		// Noise is added to the altitude and the sum wraps at 256, so high ground can select a low
		// entry.
		spec.noise[0] = 200;
		const auto island = Load(spec);
		auto vertices = std::make_unique<Vertices>();
		island->GetBlocks()[0].BuildVertices(*island, *vertices);
		EXPECT_EQ((*vertices)[0].waterAlpha, c.alpha);
		// (200 + 100) mod 256 = entry 44.
		EXPECT_EQ((*vertices)[0].materialBlendCoefficient[0], 44);
		EXPECT_EQ((*vertices)[0].firstMaterialId[0], 44 % 7);
		EXPECT_EQ((*vertices)[0].secondMaterialId[0], 45 % 7);
	}
}

TEST_F(LandBlockMesh, PhysicsMeshRepeatsTheMeshPositionsAndTheBodyIsStatic)
{
	const auto island = Load(MeshIsland());
	// The second block is used because its offset is not zero, which tells positions local to the
	// block from world positions.
	const LandBlock& block = island->GetBlocks()[1];
	auto vertices = std::make_unique<Vertices>();
	block.BuildVertices(*island, *vertices);

	const auto& physics = block.GetPhysicsMesh();
	ASSERT_EQ(physics.GetVertices().size(), 1536u);
	for (size_t i = 0; i < 1536; ++i)
	{
		const auto& p = physics.GetVertices()[i];
		ASSERT_EQ(glm::vec3(p.x, p.y, p.z), PositionOf((*vertices)[i])) << i;
		// Indices simply count up, as no vertex is shared between triangles. The highest, 1535,
		// fits the 16-bit index type.
		ASSERT_EQ(physics.GetIndices()[i], i);
	}
	const unsigned char* vertexBase = nullptr;
	const unsigned char* indexBase = nullptr;
	int numVerts = 0, stride = 0, indexStride = 0, numFaces = 0;
	PHY_ScalarType type {}, indexType {};
	// Asks for the layout Bullet walks through raw pointers, so counts and strides must match the
	// arrays exactly: 1536 / 3 = 512 triangles, 12 bytes for three floats and 6 bytes for three
	// 16-bit indices.
	physics.getLockedReadOnlyVertexIndexBase(&vertexBase, numVerts, type, stride, &indexBase, indexStride, numFaces,
	                                         indexType, 0);
	EXPECT_EQ(numVerts, 1536);
	EXPECT_EQ(numFaces, 512);
	EXPECT_EQ(stride, 12);
	EXPECT_EQ(indexStride, 6);
	EXPECT_EQ(type, PHY_FLOAT);
	EXPECT_EQ(indexType, PHY_SHORT);
	EXPECT_EQ(physics.getNumSubParts(), 1);

	const auto& vb = block.GetMesh().GetVertexBuffer();
	EXPECT_EQ(vb.GetName(), "LandBlock");
	EXPECT_EQ(vb.GetCount(), 1536u);
	EXPECT_EQ(vb.GetStride(), 44u);
	EXPECT_FALSE(block.GetMesh().IsIndexed());

	const btRigidBody& body = block.GetRigidBody();
	// Bullet stores inverse mass, and 0 stands for a body that no force can move.
	EXPECT_EQ(body.getInvMass(), 0.0f);
	EXPECT_TRUE(body.isStaticObject());
	EXPECT_EQ(body.getMotionState(), nullptr);
	// The vertices stay local to the block, so the body's transform carries the block's place in
	// the world: 1 * 160 along x.
	EXPECT_EQ(body.getWorldTransform().getOrigin(), btVector3(160, 0, 0));
	EXPECT_EQ(body.getWorldTransform().getBasis(), btMatrix3x3::getIdentity());
	EXPECT_EQ(body.getContactStiffness(), 300.0f);
	EXPECT_EQ(body.getContactDamping(), 10.0f);
	EXPECT_NE(body.getCollisionFlags() & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING, 0);
	// Bullet's default value; the tag is set only when a DynamicsSystem registers the block.
	EXPECT_EQ(body.getUserIndex(), -1);
	auto* shape = dynamic_cast<btBvhTriangleMeshShape*>(block.GetRigidBody().getCollisionShape());
	ASSERT_NE(shape, nullptr);
	EXPECT_TRUE(shape->usesQuantizedAabbCompression());
	EXPECT_NE(shape->getOptimizedBvh(), nullptr);
	// The shape keeps a pointer to the mesh interface and does not copy the triangles, so the
	// interface must live at least as long as the shape.
	EXPECT_EQ(shape->getMeshInterface(), &physics);
}

TEST_F(LandBlockMesh, MovedBlocksKeepTheirObjects)
{
	const auto island = Load(MeshIsland());
	LandBlock& source = island->GetBlocks()[0];
	const btRigidBody* body = &source.GetRigidBody();
	LandBlock moved(std::move(source));
	// A physics world holds bodies by address, so moving a block must hand over the same body and
	// not build a new one.
	EXPECT_EQ(&moved.GetRigidBody(), body);
	EXPECT_EQ(moved.GetBlockIndex(), std::make_pair(0, 0));
	// The source stays readable after the move and reports (-1, -1), which cannot be mistaken for
	// a real block.
	EXPECT_EQ(source.GetBlockIndex(), std::make_pair(-1, -1));
	static_assert(!std::is_copy_constructible_v<LandBlock>);
}

} // namespace
} // namespace velmorand::testing
