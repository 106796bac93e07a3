/*
 * Makes the sea's quad and its reflection target once, in the constructor, and keeps both until
 * the object is destroyed. The getters in the class hand out references to them, valid only while
 * the Ocean lives.
 */
#include "3D/Ocean.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/IndexBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/VertexBuffer.h"

#include <array>

namespace velmorand
{
namespace
{
// (x, z) corners; the buffers reference these tables without a copy.
constexpr std::array<float, 8> k_Vertices { -70000.0f, 70000.0f,  70000.0f,  70000.0f,
	                                        70000.0f,  -70000.0f, -70000.0f, -70000.0f };
// Two triangles share the diagonal from corner 0 to corner 2 and wind the same way round, so
// reversing one alone would make it face the other way.
constexpr std::array<uint16_t, 6> k_Indices { 2, 1, 0, 0, 3, 2 };
} // namespace

Ocean::Ocean()
{
	_reflection = std::make_unique<graphics::FrameBuffer>("Reflection", 1024, 1024, graphics::TextureFormat::RGBA8,
	                                                      graphics::TextureFormat::Depth24Stencil8);
	const graphics::VertexDecl decl {
		{ graphics::VertexAttrib::Attribute::Position, 2, graphics::VertexAttrib::Type::Float },
	};
	// The count is in vertices: 8 floats at 2 per position give 4.
	auto vertices = std::make_unique<graphics::VertexBuffer>("Water", k_Vertices.data(), 4, decl);
	auto indices = std::make_unique<graphics::IndexBuffer>(
	    "Water", k_Indices.data(), static_cast<uint32_t>(k_Indices.size()), graphics::IndexBuffer::Type::Uint16);
	_mesh = std::make_unique<graphics::Mesh>(std::move(vertices), std::move(indices),
	                                         graphics::Mesh::Topology::TriangleList);
}

// The frame buffer goes first, then the mesh.
Ocean::~Ocean()
{
	_reflection.reset();
	_mesh.reset();
}

} // namespace velmorand
