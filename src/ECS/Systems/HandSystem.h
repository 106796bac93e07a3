#pragma once
// The first and second hand of the player, made at the origin for each level.

#include "ECS/Systems/HandSystemInterface.h"

namespace velmorand::ecs::systems
{

class HandSystem final : public HandSystemInterface
{
public:
	void Initialize() override;
	[[nodiscard]] std::array<registry::Entity, 2> GetPlayerHands() const override { return _hands; }
	[[nodiscard]] std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override;

private:
	// Null rather than 0 until Initialize: 0 is a live entity id.
	std::array<registry::Entity, 2> _hands { registry::null, registry::null };
};

} // namespace velmorand::ecs::systems
