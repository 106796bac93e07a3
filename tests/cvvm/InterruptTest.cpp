// The interrupt check: asked before runs and within them, it ends a tick early.
#include "MachineFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Increment;
using velmorand::testing::Machine;
using velmorand::testing::Op;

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
