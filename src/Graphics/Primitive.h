#pragma once

#include "Graphics/Mesh.h"

#include <memory>

namespace velmorand::graphics
{

class Primitive
{
public:
	// The square from (-1, -1) to (1, 1) as two triangles of 2D positions, named
	// "Plane"; sprites are drawn on it.
	[[nodiscard]] static std::unique_ptr<Mesh> CreatePlane();
};

} // namespace velmorand::graphics
