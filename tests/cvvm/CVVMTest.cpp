#include "velmorand/cvvm/CVVM.h"

#include "fixtures/CVVMImageBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

// A machine bound to a small native table, recording every callback in order.
struct Machine
{
	CVVM vm;
	std::vector<NativeFunction> natives;
	std::vector<std::string> events;

	struct Error
	{
		ErrorCode code;
		std::string text;
		uint32_t datum;
		bool operator==(const Error&) const = default;
	};
	std::vector<Error> errors;
	std::vector<uint32_t> stopped;

	Machine() { natives.emplace_back(nullptr, 0, 0, "NONE"); }

	uint32_t AddNative(std::function<void()> impl, int32_t in, uint32_t out, std::string name)
	{
		natives.emplace_back(std::move(impl), in, out, std::move(name));
		return static_cast<uint32_t>(natives.size() - 1);
	}

	void Init()
	{
		vm.Initialise(
		    natives, [this](uint32_t id) { events.push_back("enter " + std::to_string(id)); },
		    [this](uint32_t id) { events.push_back("exit " + std::to_string(id)); },
		    [this](uint32_t id)
		    {
			    events.push_back("stop " + std::to_string(id));
			    stopped.push_back(id);
		    },
		    [this](ErrorCode code, const std::string& text, uint32_t datum)
		    {
			    events.push_back("error " + std::to_string(static_cast<int>(code)));
			    errors.push_back({ code, text, datum });
		    },
		    [this](uint32_t id) { events.push_back("add " + std::to_string(id)); },
		    [this](uint32_t id) { events.push_back("remove " + std::to_string(id)); });
	}

	void Load(const CVVMImageBuilder& b) { ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u); }

	const VMVar& Global(uint32_t id) const { return vm.GetVariables().at(id); }
	float GlobalFloat(uint32_t id) const { return Global(id).value.floatVal; }
};

// Adds 1.0 to a global: four instructions.
void Increment(CVVMImageBuilder& b, uint32_t global)
{
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, global));
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
	b.Emit(Op(Opcode::ADD, 0, DataType::FLOAT));
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, global));
}

TEST(CVVMStack, PushAndPopRules)
{
	Machine m;
	m.Init();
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
	const auto none = m.vm.PopWithType();
	EXPECT_EQ(none.type, DataType::NONE);
	EXPECT_EQ(none.value.uintVal, 0u);
	EXPECT_EQ(m.vm.GetGlobalStack().popCount, 33u);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::STACK_EMPTY, "", 0 } }));

	m.vm.PushVectorComponent(1.0f);
	m.vm.PushVectorComponent(2.0f);
	m.vm.PushVectorComponent(3.0f);
	EXPECT_EQ(m.vm.PopFloat(), 3.0f);
	EXPECT_EQ(m.vm.PopFloat(), 2.0f);
	const auto x = m.vm.PopWithType();
	EXPECT_EQ(x.value.floatVal, 1.0f);
	EXPECT_EQ(x.type, DataType::VECTOR);
}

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
		    m.vm.StopScripts([](const std::string& name, const std::string&) { return name == "Helper"; });
		    m.vm.PushInt(77); // the task is gone: this lands on the global stack
	    },
	    0, 0, "STOP_SELF");
	const uint32_t noImpl = m.AddNative(nullptr, 2, 1, "NO_IMPL");
	m.Init();

	CVVMImageBuilder b;
	b.globals = { "Count", "Result", "HelperMark" };
	b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));                             // 0
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 1u));                           // 1 loop
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, increment));                      // 2
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u));                            // 3
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 1u));                           // 4
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 3.0f));                         // 5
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
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 20u);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 32u); // 1..7, then 9..13
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 2, 1 }));
	EXPECT_TRUE(m.vm.GetTasks().empty());
	EXPECT_EQ(m.vm.GetTicks(), 3u);
	EXPECT_EQ(m.vm.GetHighestTaskId(), 2u);

	EXPECT_EQ(m.Global(1).type, DataType::FLOAT);
	EXPECT_EQ(m.GlobalFloat(1), 3.0f);
	EXPECT_EQ(m.Global(2).type, DataType::FLOAT);
	EXPECT_EQ(m.GlobalFloat(2), 0.0f);
	EXPECT_EQ(m.GlobalFloat(3), 5.0f);
	EXPECT_EQ(m.vm.GetGlobalStack().count, 1u);
	EXPECT_EQ(m.vm.GetGlobalStack().values[0].intVal, 77);
	EXPECT_TRUE(m.errors.empty());
	EXPECT_EQ(m.events, (std::vector<std::string> { "enter 1", "exit 1", "enter 2", "stop 2", "exit 2", "enter 1",
	                                                "exit 1", "enter 1", "exit 1", "stop 1" }));
}

TEST(CVVMMachine, NativeCallsSeeFreshCountersAndBadIdsAreRefused)
{
	Machine m;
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
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, 1));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, probe));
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

TEST(CVVMMachine, ExceptionHandlersOverTicks)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Handler", "Main" };
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 8u));   // 0
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 999u)); // 1 removed again at once
	b.Emit(Op(Opcode::ENDEXCEPT, 0));                    // 2
	Increment(b, 2);                                     // 3..6
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 3u));      // 7 yield
	Increment(b, 1);                                     // 8..11 handler
	b.Emit(Op(Opcode::RETEXCEPT));                       // 12
	b.AddScript("Guarded", 0);
	m.Load(b);
	m.vm.StartScript("Guarded", AllScriptTypes);
	for (int tick = 1; tick <= 5; ++tick)
	{
		m.vm.RunTick(AllScriptTypes);
		// The handler runs once a tick before the main code, from the second tick on.
		EXPECT_EQ(m.GlobalFloat(1), static_cast<float>(tick - 1)) << tick;
		EXPECT_EQ(m.GlobalFloat(2), static_cast<float>(tick)) << tick;
	}
	const auto& task = m.vm.GetTasks().at(1);
	EXPECT_FALSE(task.inExceptionHandler);
	EXPECT_EQ(task.prevInstructionAddress, 0u);
	EXPECT_EQ(task.instructionAddress, 3u);
	EXPECT_TRUE(m.errors.empty());
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 8u + 4 * (5u + 5u));
}

TEST(CVVMMachine, FailExceptMovesOutwardThenReturns)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Outer", "Inner", "Main" };
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 7u));  // 0
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 12u)); // 1
	Increment(b, 3);                                    // 2..5
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 2u));     // 6 yield
	Increment(b, 1);                                    // 7..10 outer
	b.Emit(Op(Opcode::FAILEXCEPT));                     // 11 past the outermost: return
	Increment(b, 2);                                    // 12..15 inner
	b.Emit(Op(Opcode::FAILEXCEPT));                     // 16 on to the outer handler
	b.AddScript("S", 0);
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	for (int tick = 0; tick < 3; ++tick)
	{
		m.vm.RunTick(AllScriptTypes);
	}
	EXPECT_EQ(m.GlobalFloat(1), 2.0f);
	EXPECT_EQ(m.GlobalFloat(2), 2.0f);
	EXPECT_EQ(m.GlobalFloat(3), 3.0f);
	EXPECT_EQ(m.vm.GetTasks().at(1).currentExceptionHandlerIndex, 2);
	EXPECT_EQ(m.vm.GetTasks().at(1).instructionAddress, 2u);
}

TEST(CVVMMachine, BreakDropsHandlersAndGoesOnAfterIt)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Handler", "Main", "After" };
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 6u)); // 0
	Increment(b, 2);                                   // 1..4
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 1u));    // 5 yield
	Increment(b, 1);                                   // 6..9 handler
	b.Emit(Op(Opcode::ENDEXCEPT, 1));                  // 10 yield inside the handler
	b.Emit(Op(Opcode::BRKEXCEPT));                     // 11
	Increment(b, 3);                                   // 12..15
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 1u));    // 16 yield
	b.AddScript("S", 0);
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	const auto& tasks = m.vm.GetTasks();
	m.vm.RunTick(AllScriptTypes); // main code only
	m.vm.RunTick(AllScriptTypes); // enters the handler, which yields: no main code this tick
	EXPECT_TRUE(tasks.at(1).inExceptionHandler);
	EXPECT_EQ(m.GlobalFloat(1), 1.0f);
	EXPECT_EQ(m.GlobalFloat(2), 1.0f);
	m.vm.RunTick(AllScriptTypes); // the handler goes on and breaks; the main code resumes after the break
	EXPECT_FALSE(tasks.at(1).inExceptionHandler);
	EXPECT_TRUE(tasks.at(1).exceptionHandlerIps.empty());
	EXPECT_EQ(m.GlobalFloat(3), 1.0f);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.GlobalFloat(1), 1.0f);
	EXPECT_EQ(m.GlobalFloat(2), 2.0f);
	EXPECT_EQ(m.GlobalFloat(3), 1.0f);
}

// A handler that yielded goes on at the start of the next tick; when it returns
// there, it is not entered again in the same pass, and the main code runs.
TEST(CVVMMachine, AHandlerThatReturnsIsNotReenteredInTheSamePass)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Handler", "Main" };
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 6u)); // 0
	Increment(b, 2);                                   // 1..4
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 1u));    // 5 yield
	Increment(b, 1);                                   // 6..9 handler
	b.Emit(Op(Opcode::ENDEXCEPT, 1));                  // 10 yield
	b.Emit(Op(Opcode::RETEXCEPT));                     // 11
	b.AddScript("S", 0);
	m.Load(b);
	m.vm.StartScript("S", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes); // main
	m.vm.RunTick(AllScriptTypes); // handler, yields
	m.vm.RunTick(AllScriptTypes); // handler returns, main
	EXPECT_EQ(m.GlobalFloat(1), 1.0f);
	EXPECT_EQ(m.GlobalFloat(2), 2.0f);
	EXPECT_FALSE(m.vm.GetTasks().at(1).inExceptionHandler);
}

TEST(CVVMMachine, RunWaitsForTheNewTask)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "ParentAfter", "ChildRuns" };
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 99u)); // 0 bad id: error, no wait
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 2u));  // 1 waits
	Increment(b, 1);                                 // 2..5
	b.Emit(Op(Opcode::END));                         // 6
	const uint32_t child = b.Here();
	Increment(b, 2);                                 // 7..10
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 12u)); // 11 yield
	b.Emit(Op(Opcode::END));                         // 12
	b.AddScript("Parent", 0);
	b.AddScript("Child", child);
	m.Load(b);
	m.vm.StartScript("Parent", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::SCRIPT_ID_NOT_FOUND, "", 99 } }));
	EXPECT_EQ(m.vm.GetTasks().at(1).waitingTaskId, 2u);
	EXPECT_EQ(m.GlobalFloat(2), 1.0f); // the child ran in the same tick
	m.vm.RunTick(AllScriptTypes);      // the child ends; pass 4 moves the parent past its RUN
	EXPECT_EQ(m.vm.GetTasks().at(1).waitingTaskId, 0u);
	EXPECT_EQ(m.vm.GetTasks().at(1).instructionAddress, 2u);
	EXPECT_EQ(m.GlobalFloat(1), 0.0f);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.GlobalFloat(1), 1.0f);
	EXPECT_TRUE(m.vm.GetTasks().empty());
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 2, 1 }));
}

TEST(CVVMMachine, ANativeStopsTasksOnBothSidesOfItself)
{
	Machine m;
	const uint32_t stopNeighbours = m.AddNative(
	    [&m]
	    {
		    m.vm.StopTask(1);
		    m.vm.StopTask(3);
		    m.vm.StopTask(3); // already gone
	    },
	    0, 0, "STOP_NEIGHBOURS");
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "A", "B", "C" };
	const auto loop = [&b](uint32_t global)
	{
		const uint32_t start = b.Here();
		Increment(b, global);
		b.Emit(Op(Opcode::JMP, 0, DataType::NONE, start));
		return start;
	};
	const uint32_t a = loop(1);
	const uint32_t bStart = b.Emit(Op(Opcode::SYS, 0, DataType::NONE, stopNeighbours));
	loop(2);
	const uint32_t c = loop(3);
	b.AddScript("A", a);
	b.AddScript("B", bStart);
	b.AddScript("C", c);
	m.Load(b);
	m.vm.StartScript("A", AllScriptTypes);
	m.vm.StartScript("B", AllScriptTypes);
	m.vm.StartScript("C", AllScriptTypes);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 1, 3 }));
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::TASK_ID_NOT_FOUND, "", 3 } }));
	EXPECT_EQ(m.GlobalFloat(1), 1.0f);
	EXPECT_EQ(m.GlobalFloat(2), 1.0f);
	EXPECT_EQ(m.GlobalFloat(3), 0.0f);
	ASSERT_EQ(m.vm.GetTasks().size(), 1u);
	EXPECT_TRUE(m.vm.GetTasks().contains(2));
}

TEST(CVVMMachine, ThirtyTwoParameters)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::END));
	std::vector<std::string> params;
	for (int i = 1; i <= 32; ++i)
	{
		params.push_back("p" + std::to_string(i));
	}
	b.AddScript("Many", 0, params, 32);
	m.Load(b);
	for (int i = 1; i <= 32; ++i)
	{
		m.vm.PushInt(i);
	}
	ASSERT_EQ(m.vm.StartScript("Many", AllScriptTypes), 1u);
	EXPECT_EQ(m.vm.GetGlobalStack().count, 0u);
	EXPECT_EQ(m.vm.GetGlobalStack().popCount, 32u);
	const auto& task = m.vm.GetTasks().at(1);
	EXPECT_EQ(task.stack.count, 31u);
	EXPECT_EQ(task.stack.pushCount, 32u);
	EXPECT_EQ(task.stack.values[0].intVal, 32); // the last argument at the bottom
	EXPECT_EQ(task.stack.values[30].intVal, 2); // the second on top; the first is dropped
	EXPECT_EQ(task.stack.types[30], DataType::INT);
	ASSERT_EQ(task.locals.size(), 32u);
	EXPECT_EQ(m.vm.GetLocalName(task, 31), "p32");
	EXPECT_EQ(m.vm.GetLocalName(task, 32), "?"); // past the script's names
	EXPECT_EQ(task.locals[31].type, DataType::FLOAT);
	EXPECT_TRUE(m.errors.empty());
}

TEST(CVVMMachine, StartScriptErrorsAndDuplicateNames)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::END));
	b.AddScript("Twice", 0, {}, 0, 2);
	b.AddScript("Twice", 0, {}, 0, 1);
	b.AddScript("Help", 0, {}, 0, 2);
	m.Load(b);
	EXPECT_EQ(m.vm.StartScript("Missing", AllScriptTypes), 0u);
	EXPECT_EQ(m.vm.StartScript("Help", 1), 0u);
	EXPECT_EQ(m.errors, (std::vector<Machine::Error> { { ErrorCode::SCRIPT_NAME_NOT_FOUND, "Missing", 0 },
	                                                   { ErrorCode::NO_SCRIPT_OF_TYPE, "Help", 0 } }));
	// The first of two scripts with one name is the one tried, even when its type is masked out.
	EXPECT_EQ(m.vm.StartScript("Twice", 1), 0u);
	const uint32_t id = m.vm.StartScript("Twice", AllScriptTypes);
	ASSERT_EQ(id, 1u);
	EXPECT_EQ(m.vm.GetTasks().at(id).scriptId, 1u);
	EXPECT_EQ(m.vm.GetTasks().at(id).type, ScriptType::HELP_SCRIPT);
}

TEST(CVVMMachine, LoadStartsAutostartScriptsAndRestartsOnReload)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("One", 0);
	b.AddScript("Two", 0);
	b.AddScript("Typeless", 0, {}, 0, 0);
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

	m.Load(b);
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 1, 2 }));
	EXPECT_EQ(m.vm.GetTicks(), 0u);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 0u);
	EXPECT_EQ(m.vm.GetTasks().at(1).name, "Two");
	EXPECT_EQ(m.vm.GetHighestTaskId(), 2u);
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

	auto withState = b;
	withState.State();
	EXPECT_EQ(m.vm.LoadFromBuffer(withState.Build()), 1u);
	auto broken = b.Build();
	broken[0] = 'X';
	EXPECT_EQ(m.vm.LoadFromBuffer(broken), 1u);
	EXPECT_EQ(m.vm.GetScripts().at(0).name, "Kept");
	EXPECT_EQ(m.vm.GetTasks().size(), 1u);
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
	m.vm.Initialise(
	    table, nullptr, nullptr, [&](uint32_t id) { stoppedByNew.push_back(id); }, nullptr, nullptr, nullptr);
	EXPECT_EQ(stoppedByNew, (std::vector<uint32_t> { 1 }));
	EXPECT_TRUE(m.stopped.empty());
	EXPECT_TRUE(m.vm.GetScripts().empty());
	EXPECT_TRUE(m.vm.GetInstructions().empty());
	EXPECT_EQ(&m.vm.GetFunctions(), &table);
}

TEST(CVVMMachine, MaskSelectsTasksButTheTickAlwaysAdvances)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::END));
	b.AddScript("Help", 0, {}, 0, 2);
	m.Load(b);
	m.vm.StartScript("Help", AllScriptTypes);
	m.vm.RunTick(1);
	EXPECT_EQ(m.vm.GetTicks(), 1u);
	EXPECT_EQ(m.vm.GetTasks().at(1).ticks, 1u);
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 0u);
	m.vm.RunTick(2);
	EXPECT_TRUE(m.vm.GetTasks().empty());
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 1 }));
}

// Tasks that pick up and drop waits, handlers and their end among quiet ones, under
// masks that leave some of them out: each pass still finds every task it has work for.
TEST(CVVMMachine, WaitsHandlersAndEndsAmongQuietTasks)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Quiet", "AfterWait", "Handled" };
	const uint32_t quiet = b.Here();
	Increment(b, 1);                                                          // 0..3
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));                           // 4 yield
	const uint32_t waiter = b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 3u));   // 5 waits for Child
	Increment(b, 2);                                                          // 6..9
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 6u));                           // 10 yield
	const uint32_t child = b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 12u));   // 11 yield
	b.Emit(Op(Opcode::END));                                                  // 12
	const uint32_t guarded = b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 14u)); // 13 yield
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 16u));                       // 14
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 15u));                          // 15 yield
	Increment(b, 3);                                                          // 16..19 handler
	b.Emit(Op(Opcode::RETEXCEPT));                                            // 20
	const uint32_t ender = b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 22u));   // 21 yield
	b.Emit(Op(Opcode::END));                                                  // 22
	b.AddScript("Quiet", quiet);
	b.AddScript("Waiter", waiter);
	b.AddScript("Child", child);
	b.AddScript("Guarded", guarded, {}, 0, 2);
	b.AddScript("Ender", ender);
	m.Load(b);
	for (const char* name : { "Quiet", "Waiter", "Guarded", "Ender", "Quiet" })
	{
		m.vm.StartScript(name, AllScriptTypes);
	}
	struct Expected
	{
		uint32_t mask;
		float quiet, afterWait, handled;
	};
	// Guarded runs only under the full mask: its EXCEPT on tick 3, its handler on tick 5.
	const Expected ticks[] = {
		{ AllScriptTypes, 2, 0, 0 }, // Waiter starts Child (task 6) and waits
		{ 1, 4, 0, 0 },              // Ender and Child end; Waiter moves past its RUN
		{ AllScriptTypes, 6, 1, 0 },
		{ 1, 8, 2, 0 },
		{ AllScriptTypes, 10, 3, 1 },
		{ 1, 12, 4, 1 },
	};
	for (size_t tick = 0; tick < std::size(ticks); ++tick)
	{
		m.vm.RunTick(ticks[tick].mask);
		EXPECT_EQ(m.GlobalFloat(1), ticks[tick].quiet) << tick;
		EXPECT_EQ(m.GlobalFloat(2), ticks[tick].afterWait) << tick;
		EXPECT_EQ(m.GlobalFloat(3), ticks[tick].handled) << tick;
	}
	EXPECT_EQ(m.stopped, (std::vector<uint32_t> { 4, 6 }));
	std::vector<uint32_t> left;
	for (const auto& [id, task] : m.vm.GetTasks())
	{
		left.push_back(id);
	}
	EXPECT_EQ(left, (std::vector<uint32_t> { 1, 2, 3, 5 }));
	EXPECT_TRUE(m.errors.empty());
}

TEST(CVVMMachine, RunningOffTheCodeOrAnUnknownOpcodeEndsTheTask)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::LINE));
	b.Emit(Op(static_cast<Opcode>(31)));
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
	for (const uint32_t code : { 0x102u, 0x1001Eu, 0xFFFFFFFFu })
	{
		SCOPED_TRACE(code);
		Machine m;
		m.Init();
		CVVMImageBuilder b;
		b.Emit(Op(Opcode::LINE));
		b.Emit(Op(static_cast<Opcode>(code), 0, DataType::INT, 5));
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
	EXPECT_EQ(m.vm.GetExecutedInstructions(), 2u);
}

TEST(CVVMMachine, ObjectReferences)
{
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "G" };
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 41u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u)); // global G holds 41
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 42u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u));  // add 42, then remove 41
	b.Emit(Op(Opcode::CAST, 1, DataType::NONE, 1u)); // remove 42, G is FLOAT 0
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 7u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 2u));  // local l holds 7
	b.Emit(Op(Opcode::PUSH, 1, DataType::NONE, 9u)); // names nothing: reported, FLOAT 0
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
	EXPECT_EQ(m.vm.GetString(0), "first");
	EXPECT_EQ(m.vm.GetString(2), "rst");
	EXPECT_EQ(m.vm.GetString(6), "x");
	EXPECT_EQ(m.vm.GetString(7), "");
	EXPECT_EQ(m.vm.GetString(0xFFFFFFFFu), "");
}

} // namespace

// The error callback may stop the task whose instruction reported the error; the
// instruction must then leave that task alone (ASan catches any use of it).
TEST(CVVMMachine, ErrorCallbackStopsTheRunningTaskMidInstruction)
{
	struct Case
	{
		const char* name;
		VMInstruction faulting; // pops from the empty stack
	};
	const std::vector<Case> cases = {
		{ "POP", Op(Opcode::POP, 1, DataType::FLOAT, 1u) },
		{ "JZ", Op(Opcode::JZ, 0, DataType::NONE, 0u) },
		{ "SLEEP", Op(Opcode::SLEEP, 0, DataType::FLOAT) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CVVM vm;
		std::vector<uint32_t> stopped;
		std::vector<ErrorCode> errors;
		vm.Initialise(
		    std::vector<NativeFunction> {}, nullptr, nullptr, [&](uint32_t id) { stopped.push_back(id); },
		    [&](ErrorCode code, const std::string&, uint32_t)
		    {
			    errors.push_back(code);
			    vm.StopTask(1);
		    },
		    nullptr, nullptr);
		CVVMImageBuilder b;
		b.globals = { "A", "B" };
		const uint32_t start = b.Emit(c.faulting);
		Increment(b, 2);
		b.Emit(Op(Opcode::END, 0, DataType::NONE));
		b.AddScript("S", start);
		ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
		ASSERT_EQ(vm.StartScript("S", AllScriptTypes), 1u);
		vm.RunTick(AllScriptTypes);
		EXPECT_EQ(stopped, std::vector<uint32_t> { 1 });
		ASSERT_FALSE(errors.empty());
		EXPECT_EQ(errors.front(), ErrorCode::STACK_EMPTY);
		EXPECT_TRUE(vm.GetTasks().empty());
		EXPECT_EQ(vm.GetVariables().at(2).value.floatVal, 0.0f); // nothing after the fault ran
		vm.RunTick(AllScriptTypes);
	}
}

// The interrupt check is asked before a tick's first run and then, before a run or
// between the instructions of one, once the tick has done InterruptWork more work since
// the last ask; once it answers true, the run under way ends before its next
// instruction, the tick starts no further run, in the handler pass as in the main one,
// and every task keeps its state for the next tick.
TEST(CVVMMachine, AnInterruptCheckStopsRunsFromStarting)
{
	Machine m;
	const uint32_t work = m.AddNative([&m] { m.vm.ChargeWork(CVVM::InterruptWork); }, 0, 0, "WORK");
	m.Init();
	CVVMImageBuilder b;
	b.globals = { "Handler", "Main", "Marks" };
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 7u)); // 0
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, work));  // 1
	Increment(b, 2);                                   // 2..5
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 1u));    // 6 yield
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, work));  // 7 handler
	Increment(b, 1);                                   // 8..11
	b.Emit(Op(Opcode::RETEXCEPT));                     // 12
	const uint32_t marker = b.Here();
	Increment(b, 3);
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, marker)); // yield
	b.AddScript("Guarded", 0);
	b.AddScript("Marker", marker);
	m.Load(b);
	m.vm.StartScript("Guarded", AllScriptTypes);
	for (int i = 0; i < 3; ++i)
	{
		m.vm.StartScript("Marker", AllScriptTypes);
	}
	int calls = 0;
	int answerFrom = 0;
	m.vm.SetInterruptCheck([&] { return ++calls >= answerFrom; });
	const auto tick = [&](int from)
	{
		calls = 0;
		answerFrom = from;
		m.vm.RunTick(AllScriptTypes);
		return std::vector<float> { m.GlobalFloat(1), m.GlobalFloat(2), m.GlobalFloat(3) };
	};
	// Never true within the tick: asked before the first run and after the guarded
	// task's work, within its run; the markers' few instructions ask no more.
	EXPECT_EQ(tick(100), (std::vector<float> { 0, 1, 3 }));
	EXPECT_EQ(calls, 2);
	// True at the third ask, after the handler's work and the main code's: the main run
	// ends at once, before its count, no marker runs, and the check is not asked again
	// in that tick.
	EXPECT_EQ(tick(3), (std::vector<float> { 1, 1, 3 }));
	EXPECT_EQ(calls, 3);
	EXPECT_EQ(m.vm.GetTasks().at(1).instructionAddress, 2u);
	// True at once: the guarded task is not even moved into its handler.
	EXPECT_EQ(tick(1), (std::vector<float> { 1, 1, 3 }));
	EXPECT_EQ(calls, 1);
	const auto& guarded = m.vm.GetTasks().at(1);
	EXPECT_FALSE(guarded.inExceptionHandler);
	EXPECT_EQ(guarded.instructionAddress, 2u);
	EXPECT_EQ(m.vm.GetTasks().size(), 4u);
	EXPECT_EQ(m.vm.GetTicks(), 3u);
	// Without a check every task runs again where it stood: the guarded one's handler,
	// then its count.
	m.vm.SetInterruptCheck(nullptr);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_EQ((std::vector<float> { m.GlobalFloat(1), m.GlobalFloat(2), m.GlobalFloat(3) }),
	          (std::vector<float> { 2, 2, 6 }));
	EXPECT_TRUE(m.errors.empty());
}

// A native that charges nothing of its own still weighs NativeCallWork, so a run that
// only calls it asks the interrupt check within InterruptWork / NativeCallWork calls,
// whatever the native does: the quit ends the run right after such a call, and the task
// goes on from there in its next run.
TEST(CVVMMachine, AnInterruptCheckIsAskedEverySoManyNativeCalls)
{
	Machine m;
	uint32_t calls = 0;
	const uint32_t count = m.AddNative([&calls] { ++calls; }, 0, 0, "COUNT");
	m.Init();
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, count));          // 0
	b.Emit(Op(Opcode::JMP, mode::Forward, DataType::NONE, 0u)); // 1, never yields
	b.AddScript("Caller", 0);
	m.Load(b);
	m.vm.StartScript("Caller", AllScriptTypes);
	int asks = 0;
	m.vm.SetInterruptCheck([&] { return ++asks == 2; });
	m.vm.RunTick(AllScriptTypes);
	// Asked before the run, then after the calls.
	EXPECT_EQ(asks, 2);
	EXPECT_GT(calls, 0u);
	EXPECT_LE(calls, CVVM::InterruptWork / CVVM::NativeCallWork);
	ASSERT_EQ(m.vm.GetTasks().size(), 1u);
	EXPECT_EQ(m.vm.GetTasks().begin()->second.instructionAddress, 1u);
	// The next tick's run goes on from there, to its limit, and nothing asks the check
	// once it is taken away.
	m.vm.SetInterruptCheck(nullptr);
	m.vm.RunTick(AllScriptTypes);
	EXPECT_GT(calls, CVVM::MaxRunInstructions / (CVVM::NativeCallWork + 2) - 2);
	EXPECT_TRUE(m.vm.GetTasks().empty());
	ASSERT_EQ(m.errors.size(), 1u);
	EXPECT_EQ(m.errors[0].text, "run without end");
}
