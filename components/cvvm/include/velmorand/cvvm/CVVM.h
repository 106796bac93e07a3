#pragma once
// The challenge-script machine: tasks with their own stacks and locals, advanced
// once per RunTick, reaching the engine only through the bound native table and
// reporting everything else through six callbacks. Script faults never throw:
// they go to the error callback and execution goes on with a neutral value.
// Single-threaded; natives re-enter the stack operations, ReadString and StopScripts.

#include "velmorand/cvvm/CVVMFile.h"
#include "velmorand/cvvm/ErrorCode.h"
#include "velmorand/cvvm/NativeFunction.h"
#include "velmorand/cvvm/ScriptType.h"
#include "velmorand/cvvm/VMInstruction.h"
#include "velmorand/cvvm/VMScript.h"
#include "velmorand/cvvm/VMStack.h"
#include "velmorand/cvvm/VMTask.h"
#include "velmorand/cvvm/VMValue.h"
#include "velmorand/cvvm/VMVar.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::cvvm
{

class CVVM
{
public:
	using NativeCallEnterCallback = std::function<void(uint32_t nativeId)>;
	using NativeCallExitCallback = std::function<void(uint32_t nativeId)>;
	using StopTaskCallback = std::function<void(uint32_t taskId)>;
	using ErrorCallback = std::function<void(ErrorCode code, const std::string& text, uint32_t datum)>;
	using AddReferenceCallback = std::function<void(uint32_t objectId)>;
	using RemoveReferenceCallback = std::function<void(uint32_t objectId)>;
	using TaskPredicate = std::function<bool(const std::string& name, const std::string& filename)>;

	// Every tick ends, and its work and the memory of its tasks stay bounded whatever
	// the image. Work is counted in instructions: each executed instruction is one, and
	// what natives do is weighed in instructions too (ChargeWork, the weights below):
	// - a run whose work reaches MaxRunInstructions without ending (a loop that never
	//   yields) stops its task;
	// - once a tick's work reaches MaxTickInstructions it starts no further run: the tasks
	//   it did not reach keep their state. A run under way goes on to its own end, so a
	//   tick does less than MaxTickInstructions + MaxRunInstructions (about 21 million)
	//   of work, plus one native's weight and one run for each RunTick a native nests in
	//   it. A native call then weighs at least NativeCallWork, so a tick makes fewer than
	//   660,000 native calls;
	// - the interrupt check is asked every InterruptWork of work, before runs and between
	//   the instructions of one: once it answers true the run under way ends before its
	//   next instruction, so a quit ends the tick within that much work, which is at most
	//   InterruptWork / NativeCallWork (256) native calls, whatever the natives weigh;
	// - a task started by a task that itself started in the same tick waits for the next
	//   tick, so one RunTick visits only the tasks live when it began and those they start;
	// - after a tick whose budget left tasks without their run, each tick gives turns (a
	//   task's handler run, then its main run): first to the task of lowest id that has
	//   never run, then to the tasks that have run, in one rotation that goes on from the
	//   first of them the budget did not reach, then to the others that have never run,
	//   by id. A run stops at MaxRunInstructions, give or take one native's weight, so
	//   such a tick makes at least four runs. A task that is not waiting therefore has
	//   its turn within n ticks of n live tasks (at most MaxTasks): one that has run
	//   before within ceil(m / 2) ticks of m such tasks, however many new ones there are
	//   and whatever they spend; one that has never run within k ticks, k its place by
	//   id among those. A spinner (a new task that runs to the run's limit) is stopped
	//   at its first run, so spinners take at most one run of a tick before the tasks
	//   that yield have had their turns.
	//
	// What scripts make the machine and the game keep from one tick to the next, each
	// with its bound. A refusal (its RefusalKind in brackets) goes to the error callback,
	// which may ask GetRefusal what it was; RefusalMessage makes its line, which names
	// the script and the bound, and the game logs that line once per script and kind.
	//
	//  what grows              | bound                  | past it                     | memory at most
	//  ------------------------+------------------------+-----------------------------+------------------------------
	//  live tasks: the task    | MaxTasks               | the start is refused        | 64 MB: under 1 KB a task with
	//   table, with each       |                        |  [TooManyTasks]             |  its names (255 bytes each)
	//   task's copies of its   |                        |                             |
	//   script's names         |                        |                             |
	//  the locals of the live  | MaxLocals in all       | the start is refused        | 32 MB: 8 bytes a local, and
	//   tasks                  |                        |  [TooManyLocals]            |  a seventh more for the room
	//                          |                        |                             |  a task took over; 32 MB for
	//                          |                        |                             |  the room a stopped task left,
	//                          |                        |                             |  kept for the next start
	//  a task's value stack,   | VMStack::Capacity (32) | the push is dropped with    | none: in the task's record
	//   and the global one     |                        |  error 2; the task goes on  |
	//  a task's exception      | MaxExceptionHandlers   | EXCEPT stops the task       | 8 MB: 128 bytes a task
	//   handlers, kept across  |  a task                |  [TooManyHandlers]          |
	//   ticks until ENDEXCEPT  |                        |                             |
	//   or BRKEXCEPT           |                        |                             |
	//  the scheduler's walk    | MaxStoppedInTick       | a start stops the task that | 4 MB: 16 bytes a place, twice
	//   order: a place for     |  stopped in one tick   |  starts [TooManyStopped]    |  MaxTasks places and room to
	//   each live task and for |                        |                             |  grow
	//   each task stopped      |                        |                             |
	//   while the tick runs    |                        |                             |
	//  the tick's spending: a  | the image's scripts    | cannot grow: sized by Load, | 12 bytes a script
	//   share for each script, |  and one more          |  cleared by every tick      |
	//   and the scripts that   |                        |                             |
	//   spent                  |                        |                             |
	//  objects the natives     | a room of MaxObjects   | the creation is refused and | each charged to the game's
	//   make: registry         |  (below), and the      |  gives the null object      |  load account as a level's
	//   entities, and the list |  game's load account   |  [TooManyObjects]; past the |  objects are (LoadBounds.h):
	//   of them and their room |                        |  account the native fails   |  a sample box 11 KiB drawn
	//  the lines scripts cause | chlapi::MaxScriptLines | counted, not written; the   | 2 MB, and 2 MB of log
	//   (any logger), and the  |  different lines       |  counts are said once at    |
	//   table of those written |                        |  the end                    |
	//  the names a stop native | the live tasks         | cannot grow past them: the  | 4 MB: a view of each task's
	//   keeps of the lists it  |                        |  lists' other names are     |  name, for one call
	//   is given, for one call |                        |  read, not kept             |
	//  the lines a log's       | LogSink::HeldBytes     | dropped and counted; the    | 64 MB, as much as a
	//   reader has not taken   |  (64 MB)               |  count is said at the end   |  pager's user meets
	//   yet                    |                        |  and fails the run          |
	//
	// Nothing else grows: a native that is not carried out (timers, sounds, music,
	// camera paths, dialogue, text ...) keeps nothing but its line; the camera natives
	// replace its origin and focus; the temple interior makes its rooms' entities on
	// entry and destroys them on exit; the texts the natives read stay in the data
	// section, and the ids the stop natives stop last one call; the game binds no
	// reference callbacks, so no object is held for a variable, and it keeps one record
	// of each script and kind it has logged. So all of it stays under some 160 MB
	// whatever the image, and a real challenge comes nowhere near a bound: its handlers
	// nest a handful deep and it runs tens of tasks.
	//
	// The room of objects: one at a scale of at most 1 takes one place, a larger one its
	// scale squared, and no scale is above MaxObjectScale (one such object fills the
	// room). A frame then draws at most MaxObjects instances of the scripts' objects in
	// each pass, and they cover no more of a view than MaxObjects objects at scale 1
	// could: on llvmpipe at 160x120 (with the 1024x1024 reflection) a frame with the room
	// full takes two to three times the sample game's, and three to seven times with all
	// of the objects where the camera looks.
	static constexpr uint32_t MaxRunInstructions = 1u << 22;
	static constexpr uint32_t MaxTickInstructions = 1u << 24;
	static constexpr size_t MaxTasks = 65536;
	static constexpr size_t MaxLocals = size_t { 1 } << 22;
	static constexpr size_t MaxExceptionHandlers = 32;
	static constexpr size_t MaxStoppedInTick = MaxTasks;
	static constexpr size_t MaxObjects = 4096;
	static constexpr float MaxObjectScale = 64.0f; // its square is MaxObjects
	// What natives do is charged as they do it, so a call weighs what its arguments make
	// it do, in proportion to them: a text of the data section, the names of a list,
	// the tasks, a script's locals, the parameters a start pops. Each weight is set from
	// the measured cost of its unit, so that the unit takes no longer than a plain
	// instruction (cvvm_tick_bench: each Work_ row's time/unit against Tick_HeavyYield's
	// time/work) and a tick that spends its budget on such calls takes no longer than
	// twice one that spends it on instructions (each Tick_ArgumentWork row's time/work).
	// A look at a task is a miss in the cache among tens of thousands of tasks, some 15 to
	// 35 instructions' time. Memory the heap has to take anew from the system is not
	// weighed: its pages cost what the system takes to hand them out, once for each
	// page the process grows by (the room of the largest stopped task's locals is kept
	// for the next start, so a script that starts and stops a task of a million locals
	// again and again takes it once). The weights:
	//
	//  work                                              | weight, in instructions
	//  --------------------------------------------------+---------------------------------
	//  any call of a bound native                        | NativeCallWork
	//  an object or entity a native makes or destroys    | ObjectWork
	//   (or a creation refused), a system it builds anew |
	//  a line made for the log while a task runs, on any | LineWork
	//   logger, whether it is written or only counted    |
	//  a task a native looks at: a stop's walk over the  | TaskWork
	//   tasks, a list's look at their names              |
	//  a task a native stops, and what its start made    | StopWork
	//  a name of a list a native looks for               | NameWork
	//  the bytes of the data section a native reads      | one for each StringBytesPerWork
	//   (ReadString)                                     |
	//  the locals a start makes                          | one for each LocalsPerWork
	//  a parameter a start pops from the starter's stack | ParameterWork
	//   (a stack error when the stack is empty)          |
	static constexpr uint32_t NativeCallWork = 32;
	static constexpr uint32_t ObjectWork = 256;
	static constexpr uint32_t LineWork = 256;
	static constexpr uint32_t TaskWork = 32;
	static constexpr uint32_t StopWork = 128;
	static constexpr uint32_t NameWork = 8;
	static constexpr uint32_t StringBytesPerWork = 8;
	static constexpr uint32_t LocalsPerWork = 1;
	static constexpr uint32_t ParameterWork = 8;
	static constexpr uint32_t TasksWork(size_t tasks) { return Weighed(tasks, TaskWork); }
	static constexpr uint32_t NamesWork(size_t names) { return Weighed(names, NameWork); }
	static constexpr uint32_t BytesWork(size_t bytes) { return Weighed(bytes / StringBytesPerWork, 1); }
	static constexpr uint32_t LocalsWork(size_t locals) { return Weighed(locals / LocalsPerWork, 1); }
	static constexpr uint32_t ParametersWork(size_t parameters) { return Weighed(parameters, ParameterWork); }

	// What the machine refuses or contains, besides the faults of single instructions. A
	// native's exception ends the call as an error the script goes on from; any other
	// exception in a run (from a callback) stops that task. Nothing leaves RunTick.
	enum class RefusalKind : uint8_t
	{
		TooManyTasks,    // a start past MaxTasks
		TooManyLocals,   // a start past MaxLocals
		OutOfMemory,     // a start that could not allocate its task
		RunWithoutEnd,   // a run stopped at MaxRunInstructions
		TickBudget,      // a tick that reached MaxTickInstructions
		NativeFailed,    // a native that threw
		RunFailed,       // a run that an exception from a callback or an allocation ended
		TooManyObjects,  // a creation past MaxObjects, refused by the native
		TooManyHandlers, // an EXCEPT past MaxExceptionHandlers, which stops its task
		TooManyStopped,  // a start past MaxStoppedInTick, which stops the starting task
	};
	struct Refusal
	{
		RefusalKind kind;
		uint32_t scriptId;  // of the task that met it; for TickBudget, of the script that spent the most
		std::string detail; // the native and what it threw, for the failures
	};

	CVVM();
	CVVM(const CVVM&) = delete;
	CVVM& operator=(const CVVM&) = delete;

	// Binds the table (not owned: it must outlive the machine's use of it) and the
	// callbacks, then stops every task and empties the machine.
	void Initialise(const std::vector<NativeFunction>& functions, NativeCallEnterCallback nativeCallEnter,
	                NativeCallExitCallback nativeCallExit, StopTaskCallback stopTask, ErrorCallback error,
	                AddReferenceCallback addReference, RemoveReferenceCallback removeReference);
	// A temporary table is kept by the machine instead of being referred to.
	void Initialise(std::vector<NativeFunction>&& functions, NativeCallEnterCallback nativeCallEnter,
	                NativeCallExitCallback nativeCallExit, StopTaskCallback stopTask, ErrorCallback error,
	                AddReferenceCallback addReference, RemoveReferenceCallback removeReference);

	// 0 when loaded; 1 for an image that is not valid or carries a saved state,
	// which leaves the machine as it was; LoadInterrupted when a quit was asked for
	// during the read or the load (load::Charge), which leaves the auto-start entries
	// not yet reached unstarted. The machine takes the image's lists from an image it
	// is handed to keep, and copies them from one it is not.
	static constexpr uint32_t LoadInterrupted = 2;
	uint32_t LoadFromBuffer(std::span<const uint8_t> buffer);
	uint32_t Load(const CVVMFile& file);
	uint32_t Load(CVVMFile&& file);

	// The task id, or 0 when nothing was started (errors 4 and 5).
	uint32_t StartScript(const std::string& name, uint32_t typeMask);
	// Pops the script's parameters from the current stack; returns the new task id, or 0
	// when a limit or memory refuses the start (an error; nothing is popped). A start past
	// MaxStoppedInTick also stops the running task, the one that started it.
	uint32_t StartTask(const VMScript& script);
	// One scheduler tick over the tasks whose type shares a bit with the mask.
	void RunTick(uint32_t typeMask);
	// Asked before the first run of a tick, then, before a run and between the
	// instructions of one, once the tick has done InterruptWork more work since it last
	// asked: once it answers true the tick starts no further run and ends the one under
	// way before its next instruction, and every task keeps its state (the game's quit).
	void SetInterruptCheck(std::function<bool()> check);
	static constexpr uint32_t InterruptWork = 1u << 13;
	// Runs one task until it stops, yields, waits, or enters or leaves a handler.
	void ExecuteTask(VMTask& task);
	void StopTask(uint32_t taskId);
	void StopAllTasks();
	// Stops, in ascending id, every task whose script name and file name pass.
	void StopScripts(const TaskPredicate& predicate);

	// Stack operations on the current stack (a task's while it is scheduled, else the global one).
	[[gnu::always_inline]] void Push(VMValue value, DataType type)
	{
		if (_currentStack->Push(value, type) != ErrorCode::SUCCESS) [[unlikely]]
		{
			StackError(ErrorCode::STACK_FULL);
		}
	}
	[[gnu::always_inline]] VMTypedValue PopWithType()
	{
		VMTypedValue result;
		if (_currentStack->PopWithType(result) != ErrorCode::SUCCESS) [[unlikely]]
		{
			StackError(ErrorCode::STACK_EMPTY);
		}
		return result;
	}
	uint32_t Pop() { return PopWithType().value.uintVal; }
	float PopFloat() { return PopWithType().value.floatVal; }
	void PushBool(bool value) { Push(VMValue(value ? 1u : 0u), DataType::BOOLEAN); }
	void PushFloat(float value) { Push(VMValue(value), DataType::FLOAT); }
	void PushInt(int32_t value) { Push(VMValue(value), DataType::INT); }
	void PushObject(uint32_t objectId) { Push(VMValue(objectId), DataType::OBJECT); }
	void PushVectorComponent(float value) { Push(VMValue(value), DataType::VECTOR); }

	// Ids 0 to the task's variablesOffset are globals, larger ones its locals. An id
	// that names neither gives a scratch variable (FLOAT 0) whose writes are lost.
	VMVar& GetVariable(VMTask& task, uint32_t id);
	// The NUL-terminated text at that byte of the data section, never past its end.
	[[nodiscard]] std::string GetString(uint32_t offset) const;
	// For natives: the same text in place, valid until the next image is loaded, with the
	// bytes looked at charged (StringBytesPerWork). No more than `longest` bytes are looked
	// at: a longer text comes back cut to that length.
	[[nodiscard]] std::string_view ReadString(uint32_t offset, size_t longest = SIZE_MAX);

	// Within the error callback: the refusal being reported, or null for any other error.
	[[nodiscard]] const Refusal* GetRefusal() const { return _refusal; }
	// A line for a log that names the script and the limit, e.g. "Script LandControlAll:
	// too many tasks (65536 live); starts past the cap are refused".
	[[nodiscard]] std::string RefusalMessage(const Refusal& refusal) const;

	void SignalError(ErrorCode code) { SignalError(code, std::string(), 0); }
	void SignalError(ErrorCode code, const std::string& text) { SignalError(code, text, 0); }
	void SignalError(ErrorCode code, const std::string& text, uint32_t datum);
	// For natives: a refusal of the running task's script (script 0 outside a run),
	// reported as the machine reports its own, with the text and the script id as datum.
	void SignalRefusal(RefusalKind kind, const std::string& text);
	// For natives: counts work done in the running task's run as that many instructions,
	// against the run's limit and the tick's budget. Outside a run it counts for nothing.
	void ChargeWork(uint32_t instructions)
	{
		if (_runDepth != 0)
		{
			_runCharge += instructions;
			_tickStart -= instructions;
		}
	}

	[[nodiscard]] const std::vector<std::string>& GetGlobalNames() const { return _globalNames; }
	[[nodiscard]] const std::vector<VMScript>& GetScripts() const { return _scripts; }
	// The longest script or file name of the image's scripts, so of every task.
	[[nodiscard]] size_t GetLongestName() const { return _longestName; }
	[[nodiscard]] const std::map<uint32_t, VMTask>& GetTasks() const { return _tasks; }
	[[nodiscard]] const std::vector<VMVar>& GetVariables() const { return _variables; }
	// Names come from the image: NullVariableName, then the global names; a task's
	// locals are named by its script. UnknownName for what names nothing.
	[[nodiscard]] std::string_view GetGlobalName(uint32_t id) const;
	[[nodiscard]] std::string_view GetLocalName(const VMTask& task, size_t local) const;
	[[nodiscard]] const std::vector<VMInstruction>& GetInstructions() const { return _code; }
	[[nodiscard]] const std::vector<uint32_t>& GetAutostart() const { return _autostart; }
	[[nodiscard]] const std::vector<uint8_t>& GetData() const { return _data; }
	[[nodiscard]] const std::vector<NativeFunction>& GetFunctions() const;
	[[nodiscard]] const VMStack& GetGlobalStack() const { return _globalStack; }
	[[nodiscard]] const VMStack& GetCurrentStack() const { return *_currentStack; }
	// The task being executed, or null outside ExecuteTask.
	[[nodiscard]] const VMTask* GetCurrentTask() const { return _currentTask; }
	[[nodiscard]] uint32_t GetTicks() const { return _ticks; }
	[[nodiscard]] uint32_t GetCurrentLine() const { return _currentLine; }
	[[nodiscard]] uint32_t GetHighestTaskId() const { return _highestTaskId; }
	[[nodiscard]] uint32_t GetHighestScriptId() const { return _highestScriptId; }
	[[nodiscard]] uint32_t GetExecutedInstructions() const { return _executedInstructions; }
	// The work of the outermost tick under way or last run: its instructions and what the
	// natives charged, held against MaxTickInstructions.
	[[nodiscard]] uint32_t GetTickWork() const { return _executedInstructions - _tickStart; }
	// The locals of all live tasks together, held against MaxLocals.
	[[nodiscard]] size_t GetLiveLocals() const { return _liveLocals; }

private:
	// Past UINT32_MAX a charge stays there: one call can charge no more than a tick counts.
	static constexpr uint32_t Weighed(size_t count, uint32_t weight)
	{
		return count < UINT32_MAX / weight ? static_cast<uint32_t>(count) * weight : UINT32_MAX;
	}
	[[nodiscard]] std::string_view StringAt(uint32_t offset, size_t longest) const;
	// Out of line so the inlined stack operations stay small.
	[[gnu::cold, gnu::noinline]] void StackError(ErrorCode code);

	void Bind(NativeCallEnterCallback nativeCallEnter, NativeCallExitCallback nativeCallExit, StopTaskCallback stopTask,
	          ErrorCallback error, AddReferenceCallback addReference, RemoveReferenceCallback removeReference);
	void Reset();
	uint32_t RefuseStart(RefusalKind kind, const char* text, uint32_t scriptId);
	void SignalRefusal(RefusalKind kind, uint32_t scriptId, const std::string& text, uint32_t datum,
	                   std::string detail = {});
	void RunUntilBreak(VMTask& task);
	void RestoreNativeStack(const NativeFunction& function, const VMStack* stack, uint32_t countBefore);
	void EndFailedRun(uint32_t taskId, uint32_t scriptId, std::string detail);
	// The execution and removal passes of a tick.
	void RunPasses(uint32_t typeMask, uint32_t fromId);
	// After a tick whose budget left tasks without their run: the turns, in their order.
	void RunTurns(uint32_t typeMask, uint32_t fromId);
	// A task's visit in the handler pass, in the main pass, and both as one turn. Each
	// returns whether a run took place: the walk then marks the task as one that has
	// run, if it is still there. inRotation: a task the budget refuses is where the
	// rotation of the tasks that have run goes on in the next tick.
	bool RunHandler(VMTask& task, bool inRotation);
	bool RunMain(VMTask& task, bool inRotation);
	bool RunTurn(VMTask& task, bool inRotation);
	// Runs a task in a tick's pass, reporting the run that spends the tick's budget.
	bool RunInTick(VMTask& task);
	// Books the work since the last booking to the script whose runs did it.
	void BookSpending();
	[[gnu::cold, gnu::noinline]] void ReportSpentBudget();
	// Whether the interrupt check, asked now if it is due, ends the run under way.
	[[gnu::cold, gnu::noinline]] bool RunInterrupted();
	// Asks the interrupt check at that work of the tick, and sets when it is asked next.
	bool AskInterrupt(uint32_t work);
	// Whether the tick may start a run: the budget has work left and no interrupt came.
	// One comparison unless the budget is spent or the interrupt check is due.
	[[nodiscard]] bool MayRun(const VMTask& task, bool inRotation)
	{
		const uint32_t work = _executedInstructions - _tickStart;
		return work < _checkAt || MayRunPastCheck(task, inRotation, work);
	}
	[[nodiscard]] bool MayRunPastCheck(const VMTask& task, bool inRotation, uint32_t work);
	VMVar* FindVariable(VMTask& task, uint32_t id)
	{
		if (id <= task.variablesOffset)
		{
			return id < _variables.size() ? &_variables[id] : nullptr;
		}
		const uint64_t local = static_cast<uint64_t>(id) - task.variablesOffset - 1;
		return local < task.locals.size() ? &task.locals[local] : nullptr;
	}
	// A variable operand that names nothing is reported; the instruction then reads 0
	// and its writes are lost.
	VMVar* VariableOperand(VMTask& task, uint32_t id)
	{
		VMVar* variable = FindVariable(task, id);
		if (variable == nullptr) [[unlikely]]
		{
			SignalError(ErrorCode::INVALID_OPERAND, "variable id out of range", id);
		}
		return variable;
	}
	void StoreVariable(VMVar& variable, VMTypedValue value);
	void ReleaseObject(const VMVar& variable);

	// One per opcode; ExecuteTask dispatches to them with a switch and inlines them.
	void OpEnd(VMTask& task, const VMInstruction& instruction);
	void OpJz(VMTask& task, const VMInstruction& instruction);
	void OpPush(VMTask& task, const VMInstruction& instruction);
	void OpPop(VMTask& task, const VMInstruction& instruction);
	void OpAdd(VMTask& task, const VMInstruction& instruction);
	void OpSys(VMTask& task, const VMInstruction& instruction);
	[[gnu::cold]] void NativeFailed(uint32_t nativeId, uint32_t scriptId, const char* what);
	void OpSub(VMTask& task, const VMInstruction& instruction);
	void OpNeg(VMTask& task, const VMInstruction& instruction);
	void OpMul(VMTask& task, const VMInstruction& instruction);
	void OpDiv(VMTask& task, const VMInstruction& instruction);
	void OpMod(VMTask& task, const VMInstruction& instruction);
	template <typename IntOp, typename FloatOp>
	void OpAddSub(const VMInstruction& instruction, IntOp intOp, FloatOp floatOp);
	template <typename IntOp, typename FloatOp>
	void OpDivide(const VMInstruction& instruction, IntOp intOp, FloatOp floatOp);
	void OpNot(VMTask& task, const VMInstruction& instruction);
	void OpAnd(VMTask& task, const VMInstruction& instruction);
	void OpOr(VMTask& task, const VMInstruction& instruction);
	void OpEq(VMTask& task, const VMInstruction& instruction);
	void OpNe(VMTask& task, const VMInstruction& instruction);
	void OpGe(VMTask& task, const VMInstruction& instruction);
	void OpLe(VMTask& task, const VMInstruction& instruction);
	void OpGt(VMTask& task, const VMInstruction& instruction);
	void OpLt(VMTask& task, const VMInstruction& instruction);
	void OpJmp(VMTask& task, const VMInstruction& instruction);
	void OpSleep(VMTask& task, const VMInstruction& instruction);
	void OpExcept(VMTask& task, const VMInstruction& instruction);
	void OpCast(VMTask& task, const VMInstruction& instruction);
	void OpRun(VMTask& task, const VMInstruction& instruction);
	void OpEndExcept(VMTask& task, const VMInstruction& instruction);
	void OpRetExcept(VMTask& task, const VMInstruction& instruction);
	void OpFailExcept(VMTask& task, const VMInstruction& instruction);
	void OpBrkExcept(VMTask& task, const VMInstruction& instruction);
	void OpSwap(VMTask& task, const VMInstruction& instruction);
	void OpLine(VMTask& task, const VMInstruction& instruction);

	bool RunHot(VMTask& task, const VMInstruction* code, const uint8_t* dispatch, size_t codeSize, uint32_t runStart);
	void BuildDispatchCodes();
	void Jump(VMTask& task, uint32_t jumpMode, uint32_t target);
	template <Opcode op> void Compare(const VMInstruction& instruction);
	void Equality(const VMInstruction& instruction, bool negate);

	std::vector<std::string> _globalNames;
	std::vector<VMInstruction> _code;
	// The hot loop's index into its jump table for each instruction, and one more past the
	// end: an unknown opcode and the end of the code both read OpcodeCount, so a fetch
	// needs neither a bound check nor a range check. Rebuilt whenever the code changes.
	std::vector<uint8_t> _dispatchCodes = std::vector<uint8_t>(1, OpcodeCount);
	// What the image's lists cost the game's account, given back at the next load.
	ImageCost _imageCost;
	std::vector<VMScript> _scripts;
	size_t _longestName = 0;
	std::vector<uint32_t> _autostart;
	std::vector<uint8_t> _data;
	VMStack _globalStack;
	VMTask* _currentTask = nullptr;
	VMStack* _currentStack = &_globalStack;
	bool _currentTaskRemoved = false; // the executing task was stopped by a callback
	// Set once a callback (error, native, reference) has returned: only a callback can stop
	// the running task, replace the code or re-enter the scheduler, so the dispatch loop
	// re-checks its state after an instruction only when this is set or the instruction
	// is a control transfer.
	bool _calledOut = false;
	std::vector<VMVar> _variables;
	std::map<uint32_t, VMTask> _tasks; // owns the tasks: their addresses stay put
	// The scheduler's walk order: every task by ascending id, with what the passes read
	// of it, so that a pass touches only the tasks it has work for. A task that leaves
	// the table leaves a hole (null) that is swept out once no walk is running, so walks
	// index the vector without a tree walk and without shifting under them.
	struct TaskSlot
	{
		VMTask* task;
		uint32_t id;
		uint32_t flags; // what a pass may skip for the task, as the last pass left it
	};
	// A clear bit promises the passes that the task has nothing for them: SlotStop, that
	// its stop is clear; SlotBusy, that it neither waits, nor runs or holds an exception
	// handler, nor has moved outward through them. Brought up to date after every visit,
	// so the promise holds whenever no task is running.
	static constexpr uint32_t SlotStop = 1;
	static constexpr uint32_t SlotBusy = 2;
	// Set by StartTask during a tick and cleared by its bookkeeping pass, never by a
	// refresh: SlotNew, that the task started in this tick; SlotDeferred, that a task
	// started in this tick started it, so the tick's passes leave it for the next one.
	static constexpr uint32_t SlotNew = 4;
	static constexpr uint32_t SlotDeferred = 8;
	static constexpr uint32_t SlotStartBits = SlotNew | SlotDeferred;
	// Set once a run of the task has ended without stopping it, never cleared: the task
	// yields within its runs, so after a spent tick it takes its turns in the rotation.
	static constexpr uint32_t SlotRan = 16;
	static constexpr uint32_t SlotKeptBits = SlotStartBits | SlotRan;
	static uint32_t SlotFlags(const VMTask& task)
	{
		const bool busy = task.inExceptionHandler || task.waitingTaskId != 0 ||
		                  task.currentExceptionHandlerIndex != 0 || !task.exceptionHandlerIps.empty();
		return (task.stop ? SlotStop : 0u) | (busy ? SlotBusy : 0u);
	}
	std::vector<TaskSlot> _order;
	// Slots with each flag set, so that a pass with nothing to do is skipped whole.
	size_t _busySlots = 0;
	size_t _stopSlots = 0;
	void SetSlotFlags(TaskSlot& slot, uint32_t flags)
	{
		_busySlots -= (slot.flags & SlotBusy) != 0;
		_busySlots += (flags & SlotBusy) != 0;
		_stopSlots -= (slot.flags & SlotStop) != 0;
		_stopSlots += (flags & SlotStop) != 0;
		slot.flags = flags;
	}
	void RefreshSlot(TaskSlot& slot)
	{
		const uint32_t flags = SlotFlags(*slot.task) | (slot.flags & SlotKeptBits);
		if (flags != slot.flags) [[unlikely]]
		{
			SetSlotFlags(slot, flags);
		}
	}
	uint32_t _runDepth = 0;    // ExecuteTask calls in progress
	uint32_t _tickDepth = 0;   // RunTick calls in progress
	uint64_t _orderShifts = 0; // bumped when a slot is inserted before the end, so walks find their place again
	size_t _orderHoles = 0;    // null slots in _order
	uint32_t _walks = 0;       // walks over _order in progress
	void OrderInsert(uint32_t id, VMTask* task, uint32_t startBits);
	TaskSlot* FindSlot(uint32_t id);
	void OrderErase(uint32_t id);
	void OrderSweep();
	// Visits, by ascending id, every task (or only those whose type shares a bit with the
	// mask) whose slot has one of the wanted flags set (any slot for 0) and whose SlotRan
	// is as asked (either for Ran::Any), and brings the slot up to date after each visit.
	// A visit that returns true marks the task as one that has run.
	// The walk begins at the first id not below fromId and wraps round to the smaller ids,
	// then takes the tasks started meanwhile; from 0 it is the plain walk by ascending id.
	enum class Ran : uint8_t
	{
		Any,
		Yes,
		No,
	};
	template <typename Visit>
	void Walk(bool matchingOnly, uint32_t typeMask, uint32_t wanted, Ran ran, uint32_t fromId, Visit&& visit);
	uint32_t _ticks = 0;
	uint32_t _currentLine = 0;
	uint32_t _highestTaskId = 0;
	uint32_t _highestScriptId = 0;
	uint32_t _executedInstructions = 0;
	size_t _liveLocals = 0;
	// The room of the largest locals a stopped task gave back, kept for the next start
	// that fills seven eighths of it at least: a heap hands a large block freed at the top back to
	// the system, and takes it again page by page at the next start, far slower than
	// filling it.
	std::vector<VMVar> _spareLocals;
	// The tick's budget: what the executed count read when the outermost RunTick began,
	// whether a run has spent it, whether the budget refused a run, and where the
	// rotation of the tasks that have run goes on in the next tick (0: no rotation, the
	// tick walks by id). Work that natives charge lowers _tickStart at once and reaches
	// the run's count through _runCharge, which the run takes up after each call out.
	uint32_t _tickStart = 0;
	bool _tickSpent = false;
	bool _tickCut = false;
	uint32_t _resumeId = 0;
	uint32_t _runCharge = 0;
	// What each script's runs spent in the outermost tick (index: script id, 0 for ids
	// that name no script), and the ids with a share, so that a tick clears only those;
	// the script of the runs not yet booked, and the tick's work when they began.
	std::vector<uint64_t> _tickSpending = std::vector<uint64_t>(1);
	std::vector<uint32_t> _tickSpenders;
	uint32_t _spender = 0;
	uint32_t _spenderFrom = 0;
	const Refusal* _refusal = nullptr; // while the error callback hears of it
	std::function<bool()> _interruptCheck;
	bool _interrupted = false; // the check answered true in this tick
	// The tick's work at which MayRun looks further: the budget, or the next ask of the
	// interrupt check; 0 once interrupted.
	uint32_t _checkAt = 0;
	// The tick's work at which a run under way next asks the interrupt check: never
	// without a check or outside a tick, 0 once interrupted.
	uint32_t _runCheckAt = UINT32_MAX;

	const std::vector<NativeFunction>* _functions = nullptr;
	std::vector<NativeFunction> _ownedFunctions;
	NativeCallEnterCallback _nativeCallEnter;
	NativeCallExitCallback _nativeCallExit;
	StopTaskCallback _stopTask;
	ErrorCallback _error;
	AddReferenceCallback _addReference;
	RemoveReferenceCallback _removeReference;
	// Either reference callback is set: the hot loop reads one flag instead of both.
	bool _watchesReferences = false;
	VMVar _scratch; // handed out for variable ids that name nothing
};

} // namespace velmorand::cvvm
