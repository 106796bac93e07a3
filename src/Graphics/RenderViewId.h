#pragma once

#include <cstdint>

namespace velmorand::graphics
{

// The render views, in the order the layer draws them.
enum class RenderViewId : uint8_t
{
	Footprint = 0,
	Reflection = 1,
	Main = 2,
	Imgui = 3,
	MeshViewer = 4,
};

} // namespace velmorand::graphics
