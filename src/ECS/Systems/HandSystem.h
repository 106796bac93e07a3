#pragma once
// No hands exist until a level creates them.

#include "ECS/Systems/HandSystemInterface.h"

namespace velmorand::ecs::systems
{

class HandSystem final : public HandSystemInterface
{
public:
	[[nodiscard]] std::array<registry::Entity, 2> GetPlayerHands() const override { return _hands; }
	[[nodiscard]] std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override { return {}; }

private:
	std::array<registry::Entity, 2> _hands { registry::null, registry::null };
};

} // namespace velmorand::ecs::systems
