/*
 * Builds a creature from its type's base mesh, charging the load account before any component is
 * attached. Owner, type and mind id go into the Creature component, and the one scale applies to
 * all three axes.
 */
#include "ECS/Archetypes/CreatureArchetype.h"

#include "3D/CreatureMeshNames.h"
#include "Common/BuiltCosts.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Creature.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Registry.h"
#include "Locator.h"

namespace velmorand::ecs::archetypes
{

registry::Entity CreatureArchetype::Create(const glm::vec3& position, uint8_t owner, CreatureType type, uint32_t mindId,
                                           float angle, float scale)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	const auto meshId = creature::GetMeshId(type, creature::CreatureAppearance::Base);
	// On refusal this destroys the entity and throws, so the steps below run only for a creature
	// that is paid for.
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	registry.Emplace<components::Creature>(entity, owner, type, mindId);
	registry.Emplace<components::Mesh>(entity, meshId, int8_t { 0 }, uint8_t { 0 });
	registry.Emplace<components::Transform>(entity,
	                                        components::Transform { position, RotationY(angle), glm::vec3(scale) });
	return entity;
}

} // namespace velmorand::ecs::archetypes
