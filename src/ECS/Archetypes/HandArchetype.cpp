/*
 * Makes one hand entity and attaches its side, placement and mesh, whose id comes from a name
 * instead of a mesh-pack index.
 */
#include "ECS/Archetypes/HandArchetype.h"

#include "ECS/Components/Hand.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/ResourceId.h"

#include <glm/gtx/euler_angles.hpp>

namespace velmorand::ecs::archetypes
{

registry::Entity HandArchetype::Create(const glm::vec3& position, float xAngle, float yAngle, float zAngle, float scale,
                                       bool side)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	registry.Emplace<components::Hand>(entity, components::Hand { static_cast<uint8_t>(side ? 1 : 0), false });
	// The product is X * Y * Z, so a vertex is turned about z first and x last; the mat3 keeps
	// just the turning part of the 4x4 result.
	const glm::mat3 rotation(glm::eulerAngleXYZ(xAngle, yAngle, zAngle));
	registry.Emplace<components::Transform>(entity, components::Transform { position, rotation, glm::vec3(scale) });
	registry.Emplace<components::Mesh>(entity, components::Mesh { resources::MakeResourceId("hand"), 0, 0 });
	return entity;
}

} // namespace velmorand::ecs::archetypes
