// Each native whose work grows with an argument, given a long one through real ticks
// on the game's native table: the work is charged as it is done, so a tick stays
// within its budget, a loop that never yields is stopped at its run's limit after a
// handful of calls, one that yields goes on, and the task beside it counts every turn.
// Each round of the loop is weighed as it runs: the work charged from one native call
// to the next and the bytes allocated meanwhile, held against what the row's arguments
// make it do. A round out of those bounds ends the tick at once through the interrupt
// check, so a charge that is missing fails here in moments instead of running on.
#include "fixtures/ArgumentWork.h"

#include "AllocatedBytes.h"
#include "NativeWorld.h"
#include "fixtures/BoundedTables.h"
#include "fixtures/KillTimer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::CVVM;

namespace
{

constexpr size_t k_Bytes = 64 * 1024;
constexpr uint32_t k_Ticks = 4;
const std::string k_RunWithoutEnd =
    "Script Loop: run without end (4194304 instructions without a yield); the task is stopped";

// The rounds of one row: the lightest and heaviest by work, the most bytes one
// allocated, and whether one was out of the row's bounds.
struct Rounds
{
	size_t count = 0;
	uint32_t leastWork = UINT32_MAX;
	uint32_t mostWork = 0;
	size_t mostBytes = 0;
	bool outOfBounds = false;
};

struct Outcome
{
	std::map<std::string, size_t> refusals;
	Rounds rounds;
	uint32_t mostWork = 0; // of one tick
	bool loopLives = false;
};

class ArgumentWorkTest : public NativeWorld
{
protected:
	Outcome Run(const ArgumentWork& row)
	{
		Outcome outcome;
		Rounds& rounds = outcome.rounds;
		// Where the last round began: the tick, its work and the bytes allocated so far.
		bool inRound = false;
		uint32_t roundTick = 0;
		uint32_t roundWork = 0;
		size_t roundBytes = 0;
		const auto enter = [&](uint32_t)
		{
			const uint32_t work = vm->GetTickWork();
			const size_t bytes = AllocatedBytes();
			if (inRound && roundTick == vm->GetTicks())
			{
				const uint32_t spent = work - roundWork;
				const size_t allocated = bytes - roundBytes;
				++rounds.count;
				rounds.leastWork = std::min(rounds.leastWork, spent);
				rounds.mostWork = std::max(rounds.mostWork, spent);
				rounds.mostBytes = std::max(rounds.mostBytes, allocated);
				rounds.outOfBounds |= spent < row.leastWork || spent > row.mostWork || allocated > row.mostBytes;
			}
			inRound = true;
			roundTick = vm->GetTicks();
			roundWork = work;
			roundBytes = bytes;
		};
		vm->Initialise(api->GetFunctions(), enter, {}, {},
		               [&](cvvm::ErrorCode code, const std::string& text, uint32_t)
		               {
			               // A start's parameters popped from an empty stack are its stack errors.
			               if (code == cvvm::ErrorCode::STACK_EMPTY)
			               {
				               return;
			               }
			               const auto* refusal = vm->GetRefusal();
			               ++outcome.refusals[refusal != nullptr ? vm->RefusalMessage(*refusal) : text];
		               },
		               {}, {});
		EXPECT_EQ(vm->LoadFromBuffer(row.image.Build()), 0u);
		EXPECT_EQ(vm->StartScript("LandControlAll", cvvm::AllScriptTypes), 1u);
		vm->SetInterruptCheck([&] { return rounds.outOfBounds; });
		for (uint32_t tick = 0; tick < k_Ticks && !rounds.outOfBounds; ++tick)
		{
			inRound = false;
			vm->RunTick(cvvm::AllScriptTypes);
			outcome.mostWork = std::max(outcome.mostWork, vm->GetTickWork());
		}
		vm->SetInterruptCheck(nullptr);
		const auto& tasks = vm->GetTasks();
		outcome.loopLives =
		    std::any_of(tasks.begin(), tasks.end(), [](const auto& t) { return t.second.name == "Loop"; });
		if (!rounds.outOfBounds)
		{
			EXPECT_EQ(vm->GetVariables()[TurnsGlobal].value.floatVal, static_cast<float>(k_Ticks));
		}
		return outcome;
	}
};

TEST_F(ArgumentWorkTest, ALongArgumentIsChargedAsItIsRead)
{
	const KillTimer timer("ALongArgumentIsChargedAsItIsRead", std::chrono::seconds(300));
	// A loop that never yields spends its run on a few calls and is stopped; one that
	// yields after a few calls a run goes on.
	for (const uint32_t perRun : { 0u, 2u })
	{
		for (const auto& row : ArgumentWorkImages(perRun, k_Bytes))
		{
			SCOPED_TRACE(row.name + (perRun == 0 ? ", never yielding" : ", yielding"));
			const auto outcome = Run(row);
			const Rounds& rounds = outcome.rounds;
			ASSERT_GT(rounds.count, 0u);
			if (rounds.outOfBounds)
			{
				ADD_FAILURE() << "a round's work from " << rounds.leastWork << " to " << rounds.mostWork << " (bounds "
				              << row.leastWork << " to " << row.mostWork << "), and up to " << rounds.mostBytes
				              << " bytes allocated (bound " << row.mostBytes << ")";
				continue; // its tick was ended there
			}
			// The run stops at its limit give or take one call, which no row makes heavier
			// than a run: the tick stays within its budget and one run past it.
			EXPECT_LT(outcome.mostWork, CVVM::MaxTickInstructions + 2 * CVVM::MaxRunInstructions);
			if (perRun == 0)
			{
				EXPECT_FALSE(outcome.loopLives);
				EXPECT_EQ(outcome.refusals, (std::map<std::string, size_t> { { k_RunWithoutEnd, 1 } }));
			}
			else
			{
				EXPECT_TRUE(outcome.loopLives);
				EXPECT_TRUE(outcome.refusals.empty()) << outcome.refusals.begin()->first;
			}
		}
	}
}

} // namespace
