#pragma once

#include "Graphics/RenderViewId.h"

#include <cstdint>

namespace velmorand
{
class Camera;
namespace ecs
{
class Registry;
}
} // namespace velmorand

namespace velmorand::graphics
{
class FrameBuffer;

// Everything one scene draw needs, filled by the frame loop every frame.
struct DrawSceneDesc
{
	const Camera* camera = nullptr;
	const FrameBuffer* frameBuffer = nullptr; // null: the view's current target (the back buffer)
	const ecs::Registry* entities = nullptr;
	uint32_t time = 0; // milliseconds since the frame loop began
	float timeOfDay = 12.0f;
	float bumpMapStrength = 1.0f;
	float smallBumpMapStrength = 1.0f;
	RenderViewId viewId = RenderViewId::Main;
	bool drawSky = true;
	bool drawWater = true;
	bool drawIsland = true;
	bool drawEntities = true;
	bool drawSprites = true;
	bool drawTestModel = false;
	bool drawDebugCross = false;
	bool drawBoundingBoxes = false;
	bool cullBack = false;
	bool wireframe = false;
};

} // namespace velmorand::graphics
