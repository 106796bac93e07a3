#pragma once
// The temple interior's rendering system: the main room's parts always, and the
// parts of every room one of whose parts holds the camera.

#include "ECS/Components/TempleRoom.h"
#include "ECS/Systems/RenderingSystemCommon.h"

#include <set>

namespace velmorand::ecs::systems
{

class RenderingSystemTemple final : public RenderingSystemCommon
{
public:
	void PrepareDrawDescs(bool drawBoundingBoxes) override;
	void PrepareDrawUploadUniforms(bool drawBoundingBoxes) override;

	[[nodiscard]] const std::set<TempleRoom>& GetVisibleRooms() const { return _visibleRooms; }

private:
	std::set<TempleRoom> _visibleRooms;
};

} // namespace velmorand::ecs::systems
