/*
 * Fills the instance ranges of the shared base in two passes over the registry: the first counts
 * the entities of each mesh and lays the ranges out, the second writes one matrix per entity into
 * them. Both passes must select the same entities, or a range would be overrun or keep old
 * matrices.
 */
#include "ECS/Systems/RenderingSystem.h"

#include "ECS/Components/Mesh.h"
#include "ECS/Components/TempleInteriorPart.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Locator.h"

namespace velmorand::ecs::systems
{
using components::Mesh;
using components::MorphWithTerrain;
using components::TempleInteriorPart;
using components::Transform;
using registry::Exclude;

void RenderingSystem::PrepareDrawDescs(bool drawBoundingBoxes)
{
	if (Locator::ecsRegistry)
	{
		const auto& registry = Locator::ecsRegistry.value();
		// Unmorphed first: a mesh met in both groups keeps the flag of its first entry.
		registry.View<Mesh, Transform>(Exclude<MorphWithTerrain, TempleInteriorPart>)
		    .Each([this](const Mesh& mesh, const Transform&) { CountInstance(mesh.id, false); });
		registry.View<Mesh, Transform, MorphWithTerrain>(Exclude<TempleInteriorPart>)
		    .Each([this](const Mesh& mesh, const Transform&, const MorphWithTerrain&) { CountInstance(mesh.id, true); });
	}
	LayOutDrawDescs(drawBoundingBoxes);
}

void RenderingSystem::PrepareDrawUploadUniforms(bool drawBoundingBoxes)
{
	if (Locator::ecsRegistry)
	{
		// One view covers both groups counted before, with and without MorphWithTerrain. The order
		// of the walk is free, since each mesh fills its own range.
		Locator::ecsRegistry.value()
		    .View<Mesh, Transform>(Exclude<TempleInteriorPart>)
		    .Each(
		        [this, drawBoundingBoxes](const Mesh& mesh, const Transform& transform)
		        {
			        WriteInstance(mesh.id, ModelMatrix(transform.position, transform.rotation, transform.scale),
			                      drawBoundingBoxes);
		        });
	}
	UploadInstances();
}

} // namespace velmorand::ecs::systems
