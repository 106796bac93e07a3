/*
 * Creates the player's two hand entities and reports where they are. Both start at the origin, and
 * a position is given out only once a hand has left it, so Initialize comes first and something
 * else must then move the Transforms.
 */
#include "ECS/Systems/HandSystem.h"

#include "ECS/Archetypes/HandArchetype.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <glm/gtc/constants.hpp>

namespace velmorand::ecs::systems
{

void HandSystem::Initialize()
{
	constexpr float halfPi = glm::half_pi<float>();
	// The two calls differ only in the final flag.
	_hands[0] = archetypes::HandArchetype::Create(glm::vec3(0.0f), halfPi, 0.0f, halfPi, 0.01f, false);
	_hands[1] = archetypes::HandArchetype::Create(glm::vec3(0.0f), halfPi, 0.0f, halfPi, 0.01f, true);
}

std::array<std::optional<glm::vec3>, 2> HandSystem::GetPlayerHandTransforms() const
{
	std::array<std::optional<glm::vec3>, 2> positions;
	// Without a registry both entries stay empty.
	if (!Locator::ecsRegistry)
	{
		return positions;
	}
	const auto& registry = Locator::ecsRegistry.value();
	for (std::size_t i = 0; i < _hands.size(); ++i)
	{
		// A hand the registry no longer holds (or never held) has no position.
		const auto* transform = registry.TryGet<components::Transform>(_hands[i]);
		// The comparison is exact, so the slightest offset on one axis counts as a position.
		if (transform != nullptr && transform->position != glm::vec3(0.0f))
		{
			positions[i] = transform->position;
		}
	}
	return positions;
}

} // namespace velmorand::ecs::systems
