/*
 * Takes ownership of the buffers it is given and releases them with the mesh.
 */
#include "Graphics/Mesh.h"

namespace velmorand::graphics
{

Mesh::Mesh(std::unique_ptr<VertexBuffer> vertexBuffer, std::unique_ptr<IndexBuffer> indexBuffer, Topology topology)
    : _vertexBuffer(std::move(vertexBuffer)), _indexBuffer(std::move(indexBuffer)), _topology(topology)
{
}

Mesh::~Mesh()
{
	// The index buffer goes before the vertex buffer, independent of member order.
	_indexBuffer.reset();
	_vertexBuffer.reset();
}

} // namespace velmorand::graphics
