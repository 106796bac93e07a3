#pragma once
// A vertex buffer, an optional index buffer and the topology that joins them.

#include "Graphics/IndexBuffer.h"
#include "Graphics/VertexBuffer.h"

#include <cstdint>
#include <memory>

namespace velmorand::graphics
{

class Mesh
{
public:
	enum class Topology : uint32_t
	{
		LineList = 1,
		TriangleList = 3,
	};

	Mesh(std::unique_ptr<VertexBuffer> vertexBuffer, std::unique_ptr<IndexBuffer> indexBuffer, Topology topology);
	~Mesh();
	Mesh(const Mesh&) = delete;
	Mesh& operator=(const Mesh&) = delete;

	// Whether drawing binds the index buffer: it exists and has indices.
	[[nodiscard]] bool IsIndexed() const { return _indexBuffer != nullptr && _indexBuffer->GetCount() != 0; }
	[[nodiscard]] const VertexBuffer& GetVertexBuffer() const { return *_vertexBuffer; }
	[[nodiscard]] const IndexBuffer* GetIndexBuffer() const { return _indexBuffer.get(); }
	[[nodiscard]] Topology GetTopology() const { return _topology; }

private:
	std::unique_ptr<VertexBuffer> _vertexBuffer;
	std::unique_ptr<IndexBuffer> _indexBuffer;
	Topology _topology;
};

} // namespace velmorand::graphics
