#include "velmorand/cvvm/CVVM.h"

#include "DepthGuard.h"
#include "velmorand/EchoText.h"
#include "velmorand/LoadWork.h"
#include "velmorand/cvvm/Names.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmorand::cvvm
{

namespace
{

const std::vector<NativeFunction> NoFunctions;

// Starts the auto-start list of the image just loaded; false when a quit was asked for.
// Each entry starts the first script of its script's name, as StartScript does, found
// once for the whole list rather than by a walk over the scripts per entry.
bool StartAutostart(CVVM& vm)
{
	const auto& scripts = vm.GetScripts();
	if (vm.GetAutostart().empty())
	{
		return !load::Quitting();
	}
	std::vector<uint32_t> firstOf(scripts.size() + 1, 0);
	{
		std::unordered_map<std::string_view, uint32_t> firstOfName;
		firstOfName.reserve(scripts.size());
		for (uint32_t id = 1; id <= scripts.size(); ++id)
		{
			firstOf[id] = firstOfName.try_emplace(scripts[id - 1].name, id).first->second;
		}
	}
	// A copy, and the script table checked after each entry: a start runs callbacks,
	// which may load another image (whose load then made its own starts).
	const std::vector<uint32_t> autostart = vm.GetAutostart();
	const VMScript* table = scripts.data();
	for (const uint32_t id : autostart)
	{
		if (load::Charge())
		{
			return false;
		}
		if (id == 0 || id >= firstOf.size())
		{
			vm.SignalError(ErrorCode::SCRIPT_ID_NOT_FOUND, std::string(), id);
		}
		else if (const VMScript& script = scripts[firstOf[id] - 1]; !MatchesMask(script.type, AllScriptTypes))
		{
			const std::string name = script.name;
			vm.SignalError(ErrorCode::NO_SCRIPT_OF_TYPE, name, 0);
		}
		else
		{
			// A start makes the script's locals.
			load::Charge(load::BytesWork(script.localNames.size() * sizeof(VMVar)));
			vm.StartTask(script);
		}
		if (vm.GetScripts().data() != table || vm.GetScripts().size() + 1 != firstOf.size())
		{
			break;
		}
	}
	return !load::Quitting();
}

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
	_spareLocals = {};
	_variables.clear();
	_globalNames.clear();
	_scripts.clear();
	_longestName = 0;
	_autostart.clear();
	_code.clear();
	BuildDispatchCodes();
	_data.clear();
	_imageCost = ImageCost();
	_ticks = 0;
	_currentLine = 0;
	_highestTaskId = 0;
	_highestScriptId = 0;
	_executedInstructions = 0;
	_resumeId = 0;
	_runCharge = 0;
	_tickSpending.assign(1, 0);
	_tickSpenders.clear();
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
	return Load(std::move(file));
}

uint32_t CVVM::Load(const CVVMFile& file)
{
	if (file.result == ReadResult::Interrupted)
	{
		return LoadInterrupted;
	}
	if (!file.valid || file.hasStatus)
	{
		return 1;
	}
	// A copy costs what the image does, once more: one the account cannot hold is refused.
	CVVMFile copy(file);
	if (!copy.cost.Whole())
	{
		return 1;
	}
	return Load(std::move(copy));
}

uint32_t CVVM::Load(CVVMFile&& file)
{
	if (file.result == ReadResult::Interrupted)
	{
		return LoadInterrupted;
	}
	if (!file.valid || file.hasStatus)
	{
		return 1;
	}
	StopAllTasks();

	// Taken, not copied: the image's lists are as large as its bytes, and what they
	// cost once held was charged as they were read.
	_imageCost = std::move(file.cost);
	_code = std::move(file.code);
	BuildDispatchCodes();
	_scripts = std::move(file.scripts);
	_longestName = 0;
	for (const auto& script : _scripts)
	{
		_longestName = std::max({ _longestName, script.name.size(), script.filename.size() });
	}
	_data = std::move(file.data);
	load::Charge(load::BytesWork(_code.size() * sizeof(VMInstruction)) + _scripts.size());

	_globalStack.count = 0;
	_globalStack.pushCount = 0;
	_globalStack.popCount = 0;
	_currentTask = nullptr;
	_currentStack = &_globalStack;

	_globalNames = std::move(file.globalNames);
	// Entry 0, "Null variable", then one per global name.
	_variables.assign(_globalNames.size() + 1, VMVar { DataType::FLOAT, VMValue(0.0f) });

	_tasks.clear();
	_liveLocals = 0;
	_resumeId = 0;
	_tickCut = false;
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
	// A share for each script and one for ids that name none, so that a run's share is
	// found without a resize.
	_tickSpending.assign(_scripts.size() + 1, 0);
	_tickSpenders.clear();

	_autostart = std::move(file.autostart);
	return StartAutostart(*this) ? 0 : LoadInterrupted;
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
	// A task stopped while a tick walks the tasks keeps its place in the walk order until
	// the tick ends, so a script that starts tasks and stops them again would grow it
	// without end within one tick: the task that starts past the bound is stopped.
	if (_orderHoles >= MaxStoppedInTick) [[unlikely]]
	{
		uint32_t starter = scriptId;
		if (_currentTask != nullptr)
		{
			_currentTask->stop = true;
			starter = _currentTask->scriptId;
		}
		return RefuseStart(RefusalKind::TooManyStopped, "too many tasks stopped in one tick", starter);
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
		// The room a stopped task left is taken by a start that fills seven eighths of it at
		// least, so no task holds much more room than its locals.
		const size_t spare = _spareLocals.capacity();
		if (localCount != 0 && localCount <= spare && localCount >= spare - spare / 8)
		{
			task.locals = std::move(_spareLocals);
			_spareLocals = {};
			task.locals.clear();
		}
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
	// Made in proportion to the script's locals and the parameters it popped, within a
	// run of the starter's.
	ChargeWork(LocalsWork(localCount));
	ChargeWork(ParametersWork(parameterCount));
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
	if (task.locals.capacity() > _spareLocals.capacity())
	{
		_spareLocals = std::move(task.locals);
	}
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
	// A native that looks at every task does work in proportion to them, and to those it stops.
	ChargeWork(TasksWork(_tasks.size()));
	std::vector<uint32_t> ids;
	for (const auto& [id, task] : _tasks)
	{
		if (predicate(task.name, task.filename))
		{
			ids.push_back(id);
		}
	}
	ChargeWork(Weighed(ids.size(), StopWork));
	for (const uint32_t id : ids)
	{
		StopTask(id);
	}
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

std::string_view CVVM::StringAt(uint32_t offset, size_t longest) const
{
	if (offset >= _data.size())
	{
		return {};
	}
	const auto* begin = reinterpret_cast<const char*>(_data.data()) + offset;
	const size_t looked = std::min(_data.size() - offset, longest);
	const auto* end = static_cast<const char*>(std::memchr(begin, '\0', looked));
	return { begin, end != nullptr ? static_cast<size_t>(end - begin) : looked };
}

std::string CVVM::GetString(uint32_t offset) const
{
	return std::string(StringAt(offset, SIZE_MAX));
}

std::string_view CVVM::ReadString(uint32_t offset, size_t longest)
{
	const auto text = StringAt(offset, longest);
	// What memchr looked at: up to the NUL, or all it was allowed to.
	ChargeWork(BytesWork(text.size() + 1));
	return text;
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
		       " instructions in one tick); the tasks not reached take their turns in the next ticks";
	case RefusalKind::NativeFailed:
		return message + "native " + refusal.detail + "; the script goes on after the call";
	case RefusalKind::RunFailed:
		return message + "run ended by " + refusal.detail + "; the task is stopped";
	case RefusalKind::TooManyObjects:
		return message + "too many objects (room for " + std::to_string(MaxObjects) +
		       " made by scripts, a larger one taking its scale squared); creations past the cap are refused";
	case RefusalKind::TooManyHandlers:
		return message + "too many exception handlers (" + std::to_string(MaxExceptionHandlers) +
		       " in one task); the task is stopped";
	case RefusalKind::TooManyStopped:
		return message + "too many tasks started and stopped in one tick (" + std::to_string(MaxStoppedInTick) +
		       " stopped); the task is stopped";
	}
	return message + "refused";
}

} // namespace velmorand::cvvm
