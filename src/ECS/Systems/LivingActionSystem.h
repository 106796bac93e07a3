#pragma once
// Runs every villager's state table row each game turn.

#include "ECS/Systems/LivingActionSystemInterface.h"

namespace velmorand::ecs::systems
{

class LivingActionSystem final : public LivingActionSystemInterface
{
public:
	// Counts a turn for every LivingAction, then, for every villager, runs the Top
	// and the Final state's validate and the Top state's state function, each pass
	// over all villagers before the next.
	void Update() override;
	[[nodiscard]] VillagerStates GetState(const components::LivingAction& action, uint8_t layer) const override;
	// Changes only the Top layer, and only to a different state: resets the turns
	// since the change and, unless skipTransition, runs the old state's exit function
	// and, when that did not return true, its entry function.
	void SetState(components::LivingAction& action, uint8_t layer, VillagerStates newState,
	              bool skipTransition) override;
	// The layer's state's callback, or the neutral result when its slot is empty.
	uint32_t CallState(components::LivingAction& action, uint8_t layer) override;
	bool CallEntryState(components::LivingAction& action, uint8_t layer, VillagerStates from,
	                    VillagerStates to) override;
	bool CallExitState(components::LivingAction& action, uint8_t layer) override;
	int32_t CallTransitionAnimation(components::LivingAction& action, uint8_t layer) override;
	bool CallValidate(components::LivingAction& action, uint8_t layer) override;
};

} // namespace velmorand::ecs::systems
