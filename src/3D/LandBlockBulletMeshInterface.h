#pragma once
// The triangle source of a land block's collision shape: the block's vertex
// positions in draw order, each three of them one triangle.

#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <cstdint>
#include <vector>

namespace velmorand::dynamics
{

class LandBlockBulletMeshInterface final : public btStridingMeshInterface
{
public:
	// Takes the first 12 bytes (the position) of every stride-byte vertex in the
	// data; vertex i is index i.
	LandBlockBulletMeshInterface(const uint8_t* vertexData, uint32_t byteSize, uint32_t vertexStride);
	~LandBlockBulletMeshInterface() override;

	void getLockedVertexIndexBase(unsigned char** vertexBase, int& numVerts, PHY_ScalarType& type, int& stride,
	                              unsigned char** indexBase, int& indexStride, int& numFaces,
	                              PHY_ScalarType& indicesType, int subpart) override;
	void getLockedReadOnlyVertexIndexBase(const unsigned char** vertexBase, int& numVerts, PHY_ScalarType& type,
	                                      int& stride, const unsigned char** indexBase, int& indexStride, int& numFaces,
	                                      PHY_ScalarType& indicesType, int subpart) const override;
	void unLockVertexBase(int) override {}
	void unLockReadOnlyVertexBase(int) const override {}
	[[nodiscard]] int getNumSubParts() const override { return 1; }
	void preallocateVertices(int) override {}
	void preallocateIndices(int) override {}
	[[nodiscard]] bool hasPremadeAabb() const override { return false; }
	void setPremadeAabb(const btVector3&, const btVector3&) const override {}
	void getPremadeAabb(btVector3*, btVector3*) const override {}

	struct Position
	{
		float x, y, z;
	};
	[[nodiscard]] const std::vector<Position>& GetVertices() const { return _vertices; }
	[[nodiscard]] const std::vector<uint16_t>& GetIndices() const { return _indices; }

private:
	std::vector<Position> _vertices;
	std::vector<uint16_t> _indices;
};

} // namespace velmorand::dynamics
