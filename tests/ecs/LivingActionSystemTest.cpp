/*
 * Drives the state machine for living actions and checks the states, turn counters and "ai" log
 * text it leaves behind. The fixture puts a new registry and system into the Locator for each of
 * its tests. Tests create entities with a starting action, run turns through Update or call the
 * system directly, then read the component back. Much of the behaviour shows only in the log, so a
 * capture is opened before the calls under test and its whole text compared, which also catches
 * extra lines.
 */
#include "ECS/Systems/LivingActionSystem.h"

#include "ECS/Components/LivingAction.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "ECS/Systems/LivingActionStateTable.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace velmorand::ecs::systems
{
namespace
{

using components::LivingAction;
using components::Villager;
using registry::Entity;
using VS = VillagerStates;

class LivingActions : public ::testing::Test
{
protected:
	// The raw pointers kept here refer to objects owned by the Locator, so they are valid only
	// until TearDown resets it.
	void SetUp() override
	{
		testing::EnsureLoggers();
		registry = &Locator::ecsRegistry.emplace();
		system = &Locator::livingActionSystem.emplace<LivingActionSystem>();
	}
	void TearDown() override
	{
		// Reset in the reverse of the order of SetUp, so the system is gone before the registry.
		Locator::livingActionSystem.reset();
		Locator::ecsRegistry.reset();
	}

	// Both components matter: an action without a Villager only has its turns counted, and none of
	// the row functions log for it.
	Entity MakeVillager(LivingAction action)
	{
		const auto entity = registry->Create();
		registry->Emplace<Villager>(entity);
		registry->Emplace<LivingAction>(entity, action);
		return entity;
	}
	// Looks the component up on each call, so no test has to hold a reference while the registry
	// changes.
	LivingAction& ActionOf(Entity entity) { return registry->Get<LivingAction>(entity); }

	Registry* registry = nullptr;
	LivingActionSystem* system = nullptr;
};

// The log prints ids as signed 32-bit numbers. An id with all bits set comes out as -1, which is
// the number seen for an action that no entity owns.
int32_t Signed(Entity entity)
{
	return static_cast<int32_t>(static_cast<uint32_t>(entity));
}

TEST_F(LivingActions, CreatedCountsDownThenDecidesAndLogsTheDefaultRow)
{
	// A recycled id, so the printed number carries the version bits.
	registry->Destroy(registry->Create());
	// The states stand in the order Top, Final, Previous; then come the turns left until the
	// change (3) and the turns since the last one (0).
	const auto villager = MakeVillager({ { VS::CREATED, VS::INVALID_STATE, VS::INVALID_STATE }, 3, 0 });
	// The bits from 20 up hold the version. They are non-zero only if the destroyed slot was
	// reused, so this guards the setup itself.
	ASSERT_NE(static_cast<uint32_t>(villager) >> 20, 0u);

	const testing::LogCapture log("ai");
	for (uint16_t turn = 1; turn <= 3; ++turn)
	{
		// The two counters move in opposite directions: 2 and 1, then 1 and 2, then 0 and 3.
		// Reaching 0 does not change the state yet.
		system->Update();
		EXPECT_EQ(ActionOf(villager).turnsUntilNextStateChange, 3 - turn);
		EXPECT_EQ(ActionOf(villager).turnsSinceStateChange, turn);
		EXPECT_EQ(ActionOf(villager).states[LivingAction::Top], VS::CREATED);
	}
	// The fourth update starts with the countdown at 0 and makes the change. The turn counter
	// reads 0 afterwards, so this update is not counted as a turn of the new state.
	system->Update();
	EXPECT_EQ(ActionOf(villager).states[LivingAction::Top], VS::DECIDE_WHAT_TO_DO);
	EXPECT_EQ(ActionOf(villager).turnsSinceStateChange, 0);
	EXPECT_EQ(log.Text(), "") << "CREATED has neither exit nor entry function";

	// The new state's own functions first run here, one update after it was entered, with validate
	// ahead of the state function. The log was empty until now, so the text holds this turn alone.
	system->Update();
	EXPECT_EQ(log.Text(),
	          fmt::format("[warning] Villager #{0}: TODO: Unimplemented validate function: DECIDE_WHAT_TO_DO\n"
	                      "[warning] Villager #{0}: TODO: Unimplemented state function: DECIDE_WHAT_TO_DO\n",
	                      Signed(villager)));
	EXPECT_EQ(ActionOf(villager).turnsSinceStateChange, 1);
	EXPECT_EQ(ActionOf(villager).states[LivingAction::Final], VS::INVALID_STATE);
}

TEST_F(LivingActions, DefaultRowWarnsOncePerStateEntered)
{
	// Layers left out of the braces are INVALID_STATE, so this villager has only a Top state,
	// while the next one has a Final state as well.
	const auto stays = MakeVillager({ { VS::DECIDE_WHAT_TO_DO }, 0, 0 });
	const auto moves = MakeVillager({ { VS::DECIDE_WHAT_TO_DO, VS::FISHING }, 0, 0 });
	const auto linesFor = [](Entity villager, std::string_view state)
	{
		return fmt::format("[warning] Villager #{0}: TODO: Unimplemented validate function: {1}\n"
		                   "[warning] Villager #{0}: TODO: Unimplemented state function: {1}\n",
		                   Signed(villager), state);
	};
	testing::LogCapture log("ai");
	// A hundred turns make any repeated warning show up, since the whole text must still be four
	// lines.
	for (int turn = 0; turn < 100; ++turn)
	{
		system->Update();
	}
	// One pass per layer and one for the state functions, each over every villager
	// (the last created first). The Final layer's validate repeats the Top layer's
	// text, so it adds nothing.
	EXPECT_EQ(log.Text(),
	          fmt::format("[warning] Villager #{0}: TODO: Unimplemented validate function: DECIDE_WHAT_TO_DO\n"
	                      "[warning] Villager #{1}: TODO: Unimplemented validate function: DECIDE_WHAT_TO_DO\n"
	                      "[warning] Villager #{0}: TODO: Unimplemented state function: DECIDE_WHAT_TO_DO\n"
	                      "[warning] Villager #{1}: TODO: Unimplemented state function: DECIDE_WHAT_TO_DO\n",
	                      Signed(moves), Signed(stays)));
	// Only the warnings fall silent after the first turn; the villager is still processed and its
	// turns counted.
	EXPECT_EQ(ActionOf(stays).turnsSinceStateChange, 100);

	struct Step
	{
		const char* name;
		std::function<void(LivingAction&)> change;
		const char* state; // the lines expected for `moves` after two turns
	};
	// The steps run in order on the same villager, so each starts from the state the one before it
	// left. SetState is told to skip the transition, which keeps exit and entry warnings out of
	// the expected text. The editor step writes the array directly, so that change can be noticed
	// only during Update.
	const Step steps[] = {
		{ "a new state", [&](LivingAction& a) { system->SetState(a, LivingAction::Top, VS::EAT_OUTSIDE, true); },
		  "EAT_OUTSIDE" },
		{ "back to the earlier one",
		  [&](LivingAction& a) { system->SetState(a, LivingAction::Top, VS::DECIDE_WHAT_TO_DO, true); },
		  "DECIDE_WHAT_TO_DO" },
		{ "written by the editor", [](LivingAction& a) { a.states[LivingAction::Top] = VS::FISHING; }, "FISHING" },
		{ "out and in again within a turn",
		  [&](LivingAction& a)
		  {
		      // Top is FISHING before and after this step, and no update sees DEAD. Comparing the
		      // state between turns would miss it, yet the warnings are expected again because the
		      // state was entered anew.
		      system->SetState(a, LivingAction::Top, VS::DEAD, true);
		      system->SetState(a, LivingAction::Top, VS::FISHING, true);
		  },
		  "FISHING" },
		{ "the Final layer only", [](LivingAction& a) { a.states[LivingAction::Final] = VS::DEAD; }, nullptr },
	};
	for (const auto& step : steps)
	{
		SCOPED_TRACE(step.name);
		log.Clear();
		step.change(ActionOf(moves));
		// The first update gives the warnings and the second would expose a repeat. The other
		// villager is updated too, but its state is unchanged, so it adds no text.
		system->Update();
		system->Update();
		EXPECT_EQ(log.Text(), step.state != nullptr ? linesFor(moves, step.state) : "");
	}
}

TEST_F(LivingActions, InvalidStateReportsEveryTurnAndStays)
{
	// An empty action has INVALID_STATE in all its layers.
	const auto villager = MakeVillager({});
	const testing::LogCapture log("ai");
	system->Update();
	system->Update();
	const auto line = fmt::format("[error] Villager #{}: Stuck in an invalid state\n", Signed(villager));
	// Two updates give the line twice: this error is not held back after its first appearance,
	// unlike the default row's warnings.
	EXPECT_EQ(log.Text(), line + line);
	EXPECT_EQ(ActionOf(villager).states[LivingAction::Top], VS::INVALID_STATE);
}

TEST_F(LivingActions, ActionsWithoutVillagerOnlyCountTurnsAndTheCounterWraps)
{
	const auto loner = registry->Create();
	// The counter is 16 bits wide, so 65535 + 1 gives 0 and the next turn gives 1. Top and Final
	// hold states that would log for a villager, which gives the empty log its meaning.
	registry->Emplace<LivingAction>(
	    loner, LivingAction { { VS::DECIDE_WHAT_TO_DO, VS::EAT_OUTSIDE, VS::EAT_OUTSIDE }, 0, 65535 });
	const testing::LogCapture log("ai");
	system->Update();
	EXPECT_EQ(ActionOf(loner).turnsSinceStateChange, 0);
	system->Update();
	EXPECT_EQ(ActionOf(loner).turnsSinceStateChange, 1);
	EXPECT_EQ(log.Text(), "");
}

TEST_F(LivingActions, SetStateChangesOnlyTheTopLayerToAnotherState)
{
	struct Case
	{
		const char* name;
		LivingAction before;
		uint8_t layer;
		VS newState;
		bool skipTransition;
		VS expectedLayerState;
		uint16_t expectedTurnsSince;
		const char* expectedLog; // {0} is the villager's id
	};
	// Each action starts with 9 turns since its last change, so a result of 9 means the call left
	// it alone and 0 means a real change reset it. Skipping the transition silences the exit and
	// entry functions but still changes the state and resets the counter.
	const Case cases[] = {
		{ "same state",
		  { { VS::EAT_OUTSIDE }, 0, 9 },
		  LivingAction::Top,
		  VS::EAT_OUTSIDE,
		  false,
		  VS::EAT_OUTSIDE,
		  9,
		  "" },
		{ "final layer",
		  { { VS::EAT_OUTSIDE, VS::FISHING }, 0, 9 },
		  LivingAction::Final,
		  VS::DEAD,
		  false,
		  VS::FISHING,
		  9,
		  "" },
		{ "previous layer", { {}, 0, 9 }, LivingAction::Previous, VS::DEAD, false, VS::INVALID_STATE, 9, "" },
		{ "default to default",
		  { { VS::DECIDE_WHAT_TO_DO }, 0, 9 },
		  LivingAction::Top,
		  VS::EAT_OUTSIDE,
		  false,
		  VS::EAT_OUTSIDE,
		  0,
		  "[warning] Villager #{0}: TODO: Unimplemented exit state function)\n"
		  "[warning] Villager #{0}: TODO: Unimplemented entry state function (DECIDE_WHAT_TO_DO -> EAT_OUTSIDE)\n" },
		{ "skipping the transition",
		  { { VS::DECIDE_WHAT_TO_DO }, 0, 9 },
		  LivingAction::Top,
		  VS::EAT_OUTSIDE,
		  true,
		  VS::EAT_OUTSIDE,
		  0,
		  "" },
		{ "from a row without hooks",
		  { { VS::INVALID_STATE }, 0, 9 },
		  LivingAction::Top,
		  VS::CREATED,
		  false,
		  VS::CREATED,
		  0,
		  "" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto villager = MakeVillager(c.before);
		const testing::LogCapture log("ai");
		system->SetState(ActionOf(villager), c.layer, c.newState, c.skipTransition);
		// Reads back the layer that was passed in, so the "final layer" case must still show
		// FISHING, not the requested DEAD.
		EXPECT_EQ(system->GetState(ActionOf(villager), c.layer), c.expectedLayerState);
		EXPECT_EQ(ActionOf(villager).turnsSinceStateChange, c.expectedTurnsSince);
		// The pattern comes from the table at run time, hence fmt::runtime. An empty pattern
		// ignores the id and yields an empty string.
		EXPECT_EQ(log.Text(), fmt::format(fmt::runtime(c.expectedLog), Signed(villager)));
	}
}

TEST_F(LivingActions, CallersGiveNeutralResultsForEmptySlotsAndDefaults)
{
	// Top and Final hold states whose rows lack the functions called first, while Previous holds
	// one with a default row. The layer argument can thus select either an empty slot or a
	// default.
	LivingAction unowned { { VS::CREATED, VS::INVALID_STATE, VS::DECIDE_WHAT_TO_DO } };
	testing::LogCapture log("ai");
	EXPECT_FALSE(system->CallExitState(unowned, LivingAction::Top));
	EXPECT_FALSE(system->CallEntryState(unowned, LivingAction::Top, VS::CREATED, VS::DEAD));
	EXPECT_EQ(system->CallTransitionAnimation(unowned, LivingAction::Final), -1);
	EXPECT_FALSE(system->CallValidate(unowned, LivingAction::Final));
	EXPECT_EQ(log.Text(), "");

	// An action no registry entity owns is "Villager #-1"; defaults name the Top state.
	EXPECT_EQ(system->CallTransitionAnimation(unowned, LivingAction::Previous), -1);
	EXPECT_EQ(system->CallState(unowned, LivingAction::Previous), 0u);
	EXPECT_EQ(log.Text(), "[warning] Villager #-1: TODO: Unimplemented transition animation function: CREATED\n"
	                      "[warning] Villager #-1: TODO: Unimplemented state function: CREATED\n");

	log.Clear();
	// Called straight from the row, the defaults get no layer. They name CREATED, the action's Top
	// state, although the row belongs to DECIDE_WHAT_TO_DO.
	const auto& row = LivingActionStateRow(VS::DECIDE_WHAT_TO_DO);
	EXPECT_FALSE(row.saveState(unowned));
	EXPECT_FALSE(row.loadState(unowned));
	EXPECT_FALSE(row.field0x50State(unowned));
	EXPECT_FALSE(row.field0x60State(unowned));
	EXPECT_EQ(log.Text(), "[warning] Villager #-1: TODO: Unimplemented save state function: CREATED\n"
	                      "[warning] Villager #-1: TODO: Unimplemented load state function: CREATED\n"
	                      "[warning] Villager #-1: TODO: Unimplemented field0x50 state function: CREATED\n"
	                      "[warning] Villager #-1: TODO: Unimplemented field0x60 state function: CREATED\n");
}

TEST_F(LivingActions, TheTableHasTwoSpecialRows)
{
	const auto& invalid = LivingActionStateRow(VS::INVALID_STATE);
	EXPECT_EQ(invalid.state, &VillagerInvalidState);
	EXPECT_EQ(invalid.validate, nullptr);
	EXPECT_EQ(invalid.entryState, nullptr);
	const auto& created = LivingActionStateRow(VS::CREATED);
	EXPECT_EQ(created.state, &VillagerCreated);
	EXPECT_NE(created.field0x50State, nullptr);
	EXPECT_EQ(created.exitState, nullptr);
	EXPECT_EQ(created.validate, nullptr);
	EXPECT_EQ(created.field0x60State, nullptr);
	// A sample of ordinary states: their rows have every slot filled, so the empty slots above are
	// particular to the two special rows.
	for (const auto state :
	     { VS::MOVE_TO_POS, VS::FOOTBALL_MEXICAN_WAVE, VS::ARRIVES_IN_ABODE_TO_TRADE, VS::REPAIRS_ABODE })
	{
		const auto& row = LivingActionStateRow(state);
		EXPECT_TRUE(row.state && row.entryState && row.exitState && row.saveState && row.loadState &&
		            row.field0x50State && row.field0x60State && row.transitionAnimation && row.validate);
	}
}

TEST_F(LivingActions, LayerThreeAndStateTwoFiftyFiveAreOutOfRange)
{
	// The name table has 255 entries, for values 0 to 254, so 255 is the first value past its end.
	const auto bad = static_cast<VS>(255);
	LivingAction action {};
	// The message is compared as well as the type, so a bounds check that throws other wording
	// fails here. ADD_FAILURE is reached only when the call returns normally.
	const auto expectOutOfRange = [](auto&& call)
	{
		try
		{
			call();
			ADD_FAILURE() << "no exception";
		}
		catch (const std::out_of_range& error)
		{
			EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
		}
	};
	// Valid layers are 0 to 2, so 3 is the first bad index; 255 is the largest a uint8_t can pass.
	expectOutOfRange([&] { (void)system->GetState(action, 3); });
	expectOutOfRange([&] { system->SetState(action, 3, VS::DEAD, true); });
	expectOutOfRange([&] { (void)system->CallState(action, 3); });
	expectOutOfRange([&] { (void)system->CallValidate(action, 255); });
	expectOutOfRange([&] { (void)VillagerStateName(bad); });
	expectOutOfRange([&] { (void)LivingActionStateRow(bad); });

	// With the bad value in Top, the exception must come out of Update itself and not be swallowed
	// on the way.
	MakeVillager({ { bad } });
	expectOutOfRange([&] { system->Update(); });
}

TEST(VillagerStateNames, AreIndexedByValue)
{
	// Lookup is by numeric value, so a name added or dropped in the middle would shift those after
	// it. The size and the sampled names guard against that.
	EXPECT_EQ(k_VillagerStateStrings.size(), 255u);
	EXPECT_EQ(VillagerStateName(VS::INVALID_STATE), "INVALID_STATE");
	EXPECT_EQ(VillagerStateName(VS::CREATED), "CREATED");
	EXPECT_EQ(VillagerStateName(VS::DECIDE_WHAT_TO_DO), "DECIDE_WHAT_TO_DO");
	EXPECT_EQ(VillagerStateName(VS::REPAIRS_ABODE), "REPAIRS_ABODE");
}

} // namespace
} // namespace velmorand::ecs::systems
