/*
 * Builds a villager in one pass: the entity is made and charged first, then given its components.
 * Sex, tribe, mesh and walking speed come from the info record, while age and position come from
 * the caller. Town and abode are looked up before the Villager component is filled, since it
 * stores both. The first wait is drawn at random from the shared generator.
 */
#include "ECS/Archetypes/VillagerArchetype.h"

#include "Common/BuiltCosts.h"
#include "Common/RandomNumberManager.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/LivingAction.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"
#include "ECS/Systems/TownSystemInterface.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"

#include <random>

namespace velmorand::ecs::archetypes
{

using namespace components;

namespace
{

constexpr int32_t k_Housewife = 0;

// Turns a new villager waits before it first decides what to do.
uint16_t DrawTurnsUntilFirstDecision()
{
	auto& random = Locator::randomNumberManager.value();
	std::uniform_int_distribution<uint16_t> turns(1, 500);
	// The generator may come with a mutex; the lock then lasts until the draw is done, as the
	// return value is computed before the guard goes.
	if (auto mutex = random.GetMutex())
	{
		const std::lock_guard lock(mutex->get());
		return turns(random.GetGenerator());
	}
	return turns(random.GetGenerator());
}

// The record's step length: its raw value scaled to world units per turn; below
// 0.5 it would be negative and means standing still.
float WalkingSpeed(uint32_t raw)
{
	// Only a raw value of 0 ends up at 0: it gives -0.5 / 655.36, which is cut off below. A raw
	// 656 gives 655.5 / 655.36, just over 1.
	const auto speed = static_cast<float>((static_cast<double>(raw) - 0.5) / 655.36);
	return speed > 0.0f ? speed : 0.0f;
}

} // namespace

registry::Entity VillagerArchetype::Create(const glm::vec3& townSearchPosition, const glm::vec3& position,
                                           uint32_t info, int32_t age)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	const auto record = Locator::infoConstants.value().Villager(info);
	ChargeNew(registry, entity, cost::Villager);
	registry.SetDirty();

	registry.Emplace<Transform>(entity, Transform { position, RotationY(k_Pi), glm::vec3(1.0f) });
	registry.Emplace<Mobile>(entity);

	auto& towns = Locator::townSystem.value();
	const auto town = towns.FindClosestTown(townSearchPosition);
	// Without a town no abode is searched for, and the villager is still made, with both null.
	const auto abode = town == registry::null ? registry::null : towns.FindAbodeWithSpace(town);

	Villager villager;
	villager.health = 100;
	villager.age = age;
	villager.hunger = 100;
	// The unsigned cast makes a negative age an adult: -1 becomes 4294967295, while 17 is still a
	// child.
	villager.lifeStage = static_cast<uint32_t>(age) >= 18 ? Villager::LifeStage::Adult : Villager::LifeStage::Child;
	villager.sex = record.VillagerNumber() == k_Housewife ? Villager::Sex::FEMALE : Villager::Sex::MALE;
	villager.tribe = static_cast<Tribe>(record.Tribe());
	villager.villagerNumber = record.VillagerNumber();
	villager.task = Villager::Task::IDLE;
	villager.town = town;
	villager.abode = abode;
	registry.Emplace<Villager>(entity, villager);

	registry.Emplace<WallHug>(entity,
	                          WallHug { glm::vec2(0.0f), glm::vec2(0.0f), 0.0f, WalkingSpeed(record.Value244()) });
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 0 });
	registry.Emplace<LivingAction>(entity, LivingAction { { VillagerStates::CREATED, VillagerStates::INVALID_STATE,
	                                                        VillagerStates::INVALID_STATE },
	                                                      DrawTurnsUntilFirstDecision(),
	                                                      0 });
	return entity;
}

} // namespace velmorand::ecs::archetypes
