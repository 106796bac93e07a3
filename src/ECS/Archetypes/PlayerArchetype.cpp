/*
 * Makes the entity in the shared registry and charges it to the load account before the Player
 * component goes on, so a refused charge leaves no Player behind.
 */
#include "ECS/Archetypes/PlayerArchetype.h"

#include "Common/BuiltCosts.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Player.h"
#include "ECS/Registry.h"
#include "Locator.h"

namespace velmorand::ecs::archetypes
{

registry::Entity PlayerArchetype::Create(uint8_t number)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	ChargeNew(registry, entity, cost::Player);
	registry.Emplace<components::Player>(entity, components::Player { number });
	return entity;
}

} // namespace velmorand::ecs::archetypes
