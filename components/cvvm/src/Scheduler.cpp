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
				if ((after.flags & SlotRan) == 0 && hasRun && after.task == task && !task->stop)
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

bool CVVM::MayRunPastCheck(const VMTask& task, bool inRotation, uint32_t work)
{
	if (_interrupted)
	{
		return false;
	}
	if (work >= MaxTickInstructions)
	{
		// Only the outermost tick hands its place on: a nested one walks by id.
		if (_tickDepth == 1)
		{
			_tickCut = true;
			if (inRotation && _resumeId == 0)
			{
				_resumeId = task.taskId;
			}
		}
		return false;
	}
	return !AskInterrupt(work);
}

bool CVVM::AskInterrupt(uint32_t work)
{
	const bool asked = static_cast<bool>(_interruptCheck);
	if (asked && _interruptCheck())
	{
		_interrupted = true;
		_checkAt = 0;
		_runCheckAt = 0;
		return true;
	}
	_runCheckAt = asked && work < UINT32_MAX - InterruptWork ? work + InterruptWork : UINT32_MAX;
	_checkAt = std::min(_runCheckAt, MaxTickInstructions);
	return false;
}

bool CVVM::RunInterrupted()
{
	// Only a tick is interrupted: a run outside one (ExecuteTask called directly) is not.
	if (_tickDepth == 0)
	{
		_runCheckAt = UINT32_MAX;
		return false;
	}
	return _interrupted || AskInterrupt(_executedInstructions - _tickStart);
}

bool CVVM::RunInTick(VMTask& task)
{
	// Consecutive runs of one script are booked together, when another script's run
	// begins, so that a run costs one comparison here.
	if (task.scriptId != _spender && _tickDepth == 1) [[unlikely]]
	{
		BookSpending();
		_spender = task.scriptId;
	}
	ExecuteTask(task);
	if (_executedInstructions - _tickStart >= MaxTickInstructions && !_tickSpent) [[unlikely]]
	{
		ReportSpentBudget();
	}
	return true;
}

void CVVM::BookSpending()
{
	const uint32_t work = _executedInstructions - _tickStart;
	if (work != _spenderFrom)
	{
		const uint32_t share = _spender < _tickSpending.size() ? _spender : 0;
		if (_tickSpending[share] == 0)
		{
			_tickSpenders.push_back(share);
		}
		_tickSpending[share] += work - _spenderFrom;
	}
	_spenderFrom = work;
}

void CVVM::ReportSpentBudget()
{
	_tickSpent = true;
	// Named after the script whose runs spent the most of it, not the one that ran last.
	BookSpending();
	uint32_t most = _spender;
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

bool CVVM::RunHandler(VMTask& task, bool inRotation)
{
	// A task inside a handler goes on with it; any other task that is not waiting
	// enters its innermost handler.
	if (!MayRun(task, inRotation))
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
}

bool CVVM::RunMain(VMTask& task, bool inRotation)
{
	if (!MayRun(task, inRotation))
	{
		return false;
	}
	_currentStack = &task.stack;
	return !task.inExceptionHandler && RunInTick(task);
}

bool CVVM::RunTurn(VMTask& task, bool inRotation)
{
	if ((SlotFlags(task) & SlotBusy) == 0)
	{
		return RunMain(task, inRotation);
	}
	const uint32_t id = task.taskId;
	const bool handled = RunHandler(task, inRotation);
	if (handled)
	{
		// The handler's run may have stopped the task, and its record is then gone.
		const TaskSlot* slot = FindSlot(id);
		if (slot == nullptr || slot->task != &task)
		{
			return true;
		}
	}
	// A task still in its handler has no main run in this tick.
	return (!task.inExceptionHandler && RunMain(task, inRotation)) || handled;
}

void CVVM::RunTurns(uint32_t typeMask, uint32_t fromId)
{
	// First the task of lowest id that has never run, so that the tasks that have run
	// cannot keep new ones from their turns however much they spend.
	uint32_t first = 0;
	Walk(true, typeMask, 0, Ran::No, 0,
	     [&](VMTask& task)
	     {
		     const uint32_t id = task.taskId;
		     if (first != 0 || !RunTurn(task, false))
		     {
			     return false;
		     }
		     first = id;
		     return true;
	     });
	// Then the tasks that have run, in one rotation that goes on where the last tick's
	// budget stopped it; then the others that have never run, by ascending id, which
	// takes the tasks started meanwhile too.
	Walk(true, typeMask, 0, Ran::Yes, fromId,
	     [&](VMTask& task) { return task.taskId != first && RunTurn(task, true); });
	Walk(true, typeMask, 0, Ran::No, 0, [&](VMTask& task) { return task.taskId != first && RunTurn(task, false); });
}

void CVVM::RunPasses(uint32_t typeMask, uint32_t fromId)
{
	if (fromId == 0)
	{
		// The handler pass, then the main one. A task whose slot is not busy has nothing
		// for the handler pass, so without busy slots it is skipped whole.
		if (_busySlots != 0 || _runDepth != 0)
		{
			Walk(true, typeMask, SlotBusy, Ran::Any, 0, [this](VMTask& task) { return RunHandler(task, true); });
		}
		Walk(true, typeMask, 0, Ran::Any, 0, [this](VMTask& task) { return RunMain(task, true); });
	}
	else
	{
		RunTurns(typeMask, fromId);
	}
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

void CVVM::RunTick(uint32_t typeMask)
{
	// Every pass walks the tasks by ascending id, leaving out those that wait for the next
	// tick; after a tick whose budget left tasks without their run, the tasks take turns
	// as RunTurns orders them.
	const DepthGuard ticking(_tickDepth);
	uint32_t fromId = 0;
	if (_tickDepth == 1)
	{
		fromId = std::exchange(_resumeId, 0);
		_tickStart = _executedInstructions;
		_tickSpent = false;
		_tickCut = false;
		for (const uint32_t spender : _tickSpenders)
		{
			_tickSpending[spender] = 0;
		}
		_tickSpenders.clear();
		_spender = 0;
		_spenderFrom = 0;
		_interrupted = false;
		_checkAt = 0; // the first run asks the interrupt check
		_runCheckAt = 0;
		// The places of tasks stopped between ticks go, so that those the tick's walks keep
		// are the tasks stopped in this tick.
		if (_orderHoles != 0)
		{
			OrderSweep();
		}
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
	if (_tickDepth == 1 && _tickCut && _resumeId == 0)
	{
		// Every task that has run had its turn: the next rotation begins where this one did.
		_resumeId = std::max(fromId, 1u);
	}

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
	if (outermost)
	{
		_runCheckAt = UINT32_MAX;
	}
}

} // namespace velmorand::cvvm
