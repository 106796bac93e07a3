#pragma once
// The villagers' state table: one row of callbacks for every VillagerStates value,
// and the states' names. Both are constant and built before main.

#include "ECS/Components/LivingAction.h"
#include "ECS/Components/VillagerStates.h"

#include <array>
#include <cstdint>
#include <memory>
#include <spdlog/logger.h>
#include <string_view>

namespace velmorand::ecs::systems
{

// Nine callbacks; an empty slot (null) is never called.
struct LivingActionStateEntry
{
	using Action = components::LivingAction;

	uint32_t (*state)(Action&) = nullptr; // every turn, for the Top layer's state
	bool (*entryState)(Action&, VillagerStates from, VillagerStates to) = nullptr;
	bool (*exitState)(Action&) = nullptr;
	bool (*saveState)(Action&) = nullptr;
	bool (*loadState)(Action&) = nullptr;
	bool (*field0x50State)(Action&) = nullptr;
	bool (*field0x60State)(Action&) = nullptr;
	int32_t (*transitionAnimation)(Action&) = nullptr;
	bool (*validate)(Action&) = nullptr; // every turn, for the Top and the Final layer
};

extern const std::array<LivingActionStateEntry, k_VillagerStatesCount> LivingActionStateTable;
extern const std::array<std::string_view, k_VillagerStatesCount> k_VillagerStateStrings;

// The row and the name of a state; 255 (no state) throws std::out_of_range.
[[nodiscard]] const LivingActionStateEntry& LivingActionStateRow(VillagerStates state);
[[nodiscard]] std::string_view VillagerStateName(VillagerStates state);

// While alive, the state functions log to the "ai" logger fetched at its
// construction instead of looking it up for every record (one game turn).
class AiLoggerForTurn
{
public:
	AiLoggerForTurn();
	~AiLoggerForTurn();
	AiLoggerForTurn(const AiLoggerForTurn&) = delete;
	AiLoggerForTurn& operator=(const AiLoggerForTurn&) = delete;

private:
	std::shared_ptr<spdlog::logger> _logger;
	spdlog::logger* _previous;
};

// The two states that do something.
uint32_t VillagerInvalidState(components::LivingAction& action);
uint32_t VillagerCreated(components::LivingAction& action);

} // namespace velmorand::ecs::systems
