/*
 * Answers each question by walking the registry's components anew, so the results follow the
 * current state and nothing needs refreshing. Abodes are tied to a town by its id, villagers by
 * the town's entity.
 */
#include "ECS/Systems/TownSystem.h"

#include "ECS/Components/Abode.h"
#include "ECS/Components/Town.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"

#include <glm/geometric.hpp>
#include <limits>

namespace velmorand::ecs::systems
{

using components::Abode;
using components::Town;
using components::Transform;

registry::Entity TownSystem::FindAbodeWithSpace(registry::Entity town) const
{
	auto& registry = Locator::ecsRegistry.value();
	const auto townId = registry.Get<Town>(town).id;
	const auto& info = Locator::infoConstants.value();
	const auto abodes = registry.View<const Abode>();
	for (const auto entity : abodes)
	{
		const auto& abode = abodes.Get<const Abode>(entity);
		if (abode.townId != townId)
		{
			continue;
		}
		// A negative index is refused like one past the table.
		const auto houses = info.Abode(abode.infoIndex).MaxVillagers();
		// With room for 5, an abode with 4 inhabitants is taken and one with 5 is passed over.
		// Nothing is reserved: the same abode is returned until its inhabitants change.
		if (abode.inhabitants.size() < houses)
		{
			return entity;
		}
	}
	return registry::null;
}

registry::Entity TownSystem::FindClosestTown(const glm::vec3& position) const
{
	auto& registry = Locator::ecsRegistry.value();
	auto best = std::numeric_limits<float>::infinity();
	registry::Entity result = registry::null;
	registry.View<Transform, Town>().Each(
	    [&](registry::Entity entity, const Transform& transform, const Town&)
	    {
		    const float distance = glm::distance(position, transform.position);
		    if (distance < best)
		    {
			    best = distance;
			    result = entity;
		    }
	    });
	return result;
}

void TownSystem::AddHomelessVillagerToTown(registry::Entity town, registry::Entity villager)
{
	auto& registry = Locator::ecsRegistry.value();
	// Both sides of the link are set here. The set of a former town is not touched, so the
	// villager must not belong to another one.
	registry.Get<Town>(town).villagers.insert(villager);
	registry.Get<components::Villager>(villager).town = town;
}

} // namespace velmorand::ecs::systems
