#pragma once
// Line-list meshes for debug drawing: lines from caller vertices, a unit box and
// a three-axis cross.

#include "Graphics/Mesh.h"

#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>

namespace velmorand::graphics
{

class DebugLines
{
public:
	// 32 bytes a vertex: position as x, y, z, w then colour as r, g, b, a.
	struct Vertex
	{
		glm::vec4 position;
		glm::vec4 color;
	};

	// The vertices need live only for the duration of the call.
	[[nodiscard]] static std::unique_ptr<Mesh> CreateDebugLines(const Vertex* vertices, uint32_t count);
	// The 12 edges of the cube from -0.5 to +0.5, in one colour.
	[[nodiscard]] static std::unique_ptr<Mesh> CreateBox(const glm::vec4& color);
	// x in red, y in green, z in blue, each of length 1 through the origin.
	[[nodiscard]] static std::unique_ptr<Mesh> CreateCross();
};

} // namespace velmorand::graphics
