/*
 * Gives Bullet a block's triangles from arrays of its own. The constructor copies the positions
 * out of the interleaved vertices and numbers them in order; both lock methods then hand out
 * pointers to those arrays, which are not resized afterwards, so unlocking has nothing to do.
 */
#include "3D/LandBlockBulletMeshInterface.h"

#include <cstring>

namespace velmorand::dynamics
{

LandBlockBulletMeshInterface::LandBlockBulletMeshInterface(const uint8_t* vertexData, uint32_t byteSize,
                                                           uint32_t vertexStride)
{
	// A zero stride gives an empty mesh instead of a division by zero, and bytes short of a whole
	// vertex are dropped. A land block gives 67584 / 44 = 1536 vertices.
	const uint32_t count = vertexStride != 0 ? byteSize / vertexStride : 0;
	_vertices.resize(count);
	_indices.resize(count);
	for (uint32_t i = 0; i < count; ++i)
	{
		std::memcpy(&_vertices[i], vertexData + static_cast<size_t>(i) * vertexStride, sizeof(Position));
		// Sixteen bits can number 65536 vertices, well above a block's 1536.
		_indices[i] = static_cast<uint16_t>(i);
	}
}

LandBlockBulletMeshInterface::~LandBlockBulletMeshInterface() = default;

// Nothing writes to the mesh, but a caller that asks for the writable base gets
// the same arrays rather than unset outputs.
void LandBlockBulletMeshInterface::getLockedVertexIndexBase(unsigned char** vertexBase, int& numVerts,
                                                            PHY_ScalarType& type, int& stride,
                                                            unsigned char** indexBase, int& indexStride, int& numFaces,
                                                            PHY_ScalarType& indicesType, int subpart)
{
	const unsigned char* constVertexBase = nullptr;
	const unsigned char* constIndexBase = nullptr;
	getLockedReadOnlyVertexIndexBase(&constVertexBase, numVerts, type, stride, &constIndexBase, indexStride, numFaces,
	                                 indicesType, subpart);
	*vertexBase = const_cast<unsigned char*>(constVertexBase);
	*indexBase = const_cast<unsigned char*>(constIndexBase);
}

void LandBlockBulletMeshInterface::getLockedReadOnlyVertexIndexBase(const unsigned char** vertexBase, int& numVerts,
                                                                    PHY_ScalarType& type, int& stride,
                                                                    const unsigned char** indexBase, int& indexStride,
                                                                    int& numFaces, PHY_ScalarType& indicesType,
                                                                    int) const
{
	*vertexBase = reinterpret_cast<const unsigned char*>(_vertices.data());
	numVerts = static_cast<int>(_vertices.size());
	type = PHY_FLOAT;
	stride = sizeof(Position);
	*indexBase = reinterpret_cast<const unsigned char*>(_indices.data());
	// Bullet steps through the indices a triangle at a time, so the stride spans three of them, 6
	// bytes.
	indexStride = 3 * sizeof(uint16_t);
	// 1536 indices make 512 faces; one or two left over would form none.
	numFaces = static_cast<int>(_indices.size() / 3);
	indicesType = PHY_SHORT;
}

} // namespace velmorand::dynamics
