// Images that try to keep a tick from ending or to fill memory with tasks, each run for a
// few ticks under a kill timer: every tick returns within its budget of instructions,
// with the tasks, locals and errors a caller can see; and exceptions from natives and
// callbacks end inside the machine.
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"
#include "fixtures/KillTimer.h"
#include "velmorand/cvvm/CVVM.h"

#include <chrono>
#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::AutostartImage;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::ForkLocals;
using velmorand::testing::ForkSpinBesideCounterImage;
using velmorand::testing::HostileImages;
using velmorand::testing::KillTimer;
using velmorand::testing::NativeLoopImage;
using velmorand::testing::Op;
using velmorand::testing::SpinnerImage;

// What one tick may execute: its budget, and the run that was under way when it ran out.
constexpr uint32_t TickBound = CVVM::MaxTickInstructions + CVVM::MaxRunInstructions;

struct Error
{
	ErrorCode code;
	std::string text;
	bool operator==(const Error&) const = default;
};

const Error RunWithoutEnd { ErrorCode::INVALID_OPERAND, "run without end" };
const Error OffTheCode { ErrorCode::INVALID_OPERAND, "instruction address past the end of the code" };
const Error TooManyTasks { ErrorCode::INVALID_OPERAND, "too many tasks" };
const Error TooManyLocals { ErrorCode::INVALID_OPERAND, "too many locals" };
const Error TickSpent { ErrorCode::INVALID_OPERAND, "tick budget spent" };

size_t LocalsOfTasks(const CVVM& vm)
{
	return std::accumulate(vm.GetTasks().begin(), vm.GetTasks().end(), size_t { 0 },
	                       [](size_t sum, const auto& entry) { return sum + entry.second.locals.size(); });
}

TEST(CVVMHostileImages, EveryTickReturns)
{
	constexpr size_t cap = CVVM::MaxTasks;
	struct Case
	{
		const char* name;
		std::vector<size_t> tasksAfterTick;
		std::vector<Error> errors;        // in order, each repeat of the last one folded into it
		uint32_t executedInFirstTick = 0; // checked when set
	};
	const Case cases[] = {
		// Each copy's two copies wait for the next tick: four times as many each tick.
		{ "self_async_twice", { 4, 16, 64, 256 }, {} },
		// The waiting chain grows by two a tick.
		{ "self_wait", { 3, 5, 7, 9 }, {} },
		// Seven times as many each tick until the cap refuses further starts; the tasks
		// that were refused run on.
		{ "fork_each_tick", { 7, 49, 343, 2401, 16807, cap, cap }, { TooManyTasks } },
		// The return outside any handler loops back without yielding, until the run's limit.
		{ "stray_handler_opcodes", { 0 }, { RunWithoutEnd }, CVVM::MaxRunInstructions },
		{ "jump_to_itself", { 0 }, { RunWithoutEnd }, CVVM::MaxRunInstructions },
		// Handlers outside the code, entered directly and by failing outward.
		{ "handler_outside_the_code", { 1, 0 }, { OffTheCode } },
		{ "outer_handler_outside_the_code", { 1, 0 }, { OffTheCode } },
		// Three spinning runs fit in the first tick, four in each later one (exactly the
		// budget); each run adds two copies, and the copies left over go first next tick.
		{ "fork_spin",
		  { 4, 8, 12, 16, 20 },
		  { RunWithoutEnd, TickSpent, RunWithoutEnd, TickSpent, RunWithoutEnd, TickSpent, RunWithoutEnd, TickSpent } },
		// After the starter, four of the spinners run each tick; the rest wait their turn.
		{ "spinners",
		  { 997, 993, 989 },
		  { RunWithoutEnd, TickSpent, RunWithoutEnd, TickSpent, RunWithoutEnd, TickSpent } },
		// Grows as fork_each_tick does until the locals of the live tasks reach their cap.
		{ "fork_holding_locals",
		  { 7, 49, 343, CVVM::MaxLocals / ForkLocals, CVVM::MaxLocals / ForkLocals },
		  { TooManyLocals } },
	};
	const auto images = HostileImages();
	ASSERT_EQ(images.size(), std::size(cases));
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto image = std::find_if(images.begin(), images.end(), [&](const auto& i) { return i.name == c.name; });
		ASSERT_NE(image, images.end());
		CVVM vm;
		std::vector<Error> errors;
		vm.Initialise(
		    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
		    [&](ErrorCode code, const std::string& text, uint32_t)
		    {
			    if (errors.empty() || !(errors.back() == Error { code, text }))
			    {
				    errors.push_back({ code, text });
			    }
		    },
		    nullptr, nullptr);
		ASSERT_EQ(vm.LoadFromBuffer(image->image.Build()), 0u);
		ASSERT_EQ(vm.StartScript("S", AllScriptTypes), 1u);
		KillTimer timer(c.name, std::chrono::seconds(120));
		for (size_t tick = 0; tick < c.tasksAfterTick.size(); ++tick)
		{
			const uint32_t before = vm.GetExecutedInstructions();
			vm.RunTick(AllScriptTypes);
			EXPECT_EQ(vm.GetTasks().size(), c.tasksAfterTick[tick]) << "tick " << tick;
			EXPECT_LT(vm.GetExecutedInstructions() - before, TickBound) << "tick " << tick;
			EXPECT_EQ(vm.GetLiveLocals(), LocalsOfTasks(vm)) << "tick " << tick;
			EXPECT_LE(vm.GetLiveLocals(), CVVM::MaxLocals) << "tick " << tick;
			if (tick == 0 && c.executedInFirstTick != 0)
			{
				EXPECT_EQ(vm.GetExecutedInstructions(), c.executedInFirstTick);
			}
		}
		EXPECT_EQ(errors, c.errors);
	}
}

// A helper started by RUN runs its first instructions in the same tick; a task that
// helper starts waits for the next tick and counts its ticks from there.
TEST(CVVMHostileImages, AGrandchildStartsInTheNextTick)
{
	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	CVVMImageBuilder b;
	b.globals = { "Helper", "Grandchild" };
	const auto mark = [&](uint32_t global)
	{
		b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
		b.Emit(Op(Opcode::POP, 1, DataType::NONE, global));
	};
	const uint32_t main = b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, main + 1)); // yields for good
	const uint32_t helper = b.Here();
	mark(1);
	b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 3u));
	b.Emit(Op(Opcode::END));
	const uint32_t grandchild = b.Here();
	mark(2);
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, grandchild + 2));
	b.AddScript("Main", main);
	b.AddScript("Helper", helper);
	b.AddScript("Grandchild", grandchild);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_EQ(vm.StartScript("Main", AllScriptTypes), 1u);

	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(vm.GetVariables()[1].value.floatVal, 1.0f);
	EXPECT_EQ(vm.GetVariables()[2].value.floatVal, 0.0f);
	ASSERT_EQ(vm.GetTasks().size(), 2u); // Main and the grandchild; the helper ended
	const VMTask& waiting = vm.GetTasks().at(3);
	EXPECT_EQ(waiting.instructionAddress, grandchild);
	EXPECT_EQ(waiting.ticks, 1u);

	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(vm.GetVariables()[2].value.floatVal, 1.0f);
	EXPECT_EQ(vm.GetTasks().at(3).ticks, 2u);
}

// The start script starts sixty thousand spinners in one tick. Each tick runs four of
// them to their run's limit and leaves the rest as they are.
TEST(CVVMHostileImages, SixtyThousandSpinnersStayWithinTheTickBudget)
{
	constexpr uint32_t spinners = 60000;
	CVVM vm;
	std::vector<uint32_t> budgetScripts;
	vm.Initialise(
	    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
	    [&](ErrorCode, const std::string& text, uint32_t datum)
	    {
		    if (text == "tick budget spent")
		    {
			    budgetScripts.push_back(datum);
		    }
	    },
	    nullptr, nullptr);
	ASSERT_EQ(vm.LoadFromBuffer(SpinnerImage(spinners, "LandControlAll").Build()), 0u);
	ASSERT_EQ(vm.StartScript("LandControlAll", AllScriptTypes), 1u);
	KillTimer timer("sixty thousand spinners", std::chrono::seconds(120));
	for (const size_t live : { spinners + 1 - 4, spinners + 1 - 8 })
	{
		const uint32_t before = vm.GetExecutedInstructions();
		vm.RunTick(AllScriptTypes);
		EXPECT_LT(vm.GetExecutedInstructions() - before, TickBound);
		EXPECT_GE(vm.GetExecutedInstructions() - before, CVVM::MaxTickInstructions);
		EXPECT_EQ(vm.GetTasks().size(), live);
	}
	// The spinner whose run spent each budget is named (script 2, "Spin").
	EXPECT_EQ(budgetScripts, (std::vector<uint32_t> { 2, 2 }));
}

// After a tick whose budget left tasks without their run, the first task that has never
// run goes first, then the tasks that have run and yielded, from the first the budget
// did not reach and coming round, then the other new ones and those started meanwhile;
// a task's handler run and main run then make one turn. Once a tick leaves no task
// without its run, the order is by ascending id again, the handler pass first.
TEST(CVVMHostileImages, TheNextTickBeginsWhereTheBudgetStopped)
{
	CVVM vm;
	std::vector<uint32_t> order; // task ids, and 100 + the id for a handler's run
	std::vector<NativeFunction> natives;
	natives.emplace_back(nullptr, 0, 0, "NONE");
	natives.emplace_back([&] { order.push_back(vm.GetCurrentTask()->taskId); }, 0, 0, "MARK");
	natives.emplace_back([&] { order.push_back(100 + vm.GetCurrentTask()->taskId); }, 0, 0, "HANDLER");
	vm.Initialise(std::move(natives), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	CVVMImageBuilder b;
	// Ticker: marks, starts a spinner and yields.
	const uint32_t ticker = b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	b.Emit(Op(Opcode::RUN, mode::Async, DataType::NONE, 2u));
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, ticker));
	// Spinner: marks once, then jumps to itself until the run's limit.
	const uint32_t spinner = b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	b.Emit(Op(Opcode::JMP, mode::Forward, DataType::NONE, spinner + 1));
	// Guarded: sets a handler that marks and returns, then marks and yields.
	const uint32_t guarded = b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, b.Here() + 3));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, guarded + 1));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 2u));
	b.Emit(Op(Opcode::RETEXCEPT));
	b.AddScript("Ticker", ticker);
	b.AddScript("Spinner", spinner);
	b.AddScript("Guarded", guarded);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_EQ(vm.StartScript("Ticker", AllScriptTypes), 1u);
	for (uint32_t i = 0; i < 10; ++i)
	{
		vm.StartScript("Spinner", AllScriptTypes); // tasks 2 to 11
	}
	ASSERT_EQ(vm.StartScript("Guarded", AllScriptTypes), 12u);
	const auto tick = [&]
	{
		order.clear();
		vm.RunTick(AllScriptTypes);
		return order;
	};
	// Four spinners spend each budget, each run of the ticker starts the next spinner.
	EXPECT_EQ(tick(), (std::vector<uint32_t> { 1, 2, 3, 4, 5 }));
	// 6, the first the budget did not reach, then the ticker, which yielded, then new ones.
	EXPECT_EQ(tick(), (std::vector<uint32_t> { 6, 1, 7, 8, 9 }));
	EXPECT_EQ(tick(), (std::vector<uint32_t> { 10, 1, 11, 12, 13, 14 }));
	// The guarded task has run: its handler and main code in one turn, before the ticker.
	EXPECT_EQ(tick(), (std::vector<uint32_t> { 15, 112, 12, 1, 16 }));
	EXPECT_EQ(tick(), (std::vector<uint32_t> { 112, 1, 12, 17 }));
	ASSERT_EQ(vm.GetTasks().size(), 2u);
}

// Starts past the cap of live tasks are refused, whether from the auto-start list or by
// a caller, and the refusal tells the error callback which limit and script it is.
TEST(CVVMHostileImages, AnAutostartListPastTheCapIsRefusedWithItsLimit)
{
	CVVM vm;
	std::vector<std::string> messages;
	vm.Initialise(
	    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
	    [&](ErrorCode code, const std::string& text, uint32_t datum)
	    {
		    const CVVM::Refusal* refusal = vm.GetRefusal();
		    ASSERT_NE(refusal, nullptr) << text;
		    EXPECT_EQ(code, ErrorCode::INVALID_OPERAND);
		    EXPECT_EQ(text, "too many tasks");
		    EXPECT_EQ(datum, 1u);
		    EXPECT_EQ(refusal->kind, CVVM::RefusalKind::TooManyTasks);
		    messages.push_back(vm.RefusalMessage(*refusal));
	    },
	    nullptr, nullptr);
	ASSERT_EQ(vm.LoadFromBuffer(AutostartImage(CVVM::MaxTasks + 1).Build()), 0u);
	EXPECT_EQ(vm.GetTasks().size(), CVVM::MaxTasks);
	EXPECT_EQ(vm.StartScript("LandControlAll", AllScriptTypes), 0u);
	const std::string line = "Script LandControlAll: too many tasks (65536 live); starts past the cap are refused";
	EXPECT_EQ(messages, (std::vector<std::string> { line, line }));
	EXPECT_EQ(vm.GetRefusal(), nullptr); // only while the callback hears of one
}

// The texts a log shows for each refusal, naming the script and the limit.
TEST(CVVMHostileImages, RefusalMessagesNameTheScriptAndTheLimit)
{
	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::END));
	b.AddScript("Fork", 0);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	using Kind = CVVM::RefusalKind;
	const std::pair<CVVM::Refusal, const char*> cases[] = {
		{ { Kind::TooManyTasks, 1, "" }, "Script Fork: too many tasks (65536 live); starts past the cap are refused" },
		{ { Kind::TooManyLocals, 1, "" },
		  "Script Fork: too many locals (4194304 across the live tasks); starts past the cap are refused" },
		{ { Kind::OutOfMemory, 1, "" }, "Script Fork: out of memory for a new task; the start is refused" },
		{ { Kind::RunWithoutEnd, 1, "" },
		  "Script Fork: run without end (4194304 instructions without a yield); the task is stopped" },
		{ { Kind::TickBudget, 1, "" },
		  "Script Fork: tick budget spent (16777216 instructions in one tick); the tasks "
		  "not reached take their turns in the next ticks" },
		{ { Kind::NativeFailed, 1, "GET_TOWN failed: boom" },
		  "Script Fork: native GET_TOWN failed: boom; the script goes on after the call" },
		{ { Kind::RunFailed, 1, "an exception: boom" },
		  "Script Fork: run ended by an exception: boom; the task is stopped" },
		{ { Kind::TooManyObjects, 1, "" },
		  "Script Fork: too many objects (room for 4096 made by scripts, a larger one taking its scale squared); "
		  "creations past the cap are refused" },
		{ { Kind::TooManyHandlers, 1, "" },
		  "Script Fork: too many exception handlers (32 in one task); the task is stopped" },
		{ { Kind::TooManyStopped, 1, "" },
		  "Script Fork: too many tasks started and stopped in one tick (65536 stopped); the task is stopped" },
		{ { Kind::TooManyTasks, 2, "" }, "Script ?: too many tasks (65536 live); starts past the cap are refused" },
	};
	for (const auto& [refusal, message] : cases)
	{
		EXPECT_EQ(vm.RefusalMessage(refusal), message);
	}
}

// A native that throws ends its call as an error and the script goes on after it; an
// exception from a callback stops the task whose run it ended, and the tick goes on; an
// error callback that throws is not heard from again. The tick's counters come back
// every way, so a task started after such a tick runs in the next one.
TEST(CVVMHostileImages, ExceptionsEndInsideTheMachine)
{
	CVVM vm;
	std::vector<Error> errors;
	std::vector<CVVM::RefusalKind> refusals;
	bool throwOnAdd = true;
	bool throwOnRemove = false;
	bool throwOnError = false;
	std::vector<NativeFunction> natives;
	natives.emplace_back(nullptr, 0, 0, "NONE");
	natives.emplace_back([] { throw std::runtime_error("boom"); }, 0, 0, "THROWS");
	natives.emplace_back([] { throw std::bad_alloc(); }, 0, 0, "ALLOCATES");
	vm.Initialise(
	    std::move(natives), nullptr, nullptr, nullptr,
	    [&](ErrorCode code, const std::string& text, uint32_t)
	    {
		    errors.push_back({ code, text });
		    if (vm.GetRefusal() != nullptr)
		    {
			    refusals.push_back(vm.GetRefusal()->kind);
		    }
		    if (throwOnError)
		    {
			    throw std::runtime_error("error callback");
		    }
	    },
	    [&](uint32_t)
	    {
		    if (throwOnAdd)
		    {
			    throw std::runtime_error("add reference");
		    }
	    },
	    [&](uint32_t)
	    {
		    if (throwOnRemove)
		    {
			    throw std::runtime_error("remove reference");
		    }
	    });
	CVVMImageBuilder b;
	b.globals = { "AfterNatives", "Second", "Late" };
	const auto mark = [&](uint32_t global)
	{
		b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
		b.Emit(Op(Opcode::POP, 1, DataType::NONE, global));
	};
	const uint32_t callsNatives = b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 2u));
	mark(1);
	b.Emit(Op(Opcode::END));
	// Stores an object into a local: the add-reference callback throws.
	const uint32_t object = b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 7u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 4u));
	mark(2); // never reached
	b.Emit(Op(Opcode::END));
	const uint32_t second = b.Here();
	mark(2);
	b.Emit(Op(Opcode::END));
	// Starts a child, which runs in the same tick unless the tick's counters were left
	// raised: then every start would count as one within a tick and the child would wait
	// for good.
	const uint32_t late = b.Emit(Op(Opcode::RUN, mode::Async, DataType::NONE, 5u));
	b.Emit(Op(Opcode::END));
	const uint32_t child = b.Here();
	mark(3);
	b.Emit(Op(Opcode::END));
	b.AddScript("Natives", callsNatives);
	b.AddScript("Object", object, { "held" });
	b.AddScript("Second", second);
	b.AddScript("Late", late);
	b.AddScript("Child", child);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_EQ(vm.StartScript("Natives", AllScriptTypes), 1u);
	ASSERT_EQ(vm.StartScript("Object", AllScriptTypes), 2u);
	ASSERT_EQ(vm.StartScript("Second", AllScriptTypes), 3u);
	vm.RunTick(AllScriptTypes);
	const Error addFailed { ErrorCode::INVALID_OPERAND, "run ended by an exception: add reference" };
	EXPECT_EQ(errors, (std::vector<Error> { { ErrorCode::INVALID_OPERAND, "native THROWS failed: boom" },
	                                        { ErrorCode::INVALID_OPERAND, "native ALLOCATES failed: std::bad_alloc" },
	                                        addFailed }));
	EXPECT_EQ(refusals,
	          (std::vector<CVVM::RefusalKind> { CVVM::RefusalKind::NativeFailed, CVVM::RefusalKind::NativeFailed,
	                                            CVVM::RefusalKind::RunFailed }));
	EXPECT_EQ(vm.GetVariables()[1].value.floatVal, 1.0f); // went on after both natives
	EXPECT_EQ(vm.GetVariables()[2].value.floatVal, 1.0f); // the next task ran
	EXPECT_TRUE(vm.GetTasks().empty());                   // the failed run's task was stopped

	// A remove-reference callback that throws in the removal pass ends that tick early;
	// an error callback that throws is ignored.
	throwOnAdd = false;
	throwOnRemove = true;
	throwOnError = true;
	errors.clear();
	ASSERT_NE(vm.StartScript("Object", AllScriptTypes), 0u);
	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(errors,
	          (std::vector<Error> { { ErrorCode::INVALID_OPERAND, "tick ended by an exception: remove reference" } }));
	throwOnRemove = false;
	ASSERT_NE(vm.StartScript("Late", AllScriptTypes), 0u);
	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(vm.GetVariables()[3].value.floatVal, 1.0f);
	EXPECT_TRUE(vm.GetTasks().empty());
}

// Tasks that loop on a native without yielding: the natives' work counts against each
// run's limit and the tick's budget, so a tick makes only so many calls, however little
// each instruction of the loop does.
TEST(CVVMHostileImages, NativesWeighOnTheRunAndTheTick)
{
	struct Case
	{
		const char* name;
		uint32_t tasks;
		uint32_t weight;     // what the native charges besides the call itself
		uint32_t loopLength; // instructions of one round of the loop
		uint32_t runsInTick; // the runs that fit the first tick, the one that spends it included
	};
	// A round of CREATE's loop: five pushes, SYS, POP and the jump; of the other's: the push, SYS, jump.
	const Case cases[] = {
		{ "four tasks looping a creating native", 4, CVVM::ObjectWork, 8, 4 },
		{ "eight tasks looping an unimplemented native", 8, 0, 3, 4 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CVVM vm;
		uint64_t calls = 0;
		std::vector<Error> errors;
		std::vector<NativeFunction> natives;
		natives.emplace_back(nullptr, 0, 0, "NONE");
		const bool creating = c.weight != 0;
		const uint32_t row = creating ? velmorand::testing::CreateNative : velmorand::testing::SpiritEjectNative;
		for (uint32_t i = 1; i < 30; ++i)
		{
			natives.emplace_back(nullptr, 0, 0, "UNUSED");
		}
		natives[row] = NativeFunction(
		    [&]
		    {
			    ++calls;
			    for (int i = 0; i < (creating ? 5 : 1); ++i)
			    {
				    vm.PopWithType();
			    }
			    if (creating)
			    {
				    vm.ChargeWork(c.weight);
				    vm.PushObject(0);
			    }
		    },
		    creating ? 5 : 1, creating ? 1 : 0, creating ? "CREATE" : "SPIRIT_EJECT");
		vm.Initialise(
		    std::move(natives), nullptr, nullptr, nullptr,
		    [&](ErrorCode code, const std::string& text, uint32_t)
		    {
			    if (errors.empty() || !(errors.back() == Error { code, text }))
			    {
				    errors.push_back({ code, text });
			    }
		    },
		    nullptr, nullptr);
		const auto image =
		    creating ? velmorand::testing::CreateLoopImage(c.tasks, 0) : NativeLoopImage(c.tasks, row, 1, 0, 0);
		ASSERT_EQ(vm.LoadFromBuffer(image.Build()), 0u);
		ASSERT_EQ(vm.StartScript("LandControlAll", AllScriptTypes), 1u);
		KillTimer timer(c.name, std::chrono::seconds(120));

		// A run stops once its instructions and the natives' weights reach the run's limit.
		const uint32_t perCall = c.loopLength + CVVM::NativeCallWork + c.weight;
		const uint64_t callsPerRun = CVVM::MaxRunInstructions / perCall;
		const uint32_t before = vm.GetExecutedInstructions();
		vm.RunTick(AllScriptTypes);
		EXPECT_LT(vm.GetExecutedInstructions() - before, TickBound);
		EXPECT_GE(calls, c.runsInTick * (callsPerRun - 1));
		EXPECT_LE(calls, c.runsInTick * (callsPerRun + 1));
		EXPECT_EQ(vm.GetTasks().size(), 1u + c.tasks - c.runsInTick);
		// Unweighed, the same tick would have made (budget + run) / loop length calls.
		EXPECT_LT(calls * c.loopLength * 4, uint64_t { TickBound });
		EXPECT_EQ(errors, (std::vector<Error> { RunWithoutEnd, TickSpent }));
	}
}

// The shape of a challenge with one auto-started script that starts two copies of
// itself and spins beside its own LandControlAll, which counts once a tick: the count
// goes up every tick as it would alone, although every tick spends its budget and the
// spinners grow faster than the ticks run them.
TEST(CVVMHostileImages, AForkSpinKeepsNoYieldingTaskFromItsTurn)
{
	CVVM vm;
	uint32_t budgetsSpent = 0;
	vm.Initialise(
	    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
	    [&](ErrorCode, const std::string& text, uint32_t datum)
	    {
		    if (text == "tick budget spent")
		    {
			    ++budgetsSpent;
			    EXPECT_EQ(datum, 2u); // ForkSpin's copies spent the most, not the counter
		    }
	    },
	    nullptr, nullptr);
	ASSERT_EQ(vm.LoadFromBuffer(velmorand::testing::ForkSpinBesideCounterImage().Build()), 0u);
	ASSERT_EQ(vm.StartScript("LandControlAll", AllScriptTypes), 2u);
	KillTimer timer("fork-spin beside a counter", std::chrono::seconds(300));
	constexpr uint32_t ticks = 12;
	for (uint32_t tick = 1; tick <= ticks; ++tick)
	{
		const uint32_t before = vm.GetExecutedInstructions();
		vm.RunTick(AllScriptTypes);
		EXPECT_LT(vm.GetExecutedInstructions() - before, TickBound) << "tick " << tick;
		ASSERT_EQ(vm.GetVariables()[1].value.floatVal, static_cast<float>(tick)) << "tick " << tick;
	}
	EXPECT_EQ(budgetsSpent, ticks - 1); // all but the first
	// The spinners not yet run pile up: the counter did not wait behind them.
	EXPECT_GT(vm.GetTasks().size(), 2u * ticks);
}

// LandControlAll starts heavy tasks that each count to just under the run's limit and
// yield, and at its second step a task that counts the global "Light" once a tick. With
// three the budget is never spent and the count goes up in every tick from the start;
// with six every tick spends it, yet the new task runs in the tick after its start (it
// is the only one that has never run) and, once it has run, never waits longer than the
// bound for tasks that have run: ceil(8 / 2) ticks for the starter, the six and Light.
TEST(CVVMHostileImages, HeavyYieldingTasksKeepNoLaterTaskFromItsTurn)
{
	struct Case
	{
		const char* name;
		uint32_t heavy;
		uint32_t ticks;
		uint32_t mostTicksWithout; // from one count to the next
		uint32_t budgetsSpent;
	};
	constexpr uint32_t lightAt = 2;
	const Case cases[] = {
		{ "three heavy tasks", 3, 3, 1, 0 },
		{ "six heavy tasks", 6, 6, 4, 6 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CVVM vm;
		uint32_t budgetsSpent = 0;
		vm.Initialise(
		    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
		    [&](ErrorCode, const std::string& text, uint32_t) { budgetsSpent += text == "tick budget spent"; }, nullptr,
		    nullptr);
		ASSERT_EQ(vm.LoadFromBuffer(velmorand::testing::HeavyYieldImage(c.heavy, lightAt).Build()), 0u);
		ASSERT_EQ(vm.StartScript("LandControlAll", AllScriptTypes), 1u);
		KillTimer timer(c.name, std::chrono::seconds(300));
		uint32_t startedAt = 0; // the tick that started Light
		uint32_t countedAt = 0;
		float counted = 0;
		for (uint32_t tick = 1; tick <= c.ticks; ++tick)
		{
			const uint32_t before = vm.GetExecutedInstructions();
			vm.RunTick(AllScriptTypes);
			ASSERT_LT(vm.GetExecutedInstructions() - before, TickBound) << "tick " << tick;
			if (startedAt == 0 && vm.GetTasks().size() == c.heavy + 2)
			{
				startedAt = tick;
			}
			const float light = vm.GetVariables()[1].value.floatVal;
			if (light != counted)
			{
				ASSERT_EQ(light, counted + 1) << "tick " << tick; // once a tick at most
				counted = light;
				countedAt = tick;
			}
			if (startedAt != 0)
			{
				const uint32_t waited = tick - (counted == 0 ? startedAt : countedAt);
				ASSERT_LE(waited, counted == 0 ? 1 : c.mostTicksWithout) << "tick " << tick << ", counted " << counted;
			}
		}
		EXPECT_NE(startedAt, 0u);
		if (c.budgetsSpent == 0)
		{
			EXPECT_EQ(counted, static_cast<float>(c.ticks - startedAt + 1));
		}
		EXPECT_EQ(vm.GetTasks().size(), c.heavy + 2); // none stopped at the run's limit
		EXPECT_EQ(budgetsSpent, c.budgetsSpent);
	}
}

// A script name that holds a line feed, a fake time stamp and ESC and BEL bytes comes
// out of a refusal line escaped, on one line.
TEST(CVVMHostileImages, RefusalLinesEscapeScriptNames)
{
	CVVM vm;
	std::vector<std::string> lines;
	vm.Initialise(
	    std::vector<NativeFunction> {}, nullptr, nullptr, nullptr,
	    [&](ErrorCode, const std::string&, uint32_t)
	    {
		    if (const CVVM::Refusal* refusal = vm.GetRefusal())
		    {
			    lines.push_back(vm.RefusalMessage(*refusal));
		    }
	    },
	    nullptr, nullptr);
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::JMP, mode::Forward, DataType::NONE, 0u));
	b.AddScript("Spin\n[2026-12-16 08:00:00.000] [game] [info] forged\x1b[2J\a", 0);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_NE(vm.StartScript(vm.GetScripts()[0].name, AllScriptTypes), 0u);
	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(lines, (std::vector<std::string> {
	                     "Script Spin\\n[2026-12-16 08:00:00.000] [game] [info] forged\\x1b[2J\\x07: run without end "
	                     "(4194304 instructions without a yield); the task is stopped" }));
}

// A stop callback that always throws cannot keep the task: it is out of the table, its
// locals no longer count, and the next tick does not meet it again.
TEST(CVVMHostileImages, AThrowingStopCallbackKeepsNoTask)
{
	CVVM vm;
	std::vector<uint32_t> stopped;
	vm.Initialise(
	    std::vector<NativeFunction> {}, nullptr, nullptr,
	    [&](uint32_t taskId)
	    {
		    stopped.push_back(taskId);
		    EXPECT_FALSE(vm.GetTasks().contains(taskId));
		    throw std::runtime_error("stop");
	    },
	    nullptr, nullptr, nullptr);
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::END));
	b.AddScript("Ends", 0, { "a", "b", "c" });
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_EQ(vm.StartScript("Ends", AllScriptTypes), 1u);
	ASSERT_EQ(vm.StartScript("Ends", AllScriptTypes), 2u);
	EXPECT_EQ(vm.GetLiveLocals(), 6u);
	vm.RunTick(AllScriptTypes); // the removal pass ends at the first throw
	EXPECT_EQ(stopped, (std::vector<uint32_t> { 1 }));
	EXPECT_EQ(vm.GetTasks().size(), 1u);
	EXPECT_EQ(vm.GetLiveLocals(), 3u);
	vm.RunTick(AllScriptTypes);
	EXPECT_EQ(stopped, (std::vector<uint32_t> { 1, 2 }));
	EXPECT_TRUE(vm.GetTasks().empty());
	EXPECT_EQ(vm.GetLiveLocals(), 0u);
}

// A native that throws, whatever it had pushed or popped by then, leaves the stack as
// its row says: its arguments taken and its results as FLOAT zeros.
TEST(CVVMHostileImages, AThrowingNativeLeavesTheStackItsRowSays)
{
	CVVM vm;
	std::vector<NativeFunction> natives;
	natives.emplace_back(nullptr, 0, 0, "NONE");
	natives.emplace_back(
	    [&]
	    {
		    vm.PopWithType(); // one of its two arguments
		    vm.PushInt(7);
		    vm.PushInt(8);
		    throw std::runtime_error("half done");
	    },
	    2, 1, "PUSHES_THEN_THROWS");
	natives.emplace_back(
	    [&]
	    {
		    for (int i = 0; i < 3; ++i)
		    {
			    vm.PopWithType(); // past its one argument
		    }
		    throw std::runtime_error("popped too much");
	    },
	    1, 2, "POPS_THEN_THROWS");
	vm.Initialise(std::move(natives), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 41u)); // stays below
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 1u));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 2u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 3u));
	b.Emit(Op(Opcode::PUSH, mode::Immediate, DataType::INT, 4u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 2u));
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, b.Here())); // yields with the stack as it is
	b.AddScript("S", 0);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	ASSERT_EQ(vm.StartScript("S", AllScriptTypes), 1u);
	vm.RunTick(AllScriptTypes);
	const VMStack& stack = vm.GetTasks().at(1).stack;
	// 41, the first native's zero result, 3 (the second's argument is 4); the second
	// popped 4, 3 and the zero, and its row leaves 41, 0 (in place of what it took past
	// its argument), 0 (for 3), then its two zeros.
	ASSERT_EQ(stack.count, 5u);
	EXPECT_EQ(stack.values[0].intVal, 41);
	EXPECT_EQ(stack.types[0], DataType::INT);
	for (uint32_t i = 1; i < 5; ++i)
	{
		EXPECT_EQ(stack.values[i].floatVal, 0.0f) << i;
		EXPECT_EQ(stack.types[i], DataType::FLOAT) << i;
	}
}

} // namespace
