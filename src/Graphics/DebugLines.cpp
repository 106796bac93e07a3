/*
 * Builds static line-list meshes from coloured vertices. CreateBox and CreateCross only lay out
 * their end points and hand them to CreateDebugLines, the single place that makes a vertex buffer
 * and wraps it in a Mesh. Each pair of vertices is one separate line, so counts are twice the
 * number of lines. CreateDebugLines advances the rendering layer by frames, so a call belongs in
 * setup rather than between the draws of a frame.
 */
#include "Graphics/DebugLines.h"

#include <array>
#include <glm/vec3.hpp>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

std::unique_ptr<Mesh> DebugLines::CreateDebugLines(const Vertex* vertices, uint32_t count)
{
	// The declaration below describes two attributes of four floats, 2 * 4 * 4 = 32 bytes; a
	// Vertex of another size would shift each vertex after the first.
	static_assert(sizeof(Vertex) == 32);
	VertexDecl decl = {
		{ VertexAttrib::Attribute::Position, 4, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::Color0, 4, VertexAttrib::Type::Float },
	};
	auto vertexBuffer = std::make_unique<VertexBuffer>("DebugLines", vertices, count, std::move(decl));
	// The buffer references the caller's vertices: the layer takes them in within
	// this call, before they may go.
	rhi::frame();
	// No index buffer: IsIndexed() is then false and the vertices are drawn in the order given.
	auto mesh = std::make_unique<Mesh>(std::move(vertexBuffer), nullptr, Mesh::Topology::LineList);
	rhi::frame();
	return mesh;
}

std::unique_ptr<Mesh> DebugLines::CreateBox(const glm::vec4& color)
{
	constexpr float h = 0.5f;
	// Two end points for each of the 12 edges, 24 in all; the first pair runs along x at y = +0.5,
	// z = -0.5. Corners repeat because a line list shares none.
	const std::array<glm::vec3, 24> corners = { {
		{ -h, h, -h }, { h, h, -h },  { -h, -h, -h }, { h, -h, -h }, { -h, h, -h },  { -h, -h, -h },
		{ h, h, -h },  { h, -h, -h }, { -h, h, -h },  { -h, h, h },  { -h, -h, -h }, { -h, -h, h },
		{ h, h, -h },  { h, h, h },   { h, -h, -h },  { h, -h, h },  { -h, h, h },   { h, h, h },
		{ -h, -h, h }, { h, -h, h },  { -h, h, h },   { -h, -h, h }, { h, h, h },    { h, -h, h },
	} };
	std::array<Vertex, 24> vertices;
	for (size_t i = 0; i < corners.size(); ++i)
	{
		// w = 1 makes these points, so that a model matrix's translation moves them.
		vertices[i] = { glm::vec4(corners[i], 1.0f), color };
	}
	// The array is local, which is enough because CreateDebugLines has it consumed before
	// returning.
	return CreateDebugLines(vertices.data(), static_cast<uint32_t>(vertices.size()));
}

std::unique_ptr<Mesh> DebugLines::CreateCross()
{
	static const std::array<Vertex, 6> kVertices = { {
		{ { 0.5f, 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } },
		{ { -0.5f, 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } },
		{ { 0.0f, 0.5f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f } },
		{ { 0.0f, -0.5f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f } },
		{ { 0.0f, 0.0f, 0.5f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f } },
		{ { 0.0f, 0.0f, -0.5f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f } },
	} };
	return CreateDebugLines(kVertices.data(), static_cast<uint32_t>(kVertices.size()));
}

} // namespace velmorand::graphics
