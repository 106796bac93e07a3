// Exception handlers: entered each tick, moved through outward, broken out of.
#include "MachineFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Increment;
using velmorand::testing::Machine;
using velmorand::testing::Op;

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
