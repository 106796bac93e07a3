// Each native whose work grows with an argument, given a long one through real ticks
// on the game's native table: the work is charged as it is done, so a tick stays
// within its budget, a loop that never yields is stopped at its run's limit after a
// handful of calls, one that yields goes on, and the task beside it counts every turn.
#include "fixtures/ArgumentWork.h"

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
// Far longer than a tick of charged work takes, even under the sanitizers: a tick whose
// natives' work is not charged takes minutes, and is cut here instead.
constexpr auto k_TickTooLong = std::chrono::seconds(20);
constexpr uint32_t k_Ticks = 4;
const std::string k_RunWithoutEnd =
    "Script Loop: run without end (4194304 instructions without a yield); the task is stopped";

struct Outcome
{
	std::map<std::string, size_t> refusals;
	uint32_t mostWork = 0; // of one tick
	bool cut = false;      // a tick took too long
	bool loopLives = false;
};

class ArgumentWorkTest : public NativeWorld
{
protected:
	Outcome Run(const CVVMImageBuilder& image)
	{
		Outcome outcome;
		vm->Initialise(api->GetFunctions(), {}, {}, {},
		               [&](cvvm::ErrorCode, const std::string& text, uint32_t)
		               {
			               const auto* refusal = vm->GetRefusal();
			               ++outcome.refusals[refusal != nullptr ? vm->RefusalMessage(*refusal) : text];
		               },
		               {}, {});
		EXPECT_EQ(vm->LoadFromBuffer(image.Build()), 0u);
		EXPECT_EQ(vm->StartScript("LandControlAll", cvvm::AllScriptTypes), 1u);
		auto start = std::chrono::steady_clock::now();
		vm->SetInterruptCheck([&] { return outcome.cut = std::chrono::steady_clock::now() - start > k_TickTooLong; });
		for (uint32_t tick = 0; tick < k_Ticks && !outcome.cut; ++tick)
		{
			start = std::chrono::steady_clock::now();
			vm->RunTick(cvvm::AllScriptTypes);
			outcome.mostWork = std::max(outcome.mostWork, vm->GetTickWork());
		}
		vm->SetInterruptCheck(nullptr);
		const auto& tasks = vm->GetTasks();
		outcome.loopLives =
		    std::any_of(tasks.begin(), tasks.end(), [](const auto& t) { return t.second.name == "Loop"; });
		if (!outcome.cut)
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
			const auto outcome = Run(row.image);
			ASSERT_FALSE(outcome.cut) << "a tick took more than " << k_TickTooLong.count() << " s";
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
