/*
 * Restricts the shared two-pass rebuild to the temple parts in visible rooms. The counting pass
 * tests the camera against the parts' boxes, counts the parts of the rooms it found and stores the
 * set of rooms. The writing pass uses that stored set instead of asking the camera again, so both
 * passes choose the same parts. A camera that has moved therefore changes the rooms only with the
 * next rebuild.
 */
#include "ECS/Systems/RenderingSystemTemple.h"

#include "Camera/Camera.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/TempleInteriorPart.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <glm/vector_relational.hpp>

namespace velmorand::ecs::systems
{
using components::Mesh;
using components::TempleInteriorPart;
using components::Transform;

void RenderingSystemTemple::PrepareDrawDescs(bool drawBoundingBoxes)
{
	std::set<TempleRoom> rooms { TempleRoom::Main };
	if (Locator::ecsRegistry)
	{
		const auto& registry = Locator::ecsRegistry.value();
		const auto parts = registry.View<Mesh, Transform, TempleInteriorPart>();
		if (Locator::camera && Locator::resources)
		{
			const glm::vec3 origin = Locator::camera.value().GetOrigin(Camera::Interpolation::Current);
			const auto& meshes = Locator::resources.value().GetMeshes();
			// The camera against each part's mesh box around its position, unrotated
			// and unscaled; the faces count as inside.
			parts.Each(
			    [&rooms, &origin, &meshes](const Mesh& mesh, const Transform& transform, const TempleInteriorPart& part)
			    {
				    const auto found = meshes.Handle(mesh.id);
				    if (!found)
				    {
					    // A part without a loaded mesh cannot open its room, but is still counted
					    // below when the room is visible.
					    return;
				    }
				    // For a part at (100, 0, 50) and a camera at (105, 3, 45) this is (5, 3, -5),
				    // which is compared with the mesh's own box.
				    const glm::vec3 rel = origin - transform.position;
				    if (glm::all(glm::lessThanEqual(found->GetBoundingBoxMin(), rel)) &&
				        glm::all(glm::lessThanEqual(rel, found->GetBoundingBoxMax())))
				    {
					    rooms.insert(part.room);
				    }
			    });
		}
		// A second walk, because a later part may open the room of an earlier one.
		parts.Each(
		    [this, &rooms](const Mesh& mesh, const Transform&, const TempleInteriorPart& part)
		    {
			    if (rooms.contains(part.room))
			    {
				    CountInstance(mesh.id, false);
			    }
		    });
	}
	_visibleRooms = std::move(rooms);
	LayOutDrawDescs(drawBoundingBoxes);
}

void RenderingSystemTemple::PrepareDrawUploadUniforms(bool drawBoundingBoxes)
{
	if (Locator::ecsRegistry)
	{
		Locator::ecsRegistry.value()
		    .View<Mesh, Transform, TempleInteriorPart>()
		    .Each(
		        [this, drawBoundingBoxes](const Mesh& mesh, const Transform& transform, const TempleInteriorPart& part)
		        {
			        if (_visibleRooms.contains(part.room))
			        {
				        WriteInstance(mesh.id, ModelMatrix(transform.position, transform.rotation, transform.scale),
				                      drawBoundingBoxes);
			        }
		        });
	}
	UploadInstances();
}

} // namespace velmorand::ecs::systems
