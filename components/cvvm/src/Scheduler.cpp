// The scheduler: the walk order of the tasks, and the passes of a tick over it.
#include "DepthGuard.h"
#include "velmorand/cvvm/CVVM.h"

#include <algorithm>
#include <utility>

namespace velmorand::cvvm
{

// ---- walk order -----------------------------------------------------------------------

void CVVM::OrderInsert(uint32_t id, VMTask* task, uint32_t startBits)
{
	const uint32_t flags = SlotFlags(*task) | startBits;
	if (_order.empty() || _order.back().id < id)
	{
		SetSlotFlags(_order.emplace_back(TaskSlot { task, id, 0 }), flags); // the usual case: ids grow
		return;
	}
	const auto at =
	    std::lower_bound(_order.begin(), _order.end(), id, [](const TaskSlot& s, uint32_t v) { return s.id < v; });
	if (at != _order.end() && at->id == id)
	{
		// The hole of an earlier task with this id, or that task replaced in place.
		if (at->task == nullptr)
		{
			--_orderHoles;
		}
		at->task = task;
		SetSlotFlags(*at, flags);
		return;
	}
	SetSlotFlags(*_order.insert(at, TaskSlot { task, id, 0 }), flags);
	++_orderShifts;
}

CVVM::TaskSlot* CVVM::FindSlot(uint32_t id)
{
	const auto at =
	    std::lower_bound(_order.begin(), _order.end(), id, [](const TaskSlot& s, uint32_t v) { return s.id < v; });
	return at != _order.end() && at->id == id && at->task != nullptr ? &*at : nullptr;
}

void CVVM::OrderErase(uint32_t id)
{
	const auto at =
	    std::lower_bound(_order.begin(), _order.end(), id, [](const TaskSlot& s, uint32_t v) { return s.id < v; });
	if (at != _order.end() && at->id == id && at->task != nullptr)
	{
		SetSlotFlags(*at, 0);
		at->task = nullptr;
		++_orderHoles;
	}
	// Swept once holes are half of it, so stopping many tasks stays linear.
	if (_orderHoles * 2 > _order.size())
	{
		OrderSweep();
	}
}

void CVVM::OrderSweep()
{
	if (_walks != 0 || _orderHoles == 0)
	{
		return;
	}
	std::erase_if(_order, [](const TaskSlot& s) { return s.task == nullptr; });
	_orderHoles = 0;
}

// ---- ticks ---------------------------------------------------------------------------

template <typename Visit>
void CVVM::Walk(bool matchingOnly, uint32_t typeMask, uint32_t wanted, Ran ran, uint32_t fromId, Visit&& visit)
{
	// Natives may stop or start tasks while a walk runs: a stopped task leaves a hole that
	// the walk steps over, a started one (with a larger id) is visited in the same walk,
	// and only an insertion before the end (ids reused after wrapping) makes the walk find
	// its place again. A walk nested in a native reads every task itself: the slots of the
	// tasks that are running are not up to date.
	const bool trustFlags = _runDepth == 0;
	const auto firstAtLeast = [this](uint64_t id)
	{
		return static_cast<size_t>(
		    std::lower_bound(_order.begin(), _order.end(), id, [](const TaskSlot& s, uint64_t v) { return s.id < v; }) -
		    _order.begin());
	};
	// Visits the slots whose ids lie in [first, end).
	const auto visitRange = [&](uint64_t first, uint64_t end)
	{
		size_t i = first == 0 ? 0 : firstAtLeast(first);
		while (i < _order.size() && _order[i].id < end)
		{
			TaskSlot& slot = _order[i];
			VMTask* task = slot.task;
			if (task == nullptr || (slot.flags & SlotDeferred) != 0 ||
			    (trustFlags && wanted != 0 && (slot.flags & wanted) == 0) ||
			    (ran != Ran::Any && ((slot.flags & SlotRan) != 0) != (ran == Ran::Yes)) ||
			    (matchingOnly && !MatchesMask(task->type, typeMask)))
			{
				++i;
				continue;
			}
			const uint32_t id = slot.id;
			const uint64_t shifts = _orderShifts;
			const bool hasRun = visit(*task);
			if (shifts != _orderShifts)
			{
				i = firstAtLeast(id);
				if (i == _order.size() || _order[i].id != id)
				{
					continue; // already at the first larger id
				}
			}
			TaskSlot& after = _order[i];
			if (after.task != nullptr)
			{
				// Still this task's record (a removed one leaves a hole): it has run, and
				// yielded rather than ended.
				if (hasRun && after.task == task && !task->stop)
				{
					after.flags |= SlotRan;
				}
				RefreshSlot(after);
			}
			++i;
		}
	};
	{
		const DepthGuard walking(_walks);
		constexpr uint64_t pastAll = uint64_t { UINT32_MAX } + 1;
		visitRange(fromId, pastAll);
		if (fromId > 1)
		{
			// Then the smaller ids, and the tasks those start, which come after every id
			// the first part reached.
			const uint64_t reached = _order.empty() ? 0 : _order.back().id;
			visitRange(0, fromId);
			visitRange(reached + 1, pastAll);
		}
	}
	OrderSweep();
}

bool CVVM::TickBudgetLeft(const VMTask& task)
{
	if (_executedInstructions - _tickStart < MaxTickInstructions)
	{
		return true;
	}
	// The first task the budget did not reach is where the next tick begins.
	if (_tickDepth == 1 && _resumeId == 0)
	{
		_resumeId = task.taskId;
	}
	return false;
}

bool CVVM::RunInTick(VMTask& task)
{
	const uint32_t scriptId = task.scriptId; // the run may remove the task
	const uint32_t before = _executedInstructions - _tickStart;
	ExecuteTask(task);
	const uint32_t spent = _executedInstructions - _tickStart;
	if (_tickDepth == 1)
	{
		const uint32_t share = scriptId <= _scripts.size() ? scriptId : 0;
		if (_tickSpending.size() <= share)
		{
			_tickSpending.resize(_scripts.size() + 1);
		}
		if (_tickSpending[share] == 0)
		{
			_tickSpenders.push_back(share);
		}
		_tickSpending[share] += spent - before + 1; // never 0 once it has run
	}
	if (!_tickSpent && spent >= MaxTickInstructions)
	{
		_tickSpent = true;
		// Named after the script whose runs spent the most of it, not the one that ran last.
		uint32_t most = scriptId;
		uint64_t mostSpent = 0;
		for (const uint32_t spender : _tickSpenders)
		{
			if (_tickSpending[spender] > mostSpent)
			{
				mostSpent = _tickSpending[spender];
				most = spender;
			}
		}
		SignalRefusal(RefusalKind::TickBudget, most, "tick budget spent", most);
	}
	return true;
}

template <typename Visit> void CVVM::WalkInTurn(uint32_t typeMask, uint32_t wanted, uint32_t fromId, Visit&& visit)
{
	if (fromId == 0)
	{
		Walk(true, typeMask, wanted, Ran::Any, 0, visit);
		return;
	}
	Walk(true, typeMask, wanted, Ran::Yes, fromId, visit);
	Walk(true, typeMask, wanted, Ran::No, fromId, visit);
}

void CVVM::RunPasses(uint32_t typeMask, uint32_t fromId)
{
	// Exception handlers: a task inside one goes on with it; any other task that is not
	// waiting enters its innermost handler. A task whose slot is not busy has none of this,
	// so without busy slots the pass has nothing to do.
	if (_busySlots != 0 || _runDepth != 0)
	{
		WalkInTurn(typeMask, SlotBusy, fromId,
		           [this](VMTask& task)
		           {
			           if (Interrupted() || !TickBudgetLeft(task))
			           {
				           return false;
			           }
			           _currentStack = &task.stack;
			           if (task.inExceptionHandler)
			           {
				           return RunInTick(task);
			           }
			           if (task.waitingTaskId == 0)
			           {
				           task.currentExceptionHandlerIndex = 0;
				           if (!task.exceptionHandlerIps.empty())
				           {
					           task.prevInstructionAddress = task.instructionAddress;
					           task.instructionAddress = task.exceptionHandlerIps.back();
					           task.inExceptionHandler = true;
					           return RunInTick(task);
				           }
			           }
			           return false;
		           });
	}

	// Main code.
	WalkInTurn(typeMask, 0, fromId,
	           [this](VMTask& task)
	           {
		           if (Interrupted() || !TickBudgetLeft(task))
		           {
			           return false;
		           }
		           _currentStack = &task.stack;
		           return !task.inExceptionHandler && RunInTick(task);
	           });
	_currentStack = &_globalStack;

	// Removal, whatever the type.
	if (_stopSlots != 0 || _runDepth != 0)
	{
		Walk(false, 0, SlotStop, Ran::Any, 0,
		     [this](VMTask& task)
		     {
			     if (task.stop)
			     {
				     StopTask(task.taskId);
			     }
			     return false;
		     });
	}
}

void CVVM::SetInterruptCheck(std::function<bool()> check)
{
	_interruptCheck = std::move(check);
}

bool CVVM::Interrupted()
{
	if (!_interrupted && _interruptCheck)
	{
		_interrupted = _interruptCheck();
	}
	return _interrupted;
}

void CVVM::RunTick(uint32_t typeMask)
{
	// Every pass walks the tasks by ascending id, leaving out those that wait for the next
	// tick; after a tick that spent its budget, the execution passes begin where it stopped.
	const DepthGuard ticking(_tickDepth);
	uint32_t fromId = 0;
	if (_tickDepth == 1)
	{
		fromId = std::exchange(_resumeId, 0);
		_tickStart = _executedInstructions;
		_tickSpent = false;
		for (const uint32_t spender : _tickSpenders)
		{
			_tickSpending[spender] = 0;
		}
		_tickSpenders.clear();
		_interrupted = false;
	}
	// Runs end their own exceptions; what reaches here came from a stop or reference
	// callback in the removal pass. The tick then skips to its bookkeeping, which calls
	// nothing, so the tasks started in it still become ordinary ones.
	try
	{
		RunPasses(typeMask, fromId);
	}
	catch (const std::exception& error)
	{
		SignalError(ErrorCode::INVALID_OPERAND, std::string("tick ended by an exception: ") + error.what(), 0);
	}
	catch (...)
	{
		SignalError(ErrorCode::INVALID_OPERAND, "tick ended by an exception", 0);
	}
	_currentStack = &_globalStack;

	// Bookkeeping: a task whose awaited task is gone moves past its RUN, and the tasks
	// started in this tick become ordinary ones, those left for the next tick counting
	// their ticks from then. Nothing here calls out, so the table holds still and the
	// walk needs no guard.
	const bool trustFlags = _runDepth == 0;
	const bool outermost = _tickDepth == 1;
	for (TaskSlot& slot : _order)
	{
		VMTask* task = slot.task;
		if (task == nullptr)
		{
			continue;
		}
		const uint32_t startBits = slot.flags & SlotStartBits;
		if (startBits != 0)
		{
			if (outermost)
			{
				slot.flags &= ~SlotStartBits;
			}
			if ((startBits & SlotDeferred) != 0)
			{
				continue;
			}
		}
		if (!MatchesMask(task->type, typeMask))
		{
			continue;
		}
		++task->ticks;
		if (!trustFlags || (slot.flags & SlotBusy) != 0)
		{
			if (task->waitingTaskId != 0 && !_tasks.contains(task->waitingTaskId))
			{
				++task->instructionAddress;
				task->waitingTaskId = 0;
			}
			RefreshSlot(slot);
		}
	}

	++_ticks;
	_currentStack = &_globalStack;
}

} // namespace velmorand::cvvm
