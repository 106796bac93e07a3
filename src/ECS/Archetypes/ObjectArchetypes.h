#pragma once
// Factories of single objects: animated statics, forests, features, trees, mobile
// objects and statics, street lanterns and lights, and temples. Each makes a new
// entity and returns it. An info index outside its table throws std::out_of_range
// after the entity was made; the entity then stays without components. Each object is
// charged what it holds itself (ChargeNew), its mesh being its kind's, charged where it
// is made; one the game's load account has no room for is not made, and ObjectRefused
// is thrown.

#include "CVScriptX/InfoTypes.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace velmorand::ecs::archetypes
{

struct AnimatedStaticArchetype
{
	static registry::Entity Create(const glm::vec3& position, int32_t info, float angle, float scale);
};

struct BigForestArchetype
{
	static registry::Entity Create(const glm::vec3& position, BigForestInfo info, int32_t unused, float angle,
	                               float scale);
};

// A feature whose mesh has a physics hull also gets a RigidBody, for the dynamics
// system to add to the world.
struct FeatureArchetype
{
	static registry::Entity Create(const glm::vec3& position, FeatureInfo info, float angle, float scale);
};

struct TreeArchetype
{
	static registry::Entity Create(int32_t forestId, const glm::vec3& position, TreeInfo info, bool unused, float angle,
	                               float size, float scale);
};

struct MobileObjectArchetype
{
	static registry::Entity Create(const glm::vec3& position, MobileObjectInfo info, float angle, float scale);
};

// Stands heightOffset above the position, turned about x, y and z by minus the
// angles in that order of matrices.
struct MobileStaticArchetype
{
	static registry::Entity Create(const glm::vec3& position, MobileStaticInfo info, float heightOffset, float xAngle,
	                               float yAngle, float zAngle, float scale);
};

struct StreetLanternArchetype
{
	static registry::Entity Create(const glm::vec3& position);
};

struct StreetLightArchetype
{
	static registry::Entity Create(const glm::vec3& position);
};

struct TempleArchetype
{
	static registry::Entity Create(const glm::vec3& position, uint8_t player, const glm::mat4& rotation,
	                               const glm::vec3& scale);
	// The same temple; a planned one is not marked as such.
	static registry::Entity CreatePlanned(int32_t unused, const glm::vec3& position, uint8_t player,
	                                      const glm::mat4& rotation, const glm::vec3& scale);
};

} // namespace velmorand::ecs::archetypes
