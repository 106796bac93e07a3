// Tasks: starts and their parameters, waits, stops from natives and callbacks, and masks.
#include "MachineFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Increment;
using velmorand::testing::Machine;
using velmorand::testing::Op;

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

// The room of a stopped task's locals is kept for a start that fills most of it, and a
// start of a few locals never takes it over: no task holds far more room than it needs.
TEST(CVVMMachine, AStoppedTasksRoomGoesOnlyToAStartThatFillsIt)
{
	constexpr size_t k_Many = size_t { 1 } << 16;
	Machine m;
	m.Init();
	CVVMImageBuilder b;
	const uint32_t end = b.Emit(Op(Opcode::END, 0, DataType::NONE));
	b.AddScript("Big", end, std::vector<std::string>(k_Many, "x"));
	b.AddScript("Small", end, { "a", "b", "c" });
	m.Load(b);
	const uint32_t big = m.vm.StartScript("Big", AllScriptTypes);
	const VMVar* room = m.vm.GetTasks().at(big).locals.data();
	m.vm.StopTask(big);
	const uint32_t small = m.vm.StartScript("Small", AllScriptTypes);
	EXPECT_LT(m.vm.GetTasks().at(small).locals.capacity(), k_Many);
	const uint32_t again = m.vm.StartScript("Big", AllScriptTypes);
	const auto& locals = m.vm.GetTasks().at(again).locals;
	EXPECT_EQ(locals.data(), room);
	ASSERT_EQ(locals.size(), k_Many);
	EXPECT_TRUE(std::all_of(locals.begin(), locals.end(),
	                        [](const VMVar& v) { return v.type == DataType::FLOAT && v.value.floatVal == 0.0f; }));
	EXPECT_EQ(m.vm.GetLiveLocals(), k_Many + 3);
}
