/*
 * Reduces the movement tags on a walker to a single MoveState and gives that state its display
 * name. The tags are tested one after another and the first match wins, so the order of the tests
 * decides what a walker with two tags reports.
 */
#include "ECS/Systems/MoveState.h"

#include "ECS/Components/WallHug.h"
#include "ECS/Registry.h"

#include <array>

namespace velmorand::ecs::systems
{

using namespace components;

std::optional<MoveState> GetMoveState(const Registry& registry, registry::Entity walker)
{
	if (registry.AllOf<MoveStateArrivedTag>(walker))
	{
		return MoveState::Arrived;
	}
	if (registry.AllOf<MoveStateFinalStepTag>(walker))
	{
		return MoveState::FinalStep;
	}
	if (registry.AllOf<MoveStateStepThroughTag>(walker))
	{
		return MoveState::StepThrough;
	}
	if (const auto* linear = registry.TryGet<MoveStateLinearTag>(walker))
	{
		switch (linear->clockwise)
		{
		case MoveStateClockwise::Clockwise:
			return MoveState::LinearCw;
		case MoveStateClockwise::CounterClockwise:
			return MoveState::LinearCcw;
		// An undefined direction still counts as a state here, unlike for the orbit and exit tags
		// below.
		default:
			return MoveState::Linear;
		}
	}
	if (const auto* orbit = registry.TryGet<MoveStateOrbitTag>(walker))
	{
		if (orbit->clockwise == MoveStateClockwise::Clockwise)
		{
			return MoveState::OrbitCw;
		}
		if (orbit->clockwise == MoveStateClockwise::CounterClockwise)
		{
			// An orbit tag without a direction falls through, so an exit tag on the same walker
			// can still decide.
			return MoveState::OrbitCcw;
		}
	}
	if (const auto* exit = registry.TryGet<MoveStateExitCircleTag>(walker))
	{
		if (exit->clockwise == MoveStateClockwise::Clockwise)
		{
			return MoveState::ExitCircleCw;
		}
		if (exit->clockwise == MoveStateClockwise::CounterClockwise)
		{
			return MoveState::ExitCircleCcw;
		}
	}
	return std::nullopt;
}

std::string_view MoveStateName(MoveState state)
{
	// Indexed by the enum's value, so both must keep the same order; note that EXIT_CIRCLE_CCW (8)
	// comes before EXIT_CIRCLE_CW (9), the reverse of the orbit pair.
	static constexpr std::array<std::string_view, 10> k_Names {
		"ARRIVED",    "FINAL_STEP", "STEP_THROUGH", "LINEAR",          "LINEAR_CW",
		"LINEAR_CCW", "ORBIT_CW",   "ORBIT_CCW",    "EXIT_CIRCLE_CCW", "EXIT_CIRCLE_CW",
	};
	const auto index = static_cast<std::size_t>(state);
	// A value of 10 or more gives an empty name.
	return index < k_Names.size() ? k_Names[index] : std::string_view {};
}

} // namespace velmorand::ecs::systems
