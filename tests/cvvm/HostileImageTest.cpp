// Images that try to keep a tick from ending, each run for a few ticks under a kill
// timer: every tick returns, with the tasks and errors a caller can see.
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"
#include "velmorand/cvvm/CVVM.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::HostileImages;
using velmorand::testing::Op;

// Ends the test program, naming what hung, unless destroyed in time: a tick that never
// returns would otherwise stall the whole suite.
class KillTimer
{
public:
	KillTimer(std::string what, std::chrono::seconds limit)
	    : _thread(
	          [this, what = std::move(what), limit]
	          {
		          std::unique_lock lock(_mutex);
		          if (!_finished.wait_for(lock, limit, [this] { return _done; }))
		          {
			          std::fprintf(stderr, "%s: a tick did not return within %lld s\n", what.c_str(),
			                       static_cast<long long>(limit.count()));
			          std::_Exit(1);
		          }
	          })
	{
	}
	KillTimer(const KillTimer&) = delete;
	KillTimer& operator=(const KillTimer&) = delete;
	~KillTimer()
	{
		{
			std::lock_guard lock(_mutex);
			_done = true;
		}
		_finished.notify_one();
		_thread.join();
	}

private:
	std::mutex _mutex;
	std::condition_variable _finished;
	bool _done = false;
	std::thread _thread;
};

struct Error
{
	ErrorCode code;
	std::string text;
	bool operator==(const Error&) const = default;
};

const Error RunWithoutEnd { ErrorCode::INVALID_OPERAND, "run without end" };
const Error OffTheCode { ErrorCode::INVALID_OPERAND, "instruction address past the end of the code" };
const Error TooManyTasks { ErrorCode::INVALID_OPERAND, "too many tasks" };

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
			vm.RunTick(AllScriptTypes);
			EXPECT_EQ(vm.GetTasks().size(), c.tasksAfterTick[tick]) << "tick " << tick;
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

} // namespace
