#include "velmorand/cvvm/CVVM.h"

#include "DepthGuard.h"
#include "velmorand/EchoText.h"
#include "velmorand/cvvm/Names.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace velmorand::cvvm
{

namespace
{

const std::vector<NativeFunction> NoFunctions;

// Runs an action on every way out of a scope.
template <typename Action> class AtExit
{
public:
	explicit AtExit(Action action) : _action(std::move(action)) {}
	AtExit(const AtExit&) = delete;
	AtExit& operator=(const AtExit&) = delete;
	~AtExit() { _action(); }

private:
	Action _action;
};

} // namespace

CVVM::CVVM() = default;

// ---- set-up ---------------------------------------------------------------------------

void CVVM::Bind(NativeCallEnterCallback nativeCallEnter, NativeCallExitCallback nativeCallExit,
                StopTaskCallback stopTask, ErrorCallback error, AddReferenceCallback addReference,
                RemoveReferenceCallback removeReference)
{
	_nativeCallEnter = std::move(nativeCallEnter);
	_nativeCallExit = std::move(nativeCallExit);
	_stopTask = std::move(stopTask);
	_error = std::move(error);
	_addReference = std::move(addReference);
	_removeReference = std::move(removeReference);
	_watchesReferences = _addReference || _removeReference;
}

void CVVM::Initialise(const std::vector<NativeFunction>& functions, NativeCallEnterCallback nativeCallEnter,
                      NativeCallExitCallback nativeCallExit, StopTaskCallback stopTask, ErrorCallback error,
                      AddReferenceCallback addReference, RemoveReferenceCallback removeReference)
{
	_functions = &functions;
	Bind(std::move(nativeCallEnter), std::move(nativeCallExit), std::move(stopTask), std::move(error),
	     std::move(addReference), std::move(removeReference));
	Reset();
	// Only now, so a native of the old table could still run while the tasks stopped.
	if (&functions != &_ownedFunctions)
	{
		_ownedFunctions.clear();
	}
}

void CVVM::Initialise(std::vector<NativeFunction>&& functions, NativeCallEnterCallback nativeCallEnter,
                      NativeCallExitCallback nativeCallExit, StopTaskCallback stopTask, ErrorCallback error,
                      AddReferenceCallback addReference, RemoveReferenceCallback removeReference)
{
	Bind(std::move(nativeCallEnter), std::move(nativeCallExit), std::move(stopTask), std::move(error),
	     std::move(addReference), std::move(removeReference));
	Reset();
	_ownedFunctions = std::move(functions);
	_functions = &_ownedFunctions;
}

void CVVM::Reset()
{
	StopAllTasks();
	_variables.clear();
	_globalNames.clear();
	_scripts.clear();
	_autostart.clear();
	_code.clear();
	BuildDispatchCodes();
	_data.clear();
	_ticks = 0;
	_currentLine = 0;
	_highestTaskId = 0;
	_highestScriptId = 0;
	_executedInstructions = 0;
	_resumeId = 0;
	_runCharge = 0;
	_globalStack.popCount += _globalStack.count;
	_globalStack.count = 0;
	_currentTask = nullptr;
	_currentStack = &_globalStack;
}

const std::vector<NativeFunction>& CVVM::GetFunctions() const
{
	return _functions != nullptr ? *_functions : NoFunctions;
}

void CVVM::BuildDispatchCodes()
{
	_dispatchCodes.resize(_code.size() + 1);
	for (size_t i = 0; i < _code.size(); ++i)
	{
		const auto op = static_cast<uint32_t>(_code[i].code);
		_dispatchCodes[i] = static_cast<uint8_t>(op < OpcodeCount ? op : OpcodeCount);
	}
	_dispatchCodes.back() = OpcodeCount;
}

uint32_t CVVM::LoadFromBuffer(std::span<const uint8_t> buffer)
{
	CVVMFile file;
	file.ReadFromBuffer(buffer);
	return Load(file);
}

uint32_t CVVM::Load(const CVVMFile& file)
{
	if (!file.valid || file.hasStatus)
	{
		return 1;
	}
	StopAllTasks();

	_code = file.code;
	BuildDispatchCodes();
	_scripts = file.scripts;
	_data = file.data;

	_globalStack.count = 0;
	_globalStack.pushCount = 0;
	_globalStack.popCount = 0;
	_currentTask = nullptr;
	_currentStack = &_globalStack;

	_globalNames = file.globalNames;
	// Entry 0, "Null variable", then one per global name.
	_variables.assign(_globalNames.size() + 1, VMVar { DataType::FLOAT, VMValue(0.0f) });

	_tasks.clear();
	_liveLocals = 0;
	_resumeId = 0;
	for (auto& slot : _order)
	{
		if (slot.task != nullptr)
		{
			SetSlotFlags(slot, 0);
			slot.task = nullptr;
			++_orderHoles;
		}
	}
	OrderSweep();
	_ticks = 0;
	_currentLine = 0;
	_highestTaskId = 0;
	_executedInstructions = 0;
	_highestScriptId = static_cast<uint32_t>(_scripts.size());

	_autostart = file.autostart;
	for (const uint32_t id : _autostart)
	{
		if (id == 0 || id > _scripts.size())
		{
			SignalError(ErrorCode::SCRIPT_ID_NOT_FOUND, std::string(), id);
			continue;
		}
		// A copy: starting runs callbacks that may touch the script table.
		const std::string name = _scripts[id - 1].name;
		StartScript(name, AllScriptTypes);
	}
	return 0;
}

// ---- tasks ----------------------------------------------------------------------------

uint32_t CVVM::StartScript(const std::string& name, uint32_t typeMask)
{
	for (const auto& script : _scripts)
	{
		if (script.name != name)
		{
			continue;
		}
		if (!MatchesMask(script.type, typeMask))
		{
			SignalError(ErrorCode::NO_SCRIPT_OF_TYPE, name, 0);
			return 0;
		}
		return StartTask(script);
	}
	SignalError(ErrorCode::SCRIPT_NAME_NOT_FOUND, name, 0);
	return 0;
}

uint32_t CVVM::RefuseStart(RefusalKind kind, const char* text, uint32_t scriptId)
{
	SignalRefusal(kind, scriptId, text, scriptId);
	return 0;
}

uint32_t CVVM::StartTask(const VMScript& script)
{
	// Everything the task takes from the script is read before the first callback: an
	// error callback may load another image, which replaces the script table.
	const uint32_t scriptId = script.scriptId;
	if (_tasks.size() >= MaxTasks)
	{
		return RefuseStart(RefusalKind::TooManyTasks, "too many tasks", scriptId);
	}
	const size_t localCount = script.localNames.size();
	if (_liveLocals + localCount > MaxLocals)
	{
		return RefuseStart(RefusalKind::TooManyLocals, "too many locals", scriptId);
	}
	// A task started by one that itself started in this tick waits for the next tick, so
	// a script that starts itself adds one generation a tick instead of never ending it.
	uint32_t startBits = 0;
	if (_tickDepth != 0)
	{
		startBits = SlotNew;
		if (_currentTask != nullptr)
		{
			const TaskSlot* starter = FindSlot(_currentTask->taskId);
			if (starter != nullptr && (starter->flags & SlotNew) != 0)
			{
				startBits |= SlotDeferred;
			}
		}
	}

	// All the start allocates, allocated before anything is popped, so that running out
	// of memory refuses the start and leaves the machine as it was. The table's node is
	// made in a map of its own and moved over, which allocates nothing.
	std::map<uint32_t, VMTask>::node_type node;
	try
	{
		std::map<uint32_t, VMTask> staging;
		node = staging.extract(staging.try_emplace(0).first);
		VMTask& task = node.mapped();
		task.locals.resize(localCount);
		task.name = script.name;
		task.filename = script.filename;
		if (_order.size() == _order.capacity())
		{
			_order.reserve(_order.size() * 2 + 16);
		}
	}
	catch (const std::bad_alloc&)
	{
		return RefuseStart(RefusalKind::OutOfMemory, "out of memory", scriptId);
	}
	VMTask& task = node.mapped();
	task.scriptId = scriptId;
	task.instructionAddress = script.instructionAddress;
	task.variablesOffset = script.variablesOffset;
	task.type = script.type;
	const uint32_t parameterCount = script.parameterCount;

	const uint32_t taskId = ++_highestTaskId;
	task.taskId = taskId;
	for (uint32_t i = 0; i < parameterCount; ++i)
	{
		const VMTypedValue value = PopWithType();
		++task.stack.pushCount;
		// One slot fewer than the stack holds reaches the new task.
		if (task.stack.count < VMStack::Capacity - 1)
		{
			task.stack.values[task.stack.count] = value.value;
			task.stack.types[task.stack.count] = value.type;
			++task.stack.count;
		}
	}

	// An id reused after wrapping replaces that task in place.
	VMTask* placed = nullptr;
	if (auto existing = _tasks.find(taskId); existing != _tasks.end())
	{
		_liveLocals -= existing->second.locals.size();
		existing->second = std::move(task);
		placed = &existing->second;
	}
	else
	{
		node.key() = taskId;
		placed = &_tasks.insert(std::move(node)).position->second;
	}
	_liveLocals += localCount;
	OrderInsert(taskId, placed, startBits);
	return taskId;
}

void CVVM::StopTask(uint32_t taskId)
{
	auto it = _tasks.find(taskId);
	if (it == _tasks.end())
	{
		SignalError(ErrorCode::TASK_ID_NOT_FOUND, std::string(), taskId);
		return;
	}
	// Out of the table before any callback hears of it, so that a callback that throws
	// cannot keep it. The record lives on in the node until the callbacks are done, for
	// those that read the current task or stack; then neither points at it any more.
	auto node = _tasks.extract(it);
	VMTask& task = node.mapped();
	_liveLocals -= task.locals.size();
	OrderErase(taskId);
	const AtExit release(
	    [this, &task]
	    {
		    if (&task == _currentTask)
		    {
			    _currentStack = &_globalStack;
			    _currentTask = nullptr;
			    _currentTaskRemoved = true;
		    }
		    else if (_currentStack == &task.stack)
		    {
			    _currentStack = &_globalStack;
		    }
	    });
	if (_stopTask)
	{
		_stopTask(taskId);
	}
	if (_removeReference)
	{
		for (const auto& local : task.locals)
		{
			if (local.type == DataType::OBJECT)
			{
				_removeReference(local.value.uintVal);
			}
		}
	}
}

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

void CVVM::StopAllTasks()
{
	while (!_tasks.empty())
	{
		StopTask(_tasks.begin()->first);
	}
}

void CVVM::StopScripts(const TaskPredicate& predicate)
{
	// A native that looks at every task does work in proportion to them.
	ChargeWork(static_cast<uint32_t>(std::min<size_t>(_tasks.size(), MaxTasks)) * TaskWork);
	std::vector<uint32_t> ids;
	for (const auto& [id, task] : _tasks)
	{
		if (predicate(task.name, task.filename))
		{
			ids.push_back(id);
		}
	}
	for (const uint32_t id : ids)
	{
		StopTask(id);
	}
}

// ---- scheduler ------------------------------------------------------------------------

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

// ---- stack and variables --------------------------------------------------------------

VMVar& CVVM::GetVariable(VMTask& task, uint32_t id)
{
	if (VMVar* variable = FindVariable(task, id))
	{
		return *variable;
	}
	_scratch = VMVar { DataType::FLOAT, VMValue(0.0f) };
	return _scratch;
}

std::string_view CVVM::GetGlobalName(uint32_t id) const
{
	if (id == 0)
	{
		return NullVariableName;
	}
	return id <= _globalNames.size() ? std::string_view(_globalNames[id - 1]) : UnknownName;
}

std::string_view CVVM::GetLocalName(const VMTask& task, size_t local) const
{
	if (task.scriptId == 0 || task.scriptId > _scripts.size())
	{
		return UnknownName;
	}
	const auto& names = _scripts[task.scriptId - 1].localNames;
	return local < names.size() ? std::string_view(names[local]) : UnknownName;
}

std::string CVVM::GetString(uint32_t offset) const
{
	if (offset >= _data.size())
	{
		return {};
	}
	const auto* begin = reinterpret_cast<const char*>(_data.data()) + offset;
	const size_t available = _data.size() - offset;
	size_t length = 0;
	while (length < available && begin[length] != '\0')
	{
		++length;
	}
	return std::string(begin, length);
}

void CVVM::StackError(ErrorCode code)
{
	SignalError(code, std::string(), 0);
}

void CVVM::SignalError(ErrorCode code, const std::string& text, uint32_t datum)
{
	if (_error)
	{
		// An error callback that throws has nowhere to report to: the error is dropped,
		// so that no exception leaves the machine through its own reporting.
		try
		{
			_error(code, text, datum);
		}
		catch (...)
		{
		}
	}
	_calledOut = true;
}

void CVVM::SignalRefusal(RefusalKind kind, uint32_t scriptId, const std::string& text, uint32_t datum,
                         std::string detail)
{
	const Refusal refusal { kind, scriptId, std::move(detail) };
	const Refusal* outer = std::exchange(_refusal, &refusal); // a callback may meet a refusal of its own
	SignalError(ErrorCode::INVALID_OPERAND, text, datum);
	_refusal = outer;
}

void CVVM::SignalRefusal(RefusalKind kind, const std::string& text)
{
	const uint32_t scriptId = _currentTask != nullptr ? _currentTask->scriptId : 0;
	SignalRefusal(kind, scriptId, text, scriptId);
}

std::string CVVM::RefusalMessage(const Refusal& refusal) const
{
	// The name comes from the image: echoed, so that no byte of it can start a line of
	// its own or reach a terminal as a control sequence.
	const bool known = refusal.scriptId >= 1 && refusal.scriptId <= _scripts.size();
	std::string message =
	    "Script " + (known ? EchoText(_scripts[refusal.scriptId - 1].name) : std::string(UnknownName)) + ": ";
	switch (refusal.kind)
	{
	case RefusalKind::TooManyTasks:
		return message + "too many tasks (" + std::to_string(MaxTasks) + " live); starts past the cap are refused";
	case RefusalKind::TooManyLocals:
		return message + "too many locals (" + std::to_string(MaxLocals) +
		       " across the live tasks); starts past the cap are refused";
	case RefusalKind::OutOfMemory:
		return message + "out of memory for a new task; the start is refused";
	case RefusalKind::RunWithoutEnd:
		return message + "run without end (" + std::to_string(MaxRunInstructions) +
		       " instructions without a yield); the task is stopped";
	case RefusalKind::TickBudget:
		return message + "tick budget spent (" + std::to_string(MaxTickInstructions) +
		       " instructions in one tick); the tasks not yet run wait for the next tick";
	case RefusalKind::NativeFailed:
		return message + "native " + refusal.detail + "; the script goes on after the call";
	case RefusalKind::RunFailed:
		return message + "run ended by " + refusal.detail + "; the task is stopped";
	case RefusalKind::TooManyObjects:
		return message + "too many objects (room for " + std::to_string(MaxObjects) +
		       " made by scripts, a larger one taking its scale squared); creations past the cap are refused";
	}
	return message + "refused";
}

} // namespace velmorand::cvvm
