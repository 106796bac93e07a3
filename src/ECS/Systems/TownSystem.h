#pragma once
// Answers town questions from the registry's Town, Abode and Villager components;
// holds nothing itself.

#include "ECS/Systems/TownSystemInterface.h"

namespace velmorand::ecs::systems
{

class TownSystem final : public TownSystemInterface
{
public:
	// The first abode of the town, in storage order (the last added first), whose
	// inhabitants are fewer than its record houses; null when none. An abode of the
	// town with an info index outside the abode table throws std::out_of_range.
	[[nodiscard]] registry::Entity FindAbodeWithSpace(registry::Entity town) const override;
	// The town nearest the position (straight-line distance); of equally near towns
	// the one met first (the last added). Null when there is no town.
	[[nodiscard]] registry::Entity FindClosestTown(const glm::vec3& position) const override;
	// The villager joins the town's villagers (once) and takes the town as its own.
	void AddHomelessVillagerToTown(registry::Entity town, registry::Entity villager) override;
};

} // namespace velmorand::ecs::systems
