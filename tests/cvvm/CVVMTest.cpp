// The machine itself: its stack and tables, native calls, loading, and the faults of code.
#include "MachineFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Increment;
using velmorand::testing::Machine;
using velmorand::testing::Op;

// These tests drive the machine through its public calls and compare what it leaves behind: stack
// counters, tasks, globals, and the errors and events that the Machine fixture records. Apart from
// the stack and table checks, they assemble an image with CVVMImageBuilder and load it, and where
// code is to run they call RunTick. Natives are added before Init, and the ids they get become SYS
// operands. Jump targets and script entries are instruction indexes from 0, while script, task and
// global ids start at 1. A JMP in mode 0 yields, which keeps a looping task alive from tick to
// tick.
TEST(CVVMStack, PushAndPopRules)
{
	Machine m;
	m.Init();
	// One push more than the stack's 32 slots. The last is refused with STACK_FULL and overwrites
	// nothing, so slot 31 still holds 31, yet pushCount counts the attempt and reaches 33.
	for (int i = 0; i < 33; ++i)
	{
		m.vm.PushInt(i);
	}
	EXPECT_EQ(m.vm.GetGlobalStack().count, 32u);
	EXPECT_EQ(m.vm.GetGlobalStack().pushCount, 33u);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::STACK_FULL, "", 0 } }));
	EXPECT_EQ(m.vm.GetGlobalStack().values[31].intVal, 31);

	m.Init(); // empties the global stack, counting what it held as popped
	EXPECT_EQ(m.vm.GetGlobalStack().count, 0u);
	EXPECT_EQ(m.vm.GetGlobalStack().popCount, 32u);
	m.errors.clear();
	// Popping an empty stack gives a zero of type NONE and reports STACK_EMPTY. The attempt is
	// counted too, so popCount goes from the 32 that Init left to 33.
	const auto none = m.vm.PopWithType();
	EXPECT_EQ(none.type, DataType::NONE);
	EXPECT_EQ(none.value.uintVal, 0u);
	EXPECT_EQ(m.vm.GetGlobalStack().popCount, 33u);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::STACK_EMPTY, "", 0 } }));

	// Each component takes a slot of its own, tagged VECTOR, and they come back last first: 3, 2,
	// 1. PopFloat returns the bare number, so the tag is checked with PopWithType on the final
	// one.
	m.vm.PushVectorComponent(1.0f);
	m.vm.PushVectorComponent(2.0f);
	m.vm.PushVectorComponent(3.0f);
	EXPECT_EQ(m.vm.PopFloat(), 3.0f);
	EXPECT_EQ(m.vm.PopFloat(), 2.0f);
	const auto x = m.vm.PopWithType();
	EXPECT_EQ(x.value.floatVal, 1.0f);
	EXPECT_EQ(x.type, DataType::VECTOR);
}

// The name tables are indexed by the numeric value of their enum, so a reordered enum or table
// shows up here as a wrong text. ScriptTypeNames is looked up by key instead and may lack an
// entry, as it does for UNNAMED_32.
TEST(CVVMTables, NamesAndSuffixes)
{
	EXPECT_EQ(OpcodeNames[static_cast<size_t>(Opcode::BRKEXCEPT)], "BRKEXCEPT");
	EXPECT_EQ(DataTypeSuffixes[static_cast<size_t>(DataType::FLOAT)], "F");
	for (const auto type : { DataType::NONE, DataType::UNK2, DataType::UNK4 })
	{
		EXPECT_EQ(DataTypeSuffixes[static_cast<size_t>(type)], "");
	}
	EXPECT_FALSE(ScriptTypeNames.contains(ScriptType::UNNAMED_32));
	EXPECT_EQ(ScriptTypeNames.at(ScriptType::MULTIPLAYER_HELP_SCRIPT), "multiplayer help script");
	EXPECT_EQ(ErrorStrings[static_cast<size_t>(ErrorCode::INVALID_OPERAND)], "Invalid operand.");
}

// A loop that calls a native each tick, an async RUN of a helper that stops itself
// through its own native, and a native row without a function.
TEST(CVVMMachine, SampleProgram)
{
	Machine m;
	const uint32_t increment = m.AddNative(
	    [&m]
	    {
		    const float v = m.vm.PopFloat();
		    m.vm.PushFloat(v + 1.0f);
	    },
	    1, 1, "INCREMENT");
	const uint32_t stopSelf = m.AddNative(
	    [&m]
	    {
		    // This stops the very task whose native is still running. The machine must survive the
		    // task vanishing under the call, and must not go back to its code afterwards.
		    m.vm.StopScripts([](const std::string& name, const std::string&) { return name == "Helper"; });
		    m.vm.PushInt(77); // the task is gone: this lands on the global stack
	    },
	    0, 0, "STOP_SELF");
	// A row with a null function still keeps the stack balanced: its two arguments are popped and
	// one FLOAT zero is pushed for its result, without an error.
	const uint32_t noImpl = m.AddNative(nullptr, 2, 1, "NO_IMPL");
	m.Init();

	CVVMImageBuilder b;
	b.globals = { "Count", "Result", "HelperMark" };
	// Script ids count from 1 in the order of the AddScript calls, so 2 is Helper. Its first run
	// comes in this same tick, after Main has yielded.
	b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));                             // 0
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 1u));                           // 1 loop
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, increment));                      // 2
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u));                            // 3
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 1u));                           // 4
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 3.0f));                         // 5
	// Count is 1 after the first tick and 2 after the second, so the comparison holds and the loop
	// yields. In the third tick 3 < 3 fails and JZ goes on to 9 without yielding.
	b.Emit(Op(Opcode::LT, 0, DataType::FLOAT));                                 // 6
	b.Emit(Op(Opcode::JZ, 1, DataType::NONE, 9u));                              // 7
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 1u));                             // 8 yield
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 7.0f));                         // 9
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 8.0f));                         // 10
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, noImpl));                         // 11
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 2u));                            // 12
	b.Emit(Op(Opcode::END));                                                    // 13
	const uint32_t helper = b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 5.0f)); // 14
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 3u));                            // 15
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, stopSelf));                       // 16
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 99.0f));                        // 17 never runs
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 3u));                            // 18
	b.Emit(Op(Opcode::END));                                                    // 19
	b.AddScript("Main", 0);
	b.AddScript("Helper", helper);
	m.Load(b);
	ASSERT_EQ(m.vm.StartScript("Main", AllScriptTypes), 1u);

	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 12u); // 0..8, then the helper's 14..16
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 2 }));
	m.vm.RunTick(AllScriptTypes);
	// The second tick adds the eight instructions 1..8 to the 12 before it; the third adds seven
	// and five, which makes 32.
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 20u);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 32u); // 1..7, then 9..13
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 2, 1 }));
	EXPECT_TRUE(m.vm.GetTasks().empty());
	EXPECT_EQ(m.vm.GetTicks(), 3u);
	EXPECT_EQ(m.vm.GetHighestTaskId(), 2u);

	EXPECT_EQ(m.Global(1).type, DataType::FLOAT);
	EXPECT_EQ(m.GlobalFloat(1), 3.0f);
	// The type shows that the zero was really stored by the POP at 12, in place of the 7 and 8
	// pushed as arguments.
	EXPECT_EQ(m.Global(2).type, DataType::FLOAT);
	EXPECT_EQ(m.GlobalFloat(2), 0.0f);
	EXPECT_EQ(m.GlobalFloat(3), 5.0f);
	EXPECT_EQ(m.vm.GetGlobalStack().count, 1u);
	EXPECT_EQ(m.vm.GetGlobalStack().values[0].intVal, 77);
	EXPECT_TRUE(m.errors.empty());
	// Helper is stopped from inside its run, so "stop 2" comes before "exit 2". Main finishes by
	// END and is removed after its run, so "stop 1" follows its last "exit 1".
	EXPECT_EQ(m.events, (std::vector<std::string> { "enter 1", "exit 1", "enter 2", "stop 2", "exit 2", "enter 1",
	                                                "exit 1", "enter 1", "exit 1", "stop 1" }));
}

TEST(CVVMMachine, NativeCallsSeeFreshCountersAndBadIdsAreRefused)
{
	Machine m;
	// The 99s show that the probe ran at all: if it were never called, they would stay and the
	// checks for 0 would fail.
	uint32_t pushesSeen = 99;
	uint32_t popsSeen = 99;
	const uint32_t probe = m.AddNative(
	    [&]
	    {
		    pushesSeen = m.vm.GetCurrentStack().pushCount;
		    popsSeen = m.vm.GetCurrentStack().popCount;
	    },
	    0, 0, "PROBE");
	m.Init();
	CVVMImageBuilder b;
	// This push comes before the call and must not show in the counters that the native reads. SYS
	// starts both from zero, so they tell what the native itself pushed and popped.
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, 1));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, probe));
	// The probe has id 1, the only valid one. 0 is refused, -1 is read as 0xFFFFFFFF, and 2 lies
	// just past the table. All three errors come from one run, so a refused call does not end the
	// task.
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 0u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, -1));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 2u));
	b.Emit(Op(Opcode::END));
	b.AddScript("S", 0);
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(pushesSeen, 0u);
	EXPECT_EQ(popsSeen, 0u);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::NATIVE_FUNC_NOT_FOUND, "", 0 },
	                                                   { ErrorCode::NATIVE_FUNC_NOT_FOUND, "", 0xFFFFFFFFu },
	                                                   { ErrorCode::NATIVE_FUNC_NOT_FOUND, "", 2 } }));
}

TEST(CVVMMachine, LoadStartsAutostartScriptsAndRestartsOnReload)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("One", 0);
	b.AddScript("Two", 0);
	// With zeros for its last two arguments this script matches no type, not even under
	// AllScriptTypes, so its auto-start is reported as NO_SCRIPT_OF_TYPE.
	b.AddScript("Typeless", 0, {}, 0, 0);
	// Entries are started in list order, not by script id: Two becomes task 1 and One task 2. The
	// bad ids 0 and 4 are reported and skipped, and the entries after them are still handled.
	b.autostart = { 0, 2, 1, 4, 3 };
	m.Load(b);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::SCRIPT_ID_NOT_FOUND, "", 0 },
	                                                   { ErrorCode::SCRIPT_ID_NOT_FOUND, "", 4 },
	                                                   { ErrorCode::NO_SCRIPT_OF_TYPE, "Typeless", 0 } }));
	ASSERT_EQ(m.vm.GetTasks().size(), 2u);
	EXPECT_EQ(m.vm.GetTasks().at(1).name, "Two");
	EXPECT_EQ(m.vm.GetTasks().at(2).name, "One");
	EXPECT_EQ(m.vm.GetHighestScriptId(), 3u);
	m.vm.RunTick(AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.vm.GetTicks(), 2u);
	EXPECT_GT(m.vm.GetExecutedInstructions(), 0u);

	// Loading again stops the running tasks, resets the tick and instruction counters and starts
	// the list afresh. Task ids begin at 1 again, so the highest is 2 and not 4.
	m.Load(b);
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 1, 2 }));
	EXPECT_EQ(m.vm.GetTicks(), 0u);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 0u);
	EXPECT_EQ(m.vm.GetTasks().at(1).name, "Two");
	EXPECT_EQ(m.vm.GetHighestTaskId(), 2u);
}

// An error callback that loads another image in the middle of an auto-start list: the
// rest of the old list is not started in the new image, whose own list started once.
// Of as many scripts, the old list's next id would start one of the new image's; of
// fewer, it would read past its table.
TEST(CVVMMachine, AnImageLoadedByACallbackEndsTheAutostartOfTheOld)
{
	for (const size_t newScripts : { 3u, 1u })
	{
		CVVMImageBuilder old;
		old.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
		for (const char* name : { "OldA", "OldB", "OldC" })
		{
			old.AddScript(name, 0);
		}
		// The leading 0 names no script, and its error is what sets off the callback. Ids 3 and 2
		// are still to come at that moment: they would start New3 and New2 in the larger image,
		// and lie outside the table of the smaller.
		old.autostart = { 0, 3, 2 };
		CVVMImageBuilder next;
		next.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
		for (size_t i = 0; i < newScripts; ++i)
		{
			next.AddScript("New" + std::to_string(i + 1), 0);
		}
		next.autostart = { 1 };

		CVVM vm;
		std::vector<NativeFunction> natives;
		std::vector<ErrorCode> errors;
		vm.Initialise(
		    natives, nullptr, nullptr, nullptr,
		    [&](ErrorCode code, const std::string&, uint32_t)
		    {
			    errors.push_back(code);
			    // Only the first error loads the image. Without this check, an error raised by the
			    // second load would load it again from within itself.
			    if (errors.size() == 1)
			    {
				    EXPECT_EQ(vm.LoadFromBuffer(next.Build()), 0u);
			    }
		    },
		    nullptr, nullptr);
		// The outer load still returns 0, its success value, although the image it was given has
		// been replaced by the time it returns.
		ASSERT_EQ(vm.LoadFromBuffer(old.Build()), 0u);
		EXPECT_EQ(errors, (std::vector<ErrorCode> { ErrorCode::SCRIPT_ID_NOT_FOUND })) << newScripts;
		ASSERT_EQ(vm.GetScripts().size(), newScripts);
		std::vector<std::string> started;
		for (const auto& [id, task] : vm.GetTasks())
		{
			started.push_back(task.name);
		}
		EXPECT_EQ(started, (std::vector<std::string> { "New1" })) << newScripts << " scripts in the new image";
	}
}

TEST(CVVMMachine, RefusedImagesChangeNothing)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "G" };
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("Kept", 0);
	m.Load(b);
	m.vm.StartScript("Kept", AllScriptTypes);

	// Two kinds of refusal follow, an image with State() applied and one with a damaged first
	// byte. Each returns 1 and must leave the scripts, variables and the running task of the
	// loaded image as they were.
	auto withState = b;
	withState.State();
	EXPECT_EQ(m.vm.LoadFromBuffer(withState.Build()), 1u);
	auto broken = b.Build();
	broken[0] = 'X';
	EXPECT_EQ(m.vm.LoadFromBuffer(broken), 1u);
	EXPECT_EQ(m.vm.GetScripts().at(0).name, "Kept");
	EXPECT_EQ(m.vm.GetTasks().size(), 1u);
	// Slot 0 is the null variable and G is slot 1, so one global makes two variables. Id 2 is past
	// the end and gets the name "?".
	EXPECT_EQ(m.vm.GetVariables().size(), 2u);
	EXPECT_EQ(m.vm.GetGlobalName(0), "Null variable");
	EXPECT_EQ(m.vm.GetGlobalName(2), "?");
	EXPECT_TRUE(m.stopped.empty());
}

TEST(CVVMMachine, InitialiseAgainStopsTasksThroughTheNewCallbacks)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("S", 0);
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	std::vector<uint32_t> stoppedByNew;
	std::vector<NativeFunction> table;
	// The task is still alive here. The new stop callback hears of its end and the old one does
	// not, so callbacks are replaced before the tasks are cleared away.
	m.vm.Initialise(
	    table, nullptr, nullptr, [&](uint32_t id) { stoppedByNew.push_back(id); }, nullptr, nullptr, nullptr);
	EXPECT_EQ(stoppedByNew, (std::vector<uint32_t> { 1 }));
	EXPECT_TRUE(m.stopped.empty());
	EXPECT_TRUE(m.vm.GetScripts().empty());
	EXPECT_TRUE(m.vm.GetInstructions().empty());
	// A table passed as an lvalue is used in place, not copied, so it has to stay alive for as
	// long as the machine may call natives.
	EXPECT_EQ(&m.vm.GetFunctions(), &table);
}

TEST(CVVMMachine, RunningOffTheCodeOrAnUnknownOpcodeEndsTheTask)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::LINE));
	b.Emit(Op(static_cast<Opcode>(31)));
	// Address 100 is accepted by both the load and the start, though the code has two
	// instructions. The fault comes when the task runs, with the address as its datum.
	b.AddScript("OffTheEnd", 100);
	b.AddScript("Unknown", 0);
	m.Load(b);
	m.vm.StartScript("OffTheEnd", AllScriptTypes);
	m.vm.StartScript("Unknown", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_TRUE(m.vm.GetTasks().empty());
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 1, 2 }));
	ASSERT_EQ(m.errors.size(), 2u);
	EXPECT_EQ(m.errors[0].code, ErrorCode::INVALID_OPERAND);
	EXPECT_EQ(m.errors[0].datum, 100u);
	EXPECT_EQ(m.errors[1].code, ErrorCode::INVALID_OPERAND);
	EXPECT_EQ(m.errors[1].datum, 1u);
}

// Only the low byte of an unknown opcode may match a known one; and code loaded over
// longer code must end where the new code ends.
TEST(CVVMMachine, WideUnknownOpcodesAndTheEndOfReloadedCode)
{
	// The low bytes are 2, 30 and 255, so a dispatch that cut the opcode down to a byte could take
	// the first two for opcodes 2 and 30.
	for (const uint32_t code : { 0x102u, 0x1001Eu, 0xFFFFFFFFu })
	{
		SCOPED_TRACE(code);
		Machine m;
		m.Init();
		CVVMImageBuilder b;
		b.Emit(Op(Opcode::LINE));
		b.Emit(Op(static_cast<Opcode>(code), 0, DataType::INT, 5));
		// If the unknown opcode were skipped, this jump would yield and the task would live on,
		// which the check for an empty task table would catch.
		b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
		b.AddScript("S", 0);
		m.Load(b);
		m.vm.StartScript("S", AllScriptTypes);
		m.vm.RunTick(AllScriptTypes);
		EXPECT_TRUE(m.vm.GetTasks().empty());
		ASSERT_EQ(m.errors.size(), 1u);
		EXPECT_EQ(m.errors[0].code, ErrorCode::INVALID_OPERAND);
		EXPECT_EQ(m.errors[0].datum, 1u);
	}

	Machine m;
	m.Init();
	CVVMImageBuilder longer;
	for (int i = 0; i < 4; ++i)
	{
		longer.Emit(Op(Opcode::LINE));
	}
	longer.Emit(Op(Opcode::END));
	longer.AddScript("S", 0);
	m.Load(longer);
	// The longer code has LINE at 1 to 3 and END at 4. Were any of it left behind, the task would
	// run on to that END and finish without the expected error.
	CVVMImageBuilder shorter;
	shorter.Emit(Op(Opcode::LINE));
	shorter.AddScript("S", 0);
	m.Load(shorter);
	m.vm.StartScript("S", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_TRUE(m.vm.GetTasks().empty());
	ASSERT_EQ(m.errors.size(), 1u);
	EXPECT_EQ(m.errors[0].code, ErrorCode::INVALID_OPERAND);
	EXPECT_EQ(m.errors[0].datum, 1u);
	// The count takes in the step that faulted: LINE at 0, then the attempt at address 1.
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 2u);
}

TEST(CVVMMachine, ObjectReferences)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "G" };
	// Pushing an object adds no reference; the first event is the "add 41" of the POP that stores
	// it.
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 41u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u)); // global G holds 41
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 42u));
	// Adding before removing matters when a variable is given the object it already holds: the
	// other order could drop the last reference before the new one is taken.
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u));  // add 42, then remove 41
	b.Emit(Op(Opcode::CAST, 1, DataType::NONE, 1u)); // remove 42, G is FLOAT 0
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 7u));
	// Variable ids run on from the globals into the task's locals: 0 is the null variable, 1 is G
	// and 2 is l.
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 2u));  // local l holds 7
	b.Emit(Op(Opcode::PUSH, 1, DataType::NONE, 9u)); // names nothing: reported, FLOAT 0
	// The jump to itself yields, so the task stays in the table and its locals and stack can be
	// examined after the tick.
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 8u));
	b.AddScript("S", 0, { "l" });
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.Global(1).type, DataType::FLOAT);
	EXPECT_EQ(m.Global(1).value.floatVal, 0.0f);
	const auto& task = m.vm.GetTasks().at(1);
	EXPECT_EQ(task.locals[0].type, DataType::OBJECT);
	EXPECT_EQ(task.stack.count, 1u);
	EXPECT_EQ(task.stack.types[0], DataType::FLOAT);
	// Stopping the task releases what its locals hold, after the stop callback: "stop 1" comes
	// before "remove 7".
	m.vm.StopAllTasks();
	EXPECT_EQ(m.events, (std::vector<std::string> { "add 41", "add 42", "remove 41", "remove 42", "add 7", "error 10",
	                                                "stop 1", "remove 7" }));
	EXPECT_EQ(m.errors.back().datum, 9u);
}

TEST(CVVMMachine, GetStringStaysInsideTheData)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.AddString("first");
	b.data.push_back('x'); // a last text without its NUL
	m.Load(b);
	// The data is seven bytes: "first" with its NUL at 0 to 5, then the x at 6. An offset may fall
	// inside a text, so 2 gives "rst", and a text without a NUL ends with the data. Offset 7 and
	// beyond give an empty string.
	EXPECT_EQ(m.vm.GetString(0), "first");
	EXPECT_EQ(m.vm.GetString(2), "rst");
	EXPECT_EQ(m.vm.GetString(6), "x");
	EXPECT_EQ(m.vm.GetString(7), "");
	EXPECT_EQ(m.vm.GetString(0xFFFFFFFFu), "");
}
