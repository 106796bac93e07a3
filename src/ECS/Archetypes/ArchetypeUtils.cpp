/*
 * Gives the archetypes their rotations, mesh look-ups, obstacle circles and cost charging. Mesh
 * indexes become resource ids through one function, so a look-up and a Mesh component built from
 * the same index agree. ChargeNew wraps ChargeMore and adds the clean-up that a fresh entity
 * needs.
 */
#include "ECS/Archetypes/ArchetypeUtils.h"

#include "Common/FileLines.h"
#include "Common/Log.h"
#include "ECS/Components/Cost.h"
#include "ECS/Registry.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourceId.h"
#include "Resources/ResourcesInterface.h"

#include <algorithm>
#include <cmath>

namespace velmorand::ecs::archetypes
{

glm::mat3 RotationX(float t)
{
	const float c = std::cos(t);
	const float s = std::sin(t);
	// glm takes the values column by column: +y goes to (0, c, s), so a quarter turn carries +y to
	// +z.
	return { 1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c };
}

glm::mat3 RotationY(float t)
{
	const float c = std::cos(t);
	const float s = std::sin(t);
	return { c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c };
}

glm::mat3 RotationZ(float t)
{
	const float c = std::cos(t);
	const float s = std::sin(t);
	return { c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f };
}

uint32_t MeshIdOf(int32_t meshIndex)
{
	return resources::MakeResourceId(meshIndex);
}

const graphics::Y3DMesh* FindMeshQuietly(int32_t meshIndex)
{
	// The cache keeps the mesh alive until it is cleared between levels.
	return Locator::resources.value().GetMeshes().Handle(MeshIdOf(meshIndex)).get();
}

const graphics::Y3DMesh* FindMesh(int32_t meshIndex)
{
	const auto* mesh = FindMeshQuietly(meshIndex);
	if (mesh == nullptr)
	{
		if (const auto logger = Log("game"); FirstInLoad(logger, spdlog::level::err, "Mesh ... is not loaded"))
		{
			SPDLOG_LOGGER_ERROR(logger, "Mesh {} is not loaded", meshIndex);
		}
	}
	return mesh;
}

components::Fixed MakeFixedFromMesh(int32_t meshIndex, const components::Transform& transform)
{
	glm::vec3 boxMin { 0.0f };
	glm::vec3 boxMax { 0.0f };
	if (const auto* mesh = FindMesh(meshIndex))
	{
		boxMin = mesh->GetBoundingBoxMin();
		boxMax = mesh->GetBoundingBoxMax();
	}
	const auto& scale = transform.scale;
	// The floor of 1 keeps the divisor below from being zero when the mesh is flat or not loaded.
	const float halfWidth = std::max((boxMax.x - boxMin.x) * 0.5f * scale.x, 1.0f);
	const float halfDepth = std::max((boxMax.z - boxMin.z) * 0.5f * scale.z, 1.0f);
	const glm::vec3 boxCentre = (boxMin + boxMax) * 0.5f;
	// The box centre is scaled, then turned, then moved, since a mesh's box need not be centred on
	// its origin.
	const glm::vec3 centre = transform.position + transform.rotation * (scale * boxCentre);

	const float longer = std::max(halfWidth, halfDepth);
	// Half sizes 3 and 4 give 1.33 and radius 4; 3 and 6 give 2 and radius sqrt(45), about 6.7.
	const float ratio = longer / std::min(halfWidth, halfDepth);
	// Long objects get the circle through the box corners, squat ones the inner one.
	const float radius =
	    static_cast<double>(ratio) > 1.4 ? std::sqrt(halfWidth * halfWidth + halfDepth * halfDepth) : longer;
	return { centre.x, centre.z, radius };
}

void ChargeMore(Registry& registry, registry::Entity entity, uint64_t bytes)
{
	auto* cost = registry.TryGet<components::Cost>(entity);
	// Charged on its own first, so a refusal throws before the entity's existing cost is touched.
	load::BuiltCost added;
	if (!added.TryAdd(bytes))
	{
		throw ObjectRefused(load::OverBudget({}).Reason());
	}
	if (cost != nullptr)
	{
		cost->charge.Take(std::move(added));
	}
	else
	{
		registry.Emplace<components::Cost>(entity, components::Cost { std::move(added) });
	}
}

void ChargeNew(Registry& registry, registry::Entity entity, uint64_t bytes)
{
	try
	{
		ChargeMore(registry, entity, bytes);
	}
	catch (const ObjectRefused&)
	{
		// The entity is gone once this throws, so a caller must not use its handle afterwards.
		registry.Destroy(entity);
		throw;
	}
}

} // namespace velmorand::ecs::archetypes
