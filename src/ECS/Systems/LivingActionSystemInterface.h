#pragma once
// The villagers' behaviour state machine: advances it once per game turn and
// changes states with their transition callbacks. Layers are 0 (Top), 1 (Final)
// and 2 (Previous); a layer of 3 or more throws std::out_of_range.

#include "ECS/Components/LivingAction.h"
#include "ECS/Components/VillagerStates.h"

#include <cstdint>

namespace velmorand::ecs::systems
{

class LivingActionSystemInterface
{
public:
	virtual ~LivingActionSystemInterface() = default;
	virtual void Update() = 0;
	[[nodiscard]] virtual VillagerStates GetState(const components::LivingAction& action, uint8_t layer) const = 0;
	virtual void SetState(components::LivingAction& action, uint8_t layer, VillagerStates newState,
	                      bool skipTransition) = 0;
	virtual uint32_t CallState(components::LivingAction& action, uint8_t layer) = 0;
	virtual bool CallEntryState(components::LivingAction& action, uint8_t layer, VillagerStates from,
	                            VillagerStates to) = 0;
	virtual bool CallExitState(components::LivingAction& action, uint8_t layer) = 0;
	virtual int32_t CallTransitionAnimation(components::LivingAction& action, uint8_t layer) = 0;
	virtual bool CallValidate(components::LivingAction& action, uint8_t layer) = 0;
};

} // namespace velmorand::ecs::systems
