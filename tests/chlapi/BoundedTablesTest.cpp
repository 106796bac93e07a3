// Each table a script can make the machine keep from one tick to the next, driven past
// its bound through real ticks on the real native table: the table stays within its
// bound, the task that passes it is stopped or its addition refused with one line that
// names the script and the bound, and the other tasks run on.
#include "fixtures/BoundedTables.h"

#include "ECS/Components/Transform.h"
#include "NativeWorld.h"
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

class BoundedTablesTest : public NativeWorld
{
protected:
	[[nodiscard]] size_t TasksOf(const std::string& script) const
	{
		const auto& tasks = vm->GetTasks();
		return static_cast<size_t>(
		    std::count_if(tasks.begin(), tasks.end(), [&](const auto& entry) { return entry.second.name == script; }));
	}
	// What the row's table holds between ticks, and its bound. `started`: the tasks the
	// tick started, which each took a place in the walk order beside those live before it.
	[[nodiscard]] std::pair<size_t, size_t> Held(GrowingTable table, size_t liveBefore, size_t started) const
	{
		size_t most = 0;
		switch (table)
		{
		case GrowingTable::ExceptionHandlers:
			for (const auto& [id, task] : vm->GetTasks())
			{
				most = std::max(most, task.exceptionHandlerIps.size());
			}
			return { most, CVVM::MaxExceptionHandlers };
		case GrowingTable::Tasks:
			return { vm->GetTasks().size(), CVVM::MaxTasks };
		case GrowingTable::Locals:
			return { vm->GetLiveLocals(), CVVM::MaxLocals };
		case GrowingTable::StoppedInTick:
			return { liveBefore + started, CVVM::MaxTasks + CVVM::MaxStoppedInTick };
		case GrowingTable::Stack:
			for (const auto& [id, task] : vm->GetTasks())
			{
				most = std::max<size_t>(most, task.stack.count);
			}
			return { most, cvvm::VMStack::Capacity };
		case GrowingTable::Objects:
			return { registry->Count<ecs::components::Transform>(), CVVM::MaxObjects };
		case GrowingTable::Lines:
			return { sink->records.size(), chlapi::MaxScriptLines };
		}
		return {};
	}
};

TEST_F(BoundedTablesTest, EachTableStopsAtItsBoundAndTheOthersRunOn)
{
	for (const auto& row : BoundedTables())
	{
		SCOPED_TRACE(row.name);
		chlapi::ForgetScriptState();
		registry->Reset();
		sink->records.clear();
		std::map<std::string, size_t> refusals;
		size_t fullStacks = 0;
		size_t otherErrors = 0;
		size_t most = 0;
		size_t bound = 0;
		vm->Initialise(api->GetFunctions(), {}, {}, {},
		               [&](cvvm::ErrorCode code, const std::string&, uint32_t)
		               {
			               if (const auto* refusal = vm->GetRefusal(); refusal != nullptr)
			               {
				               ++refusals[vm->RefusalMessage(*refusal)];
				               // A task that passes the bound within a run is gone before the tick ends.
				               if (refusal->kind == CVVM::RefusalKind::TooManyHandlers)
				               {
					               most = std::max(most, vm->GetCurrentTask()->exceptionHandlerIps.size());
				               }
			               }
			               else if (code == cvvm::ErrorCode::STACK_FULL)
			               {
				               ++fullStacks;
			               }
			               else
			               {
				               ++otherErrors;
			               }
		               },
		               {}, {});
		ASSERT_EQ(vm->LoadFromBuffer(row.image.Build()), 0u);
		ASSERT_EQ(vm->StartScript("LandControlAll", cvvm::AllScriptTypes), 1u);
		const KillTimer timer(row.name, std::chrono::seconds(300));
		for (uint32_t tick = 0; tick < row.ticks; ++tick)
		{
			const size_t liveBefore = vm->GetTasks().size();
			const uint32_t idBefore = vm->GetHighestTaskId();
			vm->RunTick(cvvm::AllScriptTypes);
			const auto [held, limit] = Held(row.table, liveBefore, vm->GetHighestTaskId() - idBefore);
			most = std::max(most, held);
			bound = limit;
		}
		// The table reached its bound (within one start's locals) and stayed within it; the
		// counter counted every tick.
		EXPECT_LE(most, bound);
		if (row.table != GrowingTable::StoppedInTick)
		{
			const size_t step = row.table == GrowingTable::Locals ? row.image.scripts.at(1).localNames.size() : 1;
			EXPECT_GT(most + step, bound);
		}
		EXPECT_EQ(vm->GetVariables()[TurnsGlobal].value.floatVal, static_cast<float>(row.ticks));
		EXPECT_EQ(otherErrors, 0u);

		switch (row.table)
		{
		case GrowingTable::ExceptionHandlers:
		case GrowingTable::StoppedInTick:
			// Stopped, with the line.
			EXPECT_EQ(TasksOf(row.script), 0u);
			EXPECT_EQ(refusals.size(), 1u);
			EXPECT_EQ(refusals.count(row.line), 1u) << row.line;
			break;
		case GrowingTable::Tasks:
		case GrowingTable::Locals:
		case GrowingTable::Objects:
			// The additions past the bound are refused, again and again; the tasks run on.
			EXPECT_GT(TasksOf(row.script), 0u);
			EXPECT_EQ(refusals.size(), 1u);
			EXPECT_EQ(refusals.count(row.line), 1u) << row.line;
			break;
		case GrowingTable::Stack:
			EXPECT_EQ(TasksOf(row.script), 1u);
			EXPECT_TRUE(refusals.empty());
			// Forty pushes a tick: eight past the 32 slots in the first, all forty after.
			EXPECT_EQ(fullStacks, 8u + 40 * (row.ticks - 1));
			break;
		case GrowingTable::Lines:
			EXPECT_TRUE(refusals.empty());
			chlapi::SayRepeatedLines();
			ASSERT_EQ(sink->records.size(), chlapi::MaxScriptLines + 1);
			EXPECT_EQ(sink->records.back().text, row.line);
			break;
		}
	}
}

} // namespace
