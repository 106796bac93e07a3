/*
 * Supplies the handlers a villager's action runs for its state, and the state names used in log
 * lines. A table built at compile time has one row per state: each row starts with placeholder
 * handlers that log and return 0, false or -1, then the rows of INVALID_STATE and CREATED are
 * replaced. The state's numeric value indexes both the table and the name list, so their order
 * must follow the enum. The handlers share a per-thread logger pointer, set for the lifetime of an
 * AiLoggerForTurn, and a record in each action of the warnings already written for its current
 * state.
 */
#include "ECS/Systems/LivingActionStateTable.h"

#include "Common/Log.h"
#include "Common/Subscript.h"
#include "ECS/Registry.h"
#include "ECS/Systems/LivingActionSystem.h"
#include "Locator.h"

namespace velmorand::ecs::systems
{

using components::LivingAction;

namespace
{

// The logger the default functions write to: the one Update fetched for this turn,
// so a turn of thousands of villagers looks the logger up once.
thread_local spdlog::logger* t_turnAiLogger = nullptr;

// Inside a turn the AiLoggerForTurn object owns the logger and the holder stays empty. Outside one
// the logger is fetched here and the caller's holder keeps it alive, so the holder must live at
// least as long as the returned reference is used.
spdlog::logger& AiLogger(std::shared_ptr<spdlog::logger>& holder)
{
	if (t_turnAiLogger != nullptr)
	{
		return *t_turnAiLogger;
	}
	holder = Log("ai");
	return *holder;
}

// The raw id of the villager that owns the action, printed signed (-1: no owner).
int32_t OwnerId(const LivingAction& action)
{
	// The owner is found from the component reference itself, so the handlers have to be given the
	// action stored in the registry and not a copy of it. Without a registry the result is the
	// null entity.
	const auto owner = Locator::ecsRegistry ? Locator::ecsRegistry.value().ToEntity(action) : registry::null;
	return static_cast<int32_t>(static_cast<uint32_t>(owner));
}

// Reads the Top layer whatever layer the calling handler was run for.
std::string_view TopName(const LivingAction& action)
{
	return VillagerStateName(action.states[LivingAction::Top]);
}

// The per-state warnings, one bit each in LivingAction::loggedWarnings.
enum TodoWarning : uint8_t
{
	// Each value must be a separate bit, since FirstInState tests and sets them in one mask. The
	// highest in use is 64, so the 8-bit type has room for one more, 128. Entry and exit functions
	// have no bit here because their placeholders log on each call.
	k_StateWarning = 1 << 0,
	k_SaveWarning = 1 << 1,
	k_LoadWarning = 1 << 2,
	k_Field0x50Warning = 1 << 3,
	k_Field0x60Warning = 1 << 4,
	k_TransitionAnimationWarning = 1 << 5,
	k_ValidateWarning = 1 << 6, // both layers' validate: the text names the Top state either way
};

// True the first time the warning comes up since the Top layer took its state;
// marks it written. A state written into the layer directly (the debug editor)
// counts as entered as well.
bool FirstInState(LivingAction& action, TodoWarning warning)
{
	const auto top = action.states[LivingAction::Top];
	// The record belongs to one state at a time. When the Top state differs from the one recorded,
	// the bits of the old state are dropped, so the new state can report everything again.
	if (action.loggedState != top)
	{
		action.loggedState = top;
		action.loggedWarnings = 0;
	}
	// Starting from 0, a state warning sets bit 1 and a save warning makes the mask 3. A second
	// state warning finds 3 & 1 nonzero and returns false, so nothing is written until the Top
	// state changes.
	if ((action.loggedWarnings & warning) != 0)
	{
		return false;
	}
	action.loggedWarnings |= warning;
	return true;
}

// One warning "Villager #<id>: TODO: Unimplemented <what>: <Top state>", once per
// state entered, with the owner looked up only when the record is written.
#define VELMORAND_TODO_WARNING(action, warning, what)                                                                  \
	do                                                                                                                 \
	{                                                                                                                  \
		std::shared_ptr<spdlog::logger> holder;                                                                        \
		auto& logger = AiLogger(holder);                                                                               \
		if (logger.should_log(spdlog::level::warn) && FirstInState(action, warning))                                   \
		{                                                                                                              \
			SPDLOG_LOGGER_WARN(&logger, "Villager #{}: TODO: Unimplemented " what ": {}", OwnerId(action),             \
			                   TopName(action));                                                                       \
		}                                                                                                              \
	} while (false)

uint32_t DefaultState(LivingAction& action)
{
	// The macro asks should_log before FirstInState, and that order matters: while warnings are
	// filtered out no bit is used up, so the message still appears if the level is lowered later
	// in the same state. Its last argument is joined to the format text and must be a string
	// literal.
	VELMORAND_TODO_WARNING(action, k_StateWarning, "state function");
	return 0;
}

// Names both ends of the transition, which the once-per-state record could not tell apart, so this
// one is written on each call.
bool DefaultEntryState(LivingAction& action, VillagerStates from, VillagerStates to)
{
	std::shared_ptr<spdlog::logger> holder;
	auto& logger = AiLogger(holder);
	// Checking the level first avoids the registry lookup in OwnerId and the two name lookups when
	// the record would be thrown away.
	if (logger.should_log(spdlog::level::warn))
	{
		SPDLOG_LOGGER_WARN(&logger, "Villager #{}: TODO: Unimplemented entry state function ({} -> {})",
		                   OwnerId(action), VillagerStateName(from), VillagerStateName(to));
	}
	return false;
}

// Like the entry placeholder, this logs on each call and leaves the action's warning record
// untouched.
bool DefaultExitState(LivingAction& action)
{
	std::shared_ptr<spdlog::logger> holder;
	auto& logger = AiLogger(holder);
	if (logger.should_log(spdlog::level::warn))
	{
		SPDLOG_LOGGER_WARN(&logger, "Villager #{}: TODO: Unimplemented exit state function)", OwnerId(action));
	}
	return false;
}

bool DefaultSaveState(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_SaveWarning, "save state function");
	return false;
}

bool DefaultLoadState(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_LoadWarning, "load state function");
	return false;
}

// Has its own bit, separate from field0x60, so a state that runs both handlers gets one line for
// each.
bool DefaultField0x50State(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_Field0x50Warning, "field0x50 state function");
	return false;
}

bool DefaultField0x60State(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_Field0x60Warning, "field0x60 state function");
	return false;
}

// Returns -1 where the other placeholders return 0 or false, so a caller must be ready for a
// negative result.
int32_t DefaultTransitionAnimation(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_TransitionAnimationWarning, "transition animation function");
	return -1;
}

bool DefaultValidate(LivingAction& action)
{
	VELMORAND_TODO_WARNING(action, k_ValidateWarning, "validate function");
	return false;
}

#undef VELMORAND_TODO_WARNING

// The functions are matched to the entry's members by position. Several share the signature
// bool(LivingAction&), so swapping two of them would still compile and only show up as the wrong
// handler being run; the order here has to follow the entry type's declaration.
constexpr LivingActionStateEntry k_DefaultRow {
	DefaultState,          DefaultEntryState,     DefaultExitState,           DefaultSaveState, DefaultLoadState,
	DefaultField0x50State, DefaultField0x60State, DefaultTransitionAnimation, DefaultValidate,
};

constexpr std::array<LivingActionStateEntry, k_VillagerStatesCount> MakeTable()
{
	std::array<LivingActionStateEntry, k_VillagerStatesCount> table {};
	// The defaults go in first because the assignments after the loop replace whole rows; run the
	// other way round, the loop would wipe them out. A state without an assignment below keeps all
	// nine placeholders.
	for (auto& row : table)
	{
		row = k_DefaultRow;
	}
	// Assigning a new entry replaces the complete row, so none of the default handlers remain.
	// Members not listed get whatever the entry type gives them by itself, and do not log the
	// placeholder warnings.
	table[static_cast<uint8_t>(VillagerStates::INVALID_STATE)] = LivingActionStateEntry { VillagerInvalidState };
	auto& created = table[static_cast<uint8_t>(VillagerStates::CREATED)];
	created = LivingActionStateEntry { VillagerCreated };
	// Of the placeholders, CREATED takes back only this one, so calling it logs the field0x50
	// warning once for the state and returns false. To give a further state its own handlers, add
	// its assignments here before the table is returned.
	created.field0x50State = DefaultField0x50State;
	return table;
}

} // namespace

// Constant-initialised: complete before any code runs.
constinit const std::array<LivingActionStateEntry, k_VillagerStatesCount> LivingActionStateTable = MakeTable();

// The reference points into a constant table with static lifetime, so a caller may keep it. It
// describes the state passed in and does not follow later changes of an action's state.
const LivingActionStateEntry& LivingActionStateRow(VillagerStates state)
{
	return CheckedAt(LivingActionStateTable, static_cast<uint8_t>(state));
}

// The view refers to a string literal and stays valid for the whole run. The numeric value of the
// state is the position in the list, the same index that selects the handler row.
std::string_view VillagerStateName(VillagerStates state)
{
	return CheckedAt(k_VillagerStateStrings, static_cast<uint8_t>(state));
}

// Reports the problem but does not change the state, so a villager left in it logs an error on
// each call. The once-per-state record is not used here.
uint32_t VillagerInvalidState(LivingAction& action)
{
	std::shared_ptr<spdlog::logger> holder;
	auto& logger = AiLogger(holder);
	if (logger.should_log(spdlog::level::err))
	{
		SPDLOG_LOGGER_ERROR(&logger, "Villager #{}: Stuck in an invalid state", OwnerId(action));
	}
	return 0;
}

// Counts down one per call and changes state on the first call that finds zero. With a counter of
// 2, the first call leaves 1, the second leaves 0 and the third moves the villager on; with 0, the
// first call does. Testing for zero before the decrement also keeps the counter from going below
// it.
uint32_t VillagerCreated(LivingAction& action)
{
	if (action.turnsUntilNextStateChange != 0)
	{
		--action.turnsUntilNextStateChange;
	}
	else
	{
		// The change goes through the living action system instead of writing to the states array
		// here. Only the Top layer is asked to change.
		Locator::livingActionSystem.value().SetState(action, LivingAction::Top, VillagerStates::DECIDE_WHAT_TO_DO,
		                                             false);
	}
	return 0;
}

// Remembers the pointer that was in place, so these objects can be nested: the inner one takes
// over and the outer one's logger comes back afterwards. The pointer is per thread, so other
// threads are not affected and the object must be destroyed on the thread that made it.
AiLoggerForTurn::AiLoggerForTurn() : _logger(Log("ai")), _previous(t_turnAiLogger)
{
	t_turnAiLogger = _logger.get();
}

AiLoggerForTurn::~AiLoggerForTurn()
{
	// Runs before the members are destroyed, so the shared pointer still holds the logger while
	// the thread's pointer is switched back, and handlers are not left with a dangling one. Nested
	// objects must end in reverse order of creation, as local variables do.
	t_turnAiLogger = _previous;
}

// A name's position is the numeric value of its state: INVALID_STATE is at 0, MOVE_TO_POS at 1.
// Leaving out or inserting a name in the middle would shift all later ones and mislabel those
// states in the log. The compiler rejects too many names, but too few would compile and leave
// empty views at the end, so a new state needs its name added here at the matching place.
constinit const std::array<std::string_view, k_VillagerStatesCount> k_VillagerStateStrings = {
	"INVALID_STATE",
	"MOVE_TO_POS",
	"MOVE_TO_OBJECT",
	"MOVE_ON_STRUCTURE",
	"IN_SCRIPT",
	"IN_DANCE",
	"FLEEING_FROM_OBJECT_REACTION",
	"LOOKING_AT_OBJECT_REACTION",
	"FOLLOWING_OBJECT_REACTION",
	"INSPECT_OBJECT_REACTION",
	"FLYING",
	"LANDED",
	"LOOK_AT_FLYING_OBJECT_REACTION",
	"SET_DYING",
	"DYING",
	"DEAD",
	"DROWNING",
	"DOWNED",
	"BEING_EATEN",
	"GOTO_FOOD_REACTION",
	"ARRIVES_AT_FOOD_REACTION",
	"GOTO_WOOD_REACTION",
	"ARRIVES_AT_WOOD_REACTION",
	"WAIT_FOR_ANIMATION",
	"IN_HAND",
	"GOTO_PICKUP_BALL_REACTION",
	"ARRIVES_AT_PICKUP_BALL_REACTION",
	"MOVE_IN_FLOCK",
	"MOVE_ALONG_PATH",
	"MOVE_ON_PATH",
	"FLEEING_AND_LOOKING_AT_OBJECT_REACTION",
	"GOTO_STORAGE_PIT_FOR_DROP_OFF",
	"ARRIVES_AT_STORAGE_PIT_FOR_DROP_OFF",
	"GOTO_STORAGE_PIT_FOR_FOOD",
	"ARRIVES_AT_STORAGE_PIT_FOR_FOOD",
	"ARRIVES_AT_HOME_WITH_FOOD",
	"GO_HOME",
	"ARRIVES_HOME",
	"AT_HOME",
	"ARRIVES_AT_STORAGE_PIT_FOR_BUILDING_MATERIALS",
	"ARRIVES_AT_BUILDING_SITE",
	"BUILDING",
	"GOTO_STORAGE_PIT_FOR_WORSHIP_SUPPLIES",
	"ARRIVES_AT_STORAGE_PIT_FOR_WORSHIP_SUPPLIES",
	"GOTO_WORSHIP_SITE_WITH_SUPPLIES",
	"MOVE_TO_WORSHIP_SITE_WITH_SUPPLIES",
	"ARRIVES_AT_WORSHIP_SITE_WITH_SUPPLIES",
	"FORESTER_MOVE_TO_FOREST",
	"FORESTER_GOTO_FOREST",
	"FORESTER_ARRIVES_AT_FOREST",
	"FORESTER_CHOPS_TREE",
	"FORESTER_CHOPS_TREE_FOR_BUILDING",
	"FORESTER_FINISHED_FORESTERING",
	"ARRIVES_AT_BIG_FOREST",
	"ARRIVES_AT_BIG_FOREST_FOR_BUILDING",
	"FISHERMAN_ARRIVES_AT_FISHING",
	"FISHING",
	"WAIT_FOR_COUNTER",
	"GOTO_WORSHIP_SITE_FOR_WORSHIP",
	"ARRIVES_AT_WORSHIP_SITE_FOR_WORSHIP",
	"WORSHIPPING_AT_WORSHIP_SITE",
	"GOTO_ALTAR_FOR_REST",
	"ARRIVES_AT_ALTAR_FOR_REST",
	"AT_ALTAR_REST",
	"AT_ALTAR_FINISHED_REST",
	"RESTART_WORSHIPPING_AT_WORSHIP_SITE",
	"RESTART_WORSHIPPING_CREATURE",
	"FARMER_ARRIVES_AT_FARM",
	"FARMER_PLANTS_CROP",
	"FARMER_DIGS_UP_CROP",
	"MOVE_TO_FOOTBALL_PITCH_CONSTRUCTION",
	"FOOTBALL_WALK_TO_POSITION",
	"FOOTBALL_WAIT_FOR_KICK_OFF",
	"FOOTBALL_ATTACKER",
	"FOOTBALL_GOALIE",
	"FOOTBALL_DEFENDER",
	"FOOTBALL_WON_GOAL",
	"FOOTBALL_LOST_GOAL",
	"START_MOVE_TO_PICK_UP_BALL_FOR_DEAD_BALL",
	"ARRIVED_AT_PICK_UP_BALL_FOR_DEAD_BALL",
	"ARRIVED_AT_PUT_DOWN_BALL_FOR_DEAD_BALL_START",
	"ARRIVED_AT_PUT_DOWN_BALL_FOR_DEAD_BALL_END",
	"FOOTBALL_MATCH_PAUSED",
	"FOOTBALL_WATCH_MATCH",
	"FOOTBALL_MEXICAN_WAVE",
	"CREATED",
	"ARRIVES_IN_ABODE_TO_TRADE",
	"ARRIVES_IN_ABODE_TO_PICK_UP_EXCESS",
	"MAKE_SCARED_STIFF",
	"SCARED_STIFF",
	"WORSHIPPING_CREATURE",
	"SHEPHERD_LOOK_FOR_FLOCK",
	"SHEPHERD_MOVE_FLOCK_TO_WATER",
	"SHEPHERD_MOVE_FLOCK_TO_FOOD",
	"SHEPHERD_MOVE_FLOCK_BACK",
	"SHEPHERD_DECIDE_WHAT_TO_DO_WITH_FLOCK",
	"SHEPHERD_WAIT_FOR_FLOCK",
	"SHEPHERD_SLAUGHTER_ANIMAL",
	"SHEPHERD_FETCH_STRAY",
	"SHEPHERD_GOTO_FLOCK",
	"HOUSEWIFE_AT_HOME",
	"HOUSEWIFE_GOTO_STORAGE_PIT",
	"HOUSEWIFE_ARRIVES_AT_STORAGE_PIT",
	"HOUSEWIFE_PICKUP_FROM_STORAGE_PIT",
	"HOUSEWIFE_RETURN_HOME_WITH_FOOD",
	"HOUSEWIFE_MAKE_DINNER",
	"HOUSEWIFE_SERVES_DINNER",
	"HOUSEWIFE_CLEARS_AWAY_DINNER",
	"HOUSEWIFE_DOES_HOUSEWORK",
	"HOUSEWIFE_GOSSIPS_AROUND_STORAGE_PIT",
	"HOUSEWIFE_STARTS_GIVING_BIRTH",
	"HOUSEWIFE_GIVING_BIRTH",
	"HOUSEWIFE_GIVEN_BIRTH",
	"CHILD_AT_CRECHE",
	"CHILD_FOLLOWS_MOTHER",
	"CHILD_BECOMES_ADULT",
	"SITS_DOWN_TO_DINNER",
	"EAT_FOOD",
	"EAT_FOOD_AT_HOME",
	"GOTO_BED_AT_HOME",
	"SLEEPING_AT_HOME",
	"WAKE_UP_AT_HOME",
	"START_HAVING_SEX",
	"HAVING_SEX",
	"STOP_HAVING_SEX",
	"START_HAVING_SEX_AT_HOME",
	"HAVING_SEX_AT_HOME",
	"STOP_HAVING_SEX_AT_HOME",
	"WAIT_FOR_DINNER",
	"HOMELESS_START",
	"VAGRANT_START",
	"MORN_DEATH",
	"PERFORM_INSPECTION_REACTION",
	"APPROACH_OBJECT_REACTION",
	"INITIALISE_TELL_OTHERS_ABOUT_OBJECT",
	"TELL_OTHERS_ABOUT_INTERESTING_OBJECT",
	"APPROACH_VILLAGER_TO_TALK_TO",
	"TELL_PARTICULAR_VILLAGER_ABOUT_OBJECT",
	"INITIALISE_LOOK_AROUND_FOR_VILLAGER_TO_TELL",
	"LOOK_AROUND_FOR_VILLAGER_TO_TELL",
	"MOVE_TOWARDS_OBJECT_TO_LOOK_AT",
	"INITIALISE_IMPRESSED_REACTION",
	"PERFORM_IMPRESSED_REACTION",
	"INITIALISE_FIGHT_REACTION",
	"PERFORM_FIGHT_REACTION",
	"HOMELESS_EAT_DINNER",
	"INSPECT_CREATURE_REACTION",
	"PERFORM_INSPECT_CREATURE_REACTION",
	"APPROACH_CREATURE_REACTION",
	"INITIALISE_BEWILDERED_BY_MAGIC_TREE_REACTION",
	"PERFORM_BEWILDERED_BY_MAGIC_TREE_REACTION",
	"TURN_TO_FACE_MAGIC_TREE",
	"LOOK_AT_MAGIC_TREE",
	"DANCE_FOR_EDITING_PURPOSES",
	"MOVE_TO_DANCE_POS",
	"INITIALISE_RESPECT_CREATURE_REACTION",
	"PERFORM_RESPECT_CREATURE_REACTION",
	"FINISH_RESPECT_CREATURE_REACTION",
	"APPROACH_HAND_REACTION",
	"FLEEING_FROM_CREATURE_REACTION",
	"TURN_TO_FACE_CREATURE_REACTION",
	"WATCH_FLYING_OBJECT_REACTION",
	"POINT_AT_FLYING_OBJECT_REACTION",
	"DECIDE_WHAT_TO_DO",
	"INTERACT_DECIDE_WHAT_TO_DO",
	"EAT_OUTSIDE",
	"RUN_AWAY_FROM_OBJECT_REACTION",
	"MOVE_TOWARDS_CREATURE_REACTION",
	"AMAZED_BY_MAGIC_SHIELD_REACTION",
	"VILLAGER_GOSSIPS",
	"CHECK_INTERACT_WITH_ANIMAL",
	"CHECK_INTERACT_WITH_WORSHIP_SITE",
	"CHECK_INTERACT_WITH_ABODE",
	"CHECK_INTERACT_WITH_FIELD",
	"CHECK_INTERACT_WITH_FISH_FARM",
	"CHECK_INTERACT_WITH_TREE",
	"CHECK_INTERACT_WITH_BALL",
	"CHECK_INTERACT_WITH_POT",
	"CHECK_INTERACT_WITH_FOOTBALL",
	"CHECK_INTERACT_WITH_VILLAGER",
	"CHECK_INTERACT_WITH_MAGIC_LIVING",
	"CHECK_INTERACT_WITH_ROCK",
	"ARRIVES_AT_ROCK_FOR_WOOD",
	"GOT_WOOD_FROM_ROCK",
	"REENTER_BUILDING_STATE",
	"ARRIVE_AT_PUSH_OBJECT",
	"TAKE_WOOD_FROM_TREE",
	"TAKE_WOOD_FROM_POT",
	"TAKE_WOOD_FROM_TREE_FOR_BUILDING",
	"TAKE_WOOD_FROM_POT_FOR_BUILDING",
	"SHEPHERD_TAKE_ANIMAL_FOR_SLAUGHTER",
	"SHEPHERD_TAKES_CONTROL_OF_FLOCK",
	"SHEPHERD_RELEASES_CONTROL_OF_FLOCK",
	"DANCE_BUT_NOT_WORSHIP",
	"FAINTING_REACTION",
	"START_CONFUSED_REACTION",
	"CONFUSED_REACTION",
	"AFTER_TAP_ON_ABODE",
	"WEAK_ON_GROUND",
	"SCRIPT_WANDER_AROUND_POSITION",
	"SCRIPT_PLAY_ANIM",
	"GO_TOWARDS_TELEPORT_REACTION",
	"TELEPORT_REACTION",
	"DANCE_WHILE_REACTING",
	"CONTROLLED_BY_CREATURE",
	"POINT_AT_DEAD_PERSON",
	"GO_TOWARDS_DEAD_PERSON",
	"LOOK_AT_DEAD_PERSON",
	"MOURN_DEAD_PERSON",
	"NOTHING_TO_DO",
	"ARRIVES_AT_WORKSHOP_FOR_DROP_OFF",
	"ARRIVES_AT_STORAGE_PIT_FOR_WORKSHOP_MATERIALS",
	"SHOW_POISONED",
	"HIDING_AT_WORSHIP_SITE",
	"CROWD_REACTION",
	"REACT_TO_FIRE",
	"PUT_OUT_FIRE_BY_BEATING",
	"PUT_OUT_FIRE_WITH_WATER",
	"GET_WATER_TO_PUT_OUT_FIRE",
	"ON_FIRE",
	"MOVE_AROUND_FIRE",
	"DISCIPLE_NOTHING_TO_DO",
	"FOOTBALL_MOVE_TO_BALL",
	"ARRIVES_AT_STORAGE_PIT_FOR_TRADER_PICK_UP",
	"ARRIVES_AT_STORAGE_PIT_FOR_TRADER_DROP_OFF",
	"BREEDER_DISCIPLE",
	"MISSIONARY_DISCIPLE",
	"REACT_TO_BREEDER",
	"SHEPHERD_CHECK_ANIMAL_FOR_SLAUGHTER",
	"INTERACT_DECIDE_WHAT_TO_DO_FOR_OTHER_VILLAGER",
	"ARTIFACT_DANCE",
	"FLEEING_FROM_PREDATOR_REACTION",
	"WAIT_FOR_WOOD",
	"INSPECT_OBJECT",
	"GO_HOME_AND_CHANGE",
	"WAIT_FOR_MATE",
	"GO_AND_HIDE_IN_NEARBY_BUILDING",
	"LOOK_TO_SEE_IF_IT_IS_SAFE",
	"SLEEP_IN_TENT",
	"PAUSE_FOR_A_SECOND",
	"PANIC_REACTION",
	"GET_FOOD_AT_WORSHIP_SITE",
	"GOTO_CONGREGATE_IN_TOWN_AFTER_EMERGENCY",
	"CONGREGATE_IN_TOWN_AFTER_EMERGENCY",
	"SCRIPT_IN_CROWD",
	"GO_AND_CHILLOUT_OUTSIDE_HOME",
	"SIT_AND_CHILLOUT",
	"SCRIPT_GO_AND_MOVE_ALONG_PATH",
	"RESTART_MEETING",
	"ARRIVES_AT_SCAFFOLD_FOR_PICKUP",
	"ARRIVES_AT_BUILDING_SITE_WITH_SCAFFOLD",
	"MOVE_SCAFFOLD_TO_BUILDING_SITE",
	"GOTO_ABODE_BURNING_REACTION",
	"ARRIVES_AT_ABODE_BURNING_REACTION",
	"REPAIRS_ABODE",
};

} // namespace velmorand::ecs::systems
