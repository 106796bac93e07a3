/*
 * Builds a static square of two triangles without an index buffer, ready to be scaled and placed
 * by a model matrix.
 */
#include "Graphics/Primitive.h"

#include <array>
#include <glm/vec2.hpp>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

std::unique_ptr<Mesh> Primitive::CreatePlane()
{
	// Both triangles repeat the diagonal from (-1, -1) to (1, 1). Static storage keeps the data
	// valid while the buffer refers to it.
	static const std::array<glm::vec2, 6> kVertices = { {
		{ -1.0f, -1.0f },
		{ 1.0f, 1.0f },
		{ -1.0f, 1.0f },
		{ -1.0f, -1.0f },
		{ 1.0f, -1.0f },
		{ 1.0f, 1.0f },
	} };
	VertexDecl decl = { { VertexAttrib::Attribute::Position, 2, VertexAttrib::Type::Float } };
	auto vertexBuffer = std::make_unique<VertexBuffer>("Plane", kVertices.data(),
	                                                   static_cast<uint32_t>(kVertices.size()), std::move(decl));
	// Advances the layer so it takes in the new vertex buffer before the mesh is handed out.
	rhi::frame();
	auto mesh = std::make_unique<Mesh>(std::move(vertexBuffer), nullptr, Mesh::Topology::TriangleList);
	rhi::frame();
	return mesh;
}

} // namespace velmorand::graphics
