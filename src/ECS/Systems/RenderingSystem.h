#pragma once
// The world's rendering system: every entity with a mesh and a placement, outside
// the temple interior.

#include "ECS/Systems/RenderingSystemCommon.h"

namespace velmorand::ecs::systems
{

class RenderingSystem final : public RenderingSystemCommon
{
public:
	void PrepareDrawDescs(bool drawBoundingBoxes) override;
	void PrepareDrawUploadUniforms(bool drawBoundingBoxes) override;
};

} // namespace velmorand::ecs::systems
