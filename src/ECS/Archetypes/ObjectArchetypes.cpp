/*
 * Builds the placed objects of a level, mostly from an info record that names the mesh. The
 * factories share one order: make the entity, charge its cost, mark the registry dirty, then
 * attach components. The charge comes first because a refusal destroys the entity and throws, and
 * Transform comes before Fixed because the obstacle circle is measured from it. Statics, forests,
 * features and trees get that circle; mobile objects, lamps and temples do not. A feature may also
 * get a rigid body.
 */
#include "ECS/Archetypes/ObjectArchetypes.h"

#include "Common/BuiltCosts.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Temple.h"
#include "ECS/Components/Tree.h"
#include "ECS/Registry.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "Resources/ResourceId.h"
#include "Resources/ResourcesInterface.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace velmorand::ecs::archetypes
{

using namespace components;

namespace
{

const v120::InfoConstants& Info()
{
	return Locator::infoConstants.value();
}

// A new entity; the draw lists are marked before its components arrive.
std::pair<Registry&, registry::Entity> NewEntity()
{
	auto& registry = Locator::ecsRegistry.value();
	// The pair holds a reference, so the names a caller binds to it reach the registry itself and
	// not a copy.
	return { registry, registry.Create() };
}

Transform Placed(const glm::vec3& position, float angle, float scale)
{
	// Yaw negates the angle, so an object placed with angle a is turned by -a about +y.
	return { position, Yaw(angle), glm::vec3(scale) };
}

// The rigid body of a feature whose mesh has a hull: at the feature's position,
// turned as the feature is. The scale stays out: meshes share their hull.
void AddFeatureBody(Registry& registry, registry::Entity entity, int32_t meshIndex, const Transform& transform)
{
	// The quiet look-up is enough, as MakeFixedFromMesh has already reported a missing mesh by the
	// time a feature gets here.
	const auto* mesh = FindMeshQuietly(meshIndex);
	if (mesh == nullptr || mesh->GetPhysicsShape() == nullptr)
	{
		return;
	}
	auto* shape = mesh->GetPhysicsShape();
	const float mass = mesh->GetMass();
	btVector3 inertia(0.0f, 0.0f, 0.0f);
	// Fills inertia from the hull and the mass; the construction info below copies it, so this has
	// to come first.
	shape->calculateLocalInertia(mass, inertia);
	// No motion state is given, so the starting placement travels separately in the transform
	// built below.
	const btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);

	const auto& r = transform.rotation;
	btTransform start;
	// glm indexes by column and then row, while Bullet takes its nine values row by row. Passing
	// them in glm's own order would transpose the matrix, which for a rotation turns the body the
	// opposite way from the drawn feature.
	start.setBasis(btMatrix3x3(r[0][0], r[1][0], r[2][0], r[0][1], r[1][1], r[2][1], r[0][2], r[1][2], r[2][2]));
	start.setOrigin(btVector3(transform.position.x, transform.position.y, transform.position.z));
	registry.Emplace<RigidBody>(entity, info, start);
}

} // namespace

registry::Entity AnimatedStaticArchetype::Create(const glm::vec3& position, int32_t info, float angle, float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().AnimatedStatic(info);
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	const auto& transform = registry.Emplace<Transform>(entity, Placed(position, angle, scale));
	// This look-up logs a missing mesh, yet the object is still made, with a circle of radius 1.
	registry.Emplace<Fixed>(entity, MakeFixedFromMesh(record.MeshId(), transform));
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	registry.Emplace<AnimatedStatic>(entity, info);
	return entity;
}

registry::Entity BigForestArchetype::Create(const glm::vec3& position, BigForestInfo info, int32_t /*unused*/,
                                            float angle, float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().BigForest(static_cast<int32_t>(info));
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	const auto& transform = registry.Emplace<Transform>(entity, Placed(position, angle, scale));
	registry.Emplace<Fixed>(entity, MakeFixedFromMesh(record.MeshId(), transform));
	// A big forest carries both tags, so a search for Forest finds it as well.
	registry.Emplace<Forest>(entity);
	registry.Emplace<BigForest>(entity);
	registry.Emplace<MorphWithTerrain>(entity);
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	return entity;
}

registry::Entity FeatureArchetype::Create(const glm::vec3& position, FeatureInfo info, float angle, float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().Feature(static_cast<int32_t>(info));
	const auto* mesh = FindMeshQuietly(record.MeshId());
	// The same test as in AddFeatureBody, made early so that the charge includes the body. The two
	// must stay in step, or a body would be made without being paid for, or paid for and not made.
	const bool body = mesh != nullptr && mesh->GetPhysicsShape() != nullptr;
	ChargeNew(registry, entity, cost::DrawnObject + (body ? cost::Body : 0));
	registry.SetDirty();
	const auto& transform = registry.Emplace<Transform>(entity, Placed(position, angle, scale));
	registry.Emplace<Fixed>(entity, MakeFixedFromMesh(record.MeshId(), transform));
	registry.Emplace<Feature>(entity, info);
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	// Comes after the circle and uses the same transform, but ignores its scale: a feature of
	// scale 2 doubles its circle and keeps its hull as it is.
	AddFeatureBody(registry, entity, record.MeshId(), transform);
	return entity;
}

registry::Entity TreeArchetype::Create(int32_t /*forestId*/, const glm::vec3& position, TreeInfo info, bool /*unused*/,
                                       float angle, float size, float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().Tree(static_cast<int32_t>(info));
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	const auto& transform = registry.Emplace<Transform>(entity, Placed(position, angle, scale));
	registry.Emplace<Fixed>(entity, MakeFixedFromMesh(record.MeshId(), transform));
	// The size is only recorded here; the drawn tree and its circle follow from scale alone.
	registry.Emplace<Tree>(entity, info, size);
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 255 });
	return entity;
}

registry::Entity MobileObjectArchetype::Create(const glm::vec3& position, MobileObjectInfo info, float angle,
                                               float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().MobileObject(static_cast<int32_t>(info));
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	// No circle is made from this transform, unlike for the fixed kinds above, so the reference
	// that Emplace returns is not kept.
	registry.Emplace<Transform>(entity, Placed(position, angle, scale));
	registry.Emplace<Mobile>(entity);
	registry.Emplace<MobileObject>(entity, info);
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	return entity;
}

registry::Entity MobileStaticArchetype::Create(const glm::vec3& position, MobileStaticInfo info, float heightOffset,
                                               float xAngle, float yAngle, float zAngle, float scale)
{
	auto [registry, entity] = NewEntity();
	const auto record = Info().MobileStatic(static_cast<int32_t>(info));
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	// The offset is added along world y, outside the rotation, so a tilted object still rises
	// straight up. A vertex is turned about z first, then y, then x, each by the negated angle.
	// With xAngle and zAngle 0 the product is RotationY(-yAngle), the same turn as Yaw(yAngle).
	registry.Emplace<Transform>(entity, Transform { position + glm::vec3(0.0f, heightOffset, 0.0f),
	                                                RotationX(-xAngle) * RotationY(-yAngle) * RotationZ(-zAngle),
	                                                glm::vec3(scale) });
	registry.Emplace<Mobile>(entity);
	registry.Emplace<MobileStatic>(entity, info);
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	return entity;
}

namespace
{

// Shared by both lamp kinds, which differ only in their mesh index. No info record is read, and
// the caller chooses neither angle nor scale: each lamp faces half a turn round, carrying +x to
// -x, at its mesh's own size.
registry::Entity CreateStreetLamp(const glm::vec3& position, int32_t meshIndex)
{
	auto [registry, entity] = NewEntity();
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	registry.Emplace<Transform>(entity, Transform { position, RotationY(k_Pi), glm::vec3(1.0f) });
	registry.Emplace<Mesh>(entity, MeshIdOf(meshIndex), int8_t { 0 }, uint8_t { 1 });
	return entity;
}

} // namespace

registry::Entity StreetLanternArchetype::Create(const glm::vec3& position)
{
	return CreateStreetLamp(position, 148);
}

registry::Entity StreetLightArchetype::Create(const glm::vec3& position)
{
	return CreateStreetLamp(position, 398);
}

registry::Entity TempleArchetype::Create(const glm::vec3& position, uint8_t player, const glm::mat4& rotation,
                                         const glm::vec3& scale)
{
	auto [registry, entity] = NewEntity();
	const auto meshId = resources::MakeResourceId("temple/b_first_temple_y3d");
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	// Only the upper 3x3 part of the rotation is kept, so a translation in the matrix has no
	// effect and position alone places the temple. The rotation is used as given, without the
	// negation of Yaw, and the scale may differ by axis.
	registry.Emplace<Transform>(entity, Transform { position, glm::mat3(rotation), scale });
	registry.Emplace<Temple>(entity, player);
	registry.Emplace<Mesh>(entity, meshId, int8_t { 0 }, uint8_t { 0 });
	return entity;
}

registry::Entity TempleArchetype::CreatePlanned(int32_t /*unused*/, const glm::vec3& position, uint8_t player,
                                                const glm::mat4& rotation, const glm::vec3& scale)
{
	// The first argument is ignored, so a planned temple comes out the same as one made directly,
	// with the same charge and the same refusal.
	return Create(position, player, rotation, scale);
}

} // namespace velmorand::ecs::archetypes
