#include "velmorand/cvvm/CVVM.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velmorand::cvvm
{

namespace
{

const std::vector<NativeFunction> NoFunctions;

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
	_variables.clear();
	_variables.reserve(_globalNames.size() + 1);
	_variables.push_back(VMVar { DataType::FLOAT, VMValue(0.0f), "Null variable" });
	for (const auto& name : _globalNames)
	{
		_variables.push_back(VMVar { DataType::FLOAT, VMValue(0.0f), name });
	}

	_tasks.clear();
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

uint32_t CVVM::StartTask(const VMScript& script)
{
	if (_tasks.size() >= MaxTasks)
	{
		SignalError(ErrorCode::INVALID_OPERAND, "too many tasks", script.scriptId);
		return 0;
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
	const uint32_t taskId = ++_highestTaskId;

	VMTask task;
	for (uint32_t i = 0; i < script.parameterCount; ++i)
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

	task.locals.reserve(script.localNames.size());
	for (const auto& localName : script.localNames)
	{
		task.locals.push_back(VMVar { DataType::FLOAT, VMValue(0.0f), localName });
	}
	task.scriptId = script.scriptId;
	task.taskId = taskId;
	task.instructionAddress = script.instructionAddress;
	task.variablesOffset = script.variablesOffset;
	task.name = script.name;
	task.filename = script.filename;
	task.type = script.type;

	// An id reused after wrapping replaces that task in place.
	const auto [it, inserted] = _tasks.insert_or_assign(taskId, std::move(task));
	OrderInsert(taskId, &it->second, startBits);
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
	if (_stopTask)
	{
		_stopTask(taskId);
		// The callback may itself have removed the task.
		it = _tasks.find(taskId);
		if (it == _tasks.end())
		{
			return;
		}
	}
	if (_removeReference)
	{
		// Copied first: the callback may stop tasks too.
		std::vector<uint32_t> objects;
		for (const auto& local : it->second.locals)
		{
			if (local.type == DataType::OBJECT)
			{
				objects.push_back(local.value.uintVal);
			}
		}
		for (const uint32_t object : objects)
		{
			_removeReference(object);
		}
		it = _tasks.find(taskId);
		if (it == _tasks.end())
		{
			return;
		}
	}
	if (&it->second == _currentTask)
	{
		_currentStack = &_globalStack;
		_currentTask = nullptr;
		_currentTaskRemoved = true;
	}
	else if (_currentStack == &it->second.stack)
	{
		_currentStack = &_globalStack;
	}
	_tasks.erase(it);
	OrderErase(taskId);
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

template <typename Visit> void CVVM::Walk(bool matchingOnly, uint32_t typeMask, uint32_t wanted, Visit&& visit)
{
	// Natives may stop or start tasks while a walk runs: a stopped task leaves a hole that
	// the walk steps over, a started one (with a larger id) is visited in the same walk,
	// and only an insertion before the end (ids reused after wrapping) makes the walk find
	// its place again. A walk nested in a native reads every task itself: the slots of the
	// tasks that are running are not up to date.
	const bool trustFlags = _runDepth == 0;
	++_walks;
	size_t i = 0;
	while (i < _order.size())
	{
		TaskSlot& slot = _order[i];
		VMTask* task = slot.task;
		if (task == nullptr || (slot.flags & SlotDeferred) != 0 ||
		    (trustFlags && wanted != 0 && (slot.flags & wanted) == 0) ||
		    (matchingOnly && !MatchesMask(task->type, typeMask)))
		{
			++i;
			continue;
		}
		const uint32_t id = slot.id;
		const uint64_t shifts = _orderShifts;
		visit(*task);
		if (shifts != _orderShifts)
		{
			i = static_cast<size_t>(std::lower_bound(_order.begin(), _order.end(), id,
			                                         [](const TaskSlot& s, uint32_t v) { return s.id < v; }) -
			                        _order.begin());
			if (i == _order.size() || _order[i].id != id)
			{
				continue; // already at the first larger id
			}
		}
		TaskSlot& after = _order[i];
		if (after.task != nullptr)
		{
			RefreshSlot(after);
		}
		++i;
	}
	--_walks;
	OrderSweep();
}

void CVVM::RunTick(uint32_t typeMask)
{
	// Every pass walks the tasks by ascending id, leaving out those that wait for the next tick.
	++_tickDepth;

	// Exception handlers: a task inside one goes on with it; any other task that is not
	// waiting enters its innermost handler. A task whose slot is not busy has none of this,
	// so without busy slots the pass has nothing to do.
	if (_busySlots != 0 || _runDepth != 0)
	{
		Walk(true, typeMask, SlotBusy,
		     [this](VMTask& task)
		     {
			     _currentStack = &task.stack;
			     if (task.inExceptionHandler)
			     {
				     ExecuteTask(task);
			     }
			     else if (task.waitingTaskId == 0)
			     {
				     task.currentExceptionHandlerIndex = 0;
				     if (!task.exceptionHandlerIps.empty())
				     {
					     task.prevInstructionAddress = task.instructionAddress;
					     task.instructionAddress = task.exceptionHandlerIps.back();
					     task.inExceptionHandler = true;
					     ExecuteTask(task);
				     }
			     }
		     });
	}

	// Main code.
	Walk(true, typeMask, 0,
	     [this](VMTask& task)
	     {
		     _currentStack = &task.stack;
		     if (!task.inExceptionHandler)
		     {
			     ExecuteTask(task);
		     }
	     });
	_currentStack = &_globalStack;

	// Removal, whatever the type.
	if (_stopSlots != 0 || _runDepth != 0)
	{
		Walk(false, 0, SlotStop,
		     [this](VMTask& task)
		     {
			     if (task.stop)
			     {
				     StopTask(task.taskId);
			     }
		     });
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
	--_tickDepth;
}

// ---- stack and variables --------------------------------------------------------------

VMVar& CVVM::GetVariable(VMTask& task, uint32_t id)
{
	if (VMVar* variable = FindVariable(task, id))
	{
		return *variable;
	}
	_scratch = VMVar { DataType::FLOAT, VMValue(0.0f), std::string() };
	return _scratch;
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
		_error(code, text, datum);
	}
	_calledOut = true;
}

} // namespace velmorand::cvvm
