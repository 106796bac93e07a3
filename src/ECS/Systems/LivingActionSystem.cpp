/*
 * Steps the villagers' state machine and turns a layer's current state into calls on its row of
 * the state table. Update and the Call methods pick the row from the state stored at that moment,
 * while SetState works with the old state's row and stores the new state last. Slots are tested
 * for null before they are called, and a layer or state outside its table throws instead of
 * reading past the array.
 */
#include "ECS/Systems/LivingActionSystem.h"

#include "Common/Subscript.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "ECS/Systems/LivingActionStateTable.h"
#include "Locator.h"

namespace velmorand::ecs::systems
{

using components::LivingAction;

namespace
{

VillagerStates& Layer(LivingAction& action, uint8_t layer)
{
	return CheckedAt(action.states, layer);
}

const LivingActionStateEntry& RowOf(const LivingAction& action, uint8_t layer)
{
	return LivingActionStateRow(CheckedAt(action.states, layer));
}

} // namespace

void LivingActionSystem::Update()
{
	auto& registry = Locator::ecsRegistry.value();
	// Named so that it lives until Update returns; an unnamed temporary would end at once, before
	// any callback could log through it.
	const AiLoggerForTurn aiLogger;

	if (auto* storage = registry.FindStorage<LivingAction>())
	{
		for (std::size_t i = 0; i < storage->Size(); ++i)
		{
			// Counting comes before the callbacks, so a state set between two updates starts at 0
			// and is seen as 1 in its first turn.
			++storage->GetAt(i).turnsSinceStateChange; // wraps at 65535
		}
	}

	// Each pass looks the row up afresh: an earlier pass or villager may have changed
	// the state.
	const auto villagers = registry.View<components::Villager, LivingAction>();
	villagers.Each(
	    [](components::Villager&, LivingAction& action)
	    {
		    if (const auto validate = RowOf(action, LivingAction::Top).validate)
		    {
			    // The result is dropped: a false here does not keep the state function from
			    // running in the last pass.
			    validate(action);
		    }
	    });
	villagers.Each(
	    [](components::Villager&, LivingAction& action)
	    {
		    if (const auto validate = RowOf(action, LivingAction::Final).validate)
		    {
			    validate(action);
		    }
	    });
	villagers.Each(
	    [](components::Villager&, LivingAction& action)
	    {
		    if (const auto state = RowOf(action, LivingAction::Top).state)
		    {
			    state(action);
		    }
	    });
}

VillagerStates LivingActionSystem::GetState(const LivingAction& action, uint8_t layer) const
{
	return CheckedAt(action.states, layer);
}

void LivingActionSystem::SetState(LivingAction& action, uint8_t layer, VillagerStates newState, bool skipTransition)
{
	// Looked up before the test below, so a layer of 3 or more throws, while layers 1 and 2 are
	// merely ignored.
	auto& current = Layer(action, layer);
	const auto old = current;
	if (old == newState || layer != LivingAction::Top)
	{
		return;
	}
	action.turnsSinceStateChange = 0;
	action.loggedWarnings = 0; // entering a state again reports it again
	if (!skipTransition)
	{
		// Leaving state 255 needs skipTransition, because that state has no row and the lookup
		// throws.
		const auto& row = LivingActionStateRow(old);
		// Both callbacks run while the action still holds the old state; a state they write to
		// this layer themselves is overwritten by newState below.
		const bool exitHandled = row.exitState != nullptr && row.exitState(action);
		if (!exitHandled && row.entryState != nullptr)
		{
			row.entryState(action, old, newState);
		}
	}
	current = newState;
}

uint32_t LivingActionSystem::CallState(LivingAction& action, uint8_t layer)
{
	const auto function = RowOf(action, layer).state;
	return function != nullptr ? function(action) : 0;
}

// The row comes from the layer's current state; from and to are only handed on. False means an
// empty slot or a callback that returned false.
bool LivingActionSystem::CallEntryState(LivingAction& action, uint8_t layer, VillagerStates from, VillagerStates to)
{
	const auto function = RowOf(action, layer).entryState;
	return function != nullptr && function(action, from, to);
}

bool LivingActionSystem::CallExitState(LivingAction& action, uint8_t layer)
{
	const auto function = RowOf(action, layer).exitState;
	return function != nullptr && function(action);
}

int32_t LivingActionSystem::CallTransitionAnimation(LivingAction& action, uint8_t layer)
{
	const auto function = RowOf(action, layer).transitionAnimation;
	// An empty slot gives -1, so it stays distinct from a callback that returns 0.
	return function != nullptr ? function(action) : -1;
}

bool LivingActionSystem::CallValidate(LivingAction& action, uint8_t layer)
{
	const auto function = RowOf(action, layer).validate;
	return function != nullptr && function(action);
}

} // namespace velmorand::ecs::systems
