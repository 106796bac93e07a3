#pragma once
// The player's two hand entities.

#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <velmorand/registry/Entity.h>

namespace velmorand::ecs::systems
{

class HandSystemInterface
{
public:
	virtual ~HandSystemInterface() = default;

	// Creates the level's two hands; called after each registry reset.
	virtual void Initialize() = 0;
	// The two hand entities in creation order; null before Initialize.
	[[nodiscard]] virtual std::array<registry::Entity, 2> GetPlayerHands() const = 0;
	// The hands' positions; a hand at the origin, or missing, counts as absent.
	[[nodiscard]] virtual std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const = 0;
};

} // namespace velmorand::ecs::systems
