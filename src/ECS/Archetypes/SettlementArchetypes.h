#pragma once
// Factories of towns and their buildings. A town registers its script id in the
// registry context's town map (the first town of an id keeps it); abodes record the
// id of their town; a storage pit fills itself with pots at the points its mesh
// carries.

#include "CVScriptX/InfoTypes.h"
#include "ECS/Components/Tribe.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <glm/vec3.hpp>

namespace velmorand::ecs::archetypes
{

// The fixed part of a storage pit's refusal when its mesh holds too few points for its
// pots: "<pack>: mesh <i> (<name>) holds <n> extra metrics: a storage pit needs <k> to
// place its pots".
inline constexpr const char* k_PitPointsText = "extra metrics: a storage pit needs";

struct TownArchetype
{
	static registry::Entity Create(int32_t id, const glm::vec3& position, uint8_t player, Tribe tribe);
};

// An unknown town id falls back to the town nearest the position (with a warning);
// with no town at all nothing is made and the result is null. A storage pit places
// up to five chained pots with the wood and one extra pot with the food; one whose mesh
// lacks the points for them is refused (ObjectRefused), with nothing made.
struct AbodeArchetype
{
	static registry::Entity Create(uint32_t townId, const glm::vec3& position, uint32_t info, float angle, float scale,
	                               uint32_t food, uint32_t wood);
};

// Null, with nothing made, for a type outside the pot table or an amount of 0 or
// less. The pot keeps the low 16 bits of the amount.
struct PotArchetype
{
	static registry::Entity Create(const glm::vec3& position, float angle, PotInfo type, int32_t amount);
};

// A field is the field abode of its town's tribe. A town id without a town takes
// the tribe of the town nearest the position; with no town at all the result is
// null.
struct FieldArchetype
{
	static registry::Entity Create(int32_t townId, const glm::vec3& position, FieldTypeInfo type, float angle);
};

} // namespace velmorand::ecs::archetypes
