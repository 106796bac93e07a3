#pragma once
// The named combinations of a walker's movement-state tag and orbit direction, as
// the debug windows show them.

#include "velmorand/registry/Entity.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmorand::ecs
{
class Registry;
}

namespace velmorand::ecs::systems
{

enum class MoveState : uint8_t
{
	Arrived = 0,
	FinalStep = 1,
	StepThrough = 2,
	Linear = 3,
	LinearCw = 4,
	LinearCcw = 5,
	OrbitCw = 6,
	OrbitCcw = 7,
	ExitCircleCcw = 8,
	ExitCircleCw = 9,
};

// The walker's state; none when it carries no tag or an orbit or exit tag without a
// direction. A walker with two tags (only ever inside a turn) reports the first in
// the order above.
[[nodiscard]] std::optional<MoveState> GetMoveState(const Registry& registry, registry::Entity walker);

// "ARRIVED", "FINAL_STEP", ... "EXIT_CIRCLE_CW".
[[nodiscard]] std::string_view MoveStateName(MoveState state);

} // namespace velmorand::ecs::systems
