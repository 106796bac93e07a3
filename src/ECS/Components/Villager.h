#pragma once
// A villager's own data.

#include "ECS/Components/Tribe.h"
#include "velmorand/registry/Entity.h"

#include <cstdint>

namespace velmorand::ecs::components
{

struct Villager
{
	enum class LifeStage : uint8_t
	{
		Child = 0,
		Adult = 1,
	};
	enum class Sex : uint8_t
	{
		MALE = 0,
		FEMALE = 1,
	};
	enum class Task : uint8_t
	{
		IDLE = 0,
	};

	int32_t health = 100;
	int32_t age = 0; // years
	int32_t hunger = 100;
	LifeStage lifeStage = LifeStage::Child;
	Sex sex = Sex::MALE;
	Tribe tribe = Tribe::CELTIC;
	int32_t villagerNumber = 0; // the villager kind, a cvscriptx::VillagerNumber value
	Task task = Task::IDLE;
	registry::Entity town = registry::null;
	registry::Entity abode = registry::null; // null: homeless
};

} // namespace velmorand::ecs::components
