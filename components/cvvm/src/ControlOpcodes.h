#pragma once
// The handlers of END, JZ, JMP, SLEEP, RUN, SYS and LINE.

#include "ArithmeticKernels.h"
#include "velmorand/cvvm/CVVM.h"
#include "velmorand/cvvm/Names.h"

#include <cstdint>
#include <string>

namespace velmorand::cvvm
{

inline void CVVM::OpEnd(VMTask& task, const VMInstruction& /*instruction*/)
{
	task.stop = true;
}

inline void CVVM::Jump(VMTask& task, uint32_t jumpMode, uint32_t target)
{
	if (jumpMode == mode::Forward)
	{
		// The run goes on at the target once ExecuteTask steps past this instruction.
		task.instructionAddress = target - 1;
	}
	else
	{
		task.instructionAddress = target;
		task.yield = true;
	}
}

inline void CVVM::OpJz(VMTask& task, const VMInstruction& instruction)
{
	// Read first: the pop may report an error whose callback loads other code.
	const uint32_t jumpMode = instruction.mode;
	const uint32_t target = instruction.data.uintVal;
	const uint32_t condition = PopWithType().value.uintVal;
	if (_currentTaskRemoved)
	{
		return; // the pop's error callback stopped the task: its record is gone
	}
	if (condition != 0)
	{
		task.ticks = 1;
		return;
	}
	Jump(task, jumpMode, target);
}

inline void CVVM::OpJmp(VMTask& task, const VMInstruction& instruction)
{
	Jump(task, instruction.mode, instruction.data.uintVal);
}

inline void CVVM::OpSleep(VMTask& task, const VMInstruction& /*instruction*/)
{
	const float seconds = PopWithType().value.floatVal;
	if (_currentTaskRemoved)
	{
		return; // stopped by the pop's error callback
	}
	// Ten ticks a second.
	const auto due = static_cast<uint32_t>(static_cast<uint64_t>(kernels::TruncateToInt64(seconds * 10.0f)));
	task.sleeping = !(due < task.ticks);
	PushBool(!task.sleeping);
}

inline void CVVM::OpRun(VMTask& task, const VMInstruction& instruction)
{
	const uint32_t scriptId = instruction.data.uintVal;
	const uint32_t runMode = instruction.mode; // read before any callback runs
	uint32_t taskId = 0;
	if (scriptId >= 1 && scriptId <= _scripts.size())
	{
		// StartTask reads what it needs of the script before any callback can replace it.
		taskId = StartTask(_scripts[scriptId - 1]);
	}
	else
	{
		SignalError(ErrorCode::SCRIPT_ID_NOT_FOUND, std::string(), scriptId);
	}
	if (_currentTaskRemoved)
	{
		return; // an error callback stopped the task: there is nobody left to wait
	}
	if (runMode == mode::Wait)
	{
		task.waitingTaskId = taskId;
	}
}

inline void CVVM::OpSys(VMTask& task, const VMInstruction& instruction)
{
	const int32_t id = instruction.data.intVal;
	const auto& functions = GetFunctions();
	if (id <= 0 || static_cast<uint32_t>(id) >= functions.size())
	{
		SignalError(ErrorCode::NATIVE_FUNC_NOT_FOUND, std::string(), instruction.data.uintVal);
		return;
	}
	const auto nativeId = static_cast<uint32_t>(id);
	const NativeFunction& function = functions[nativeId];
	if (function.impl)
	{
		_currentStack->pushCount = 0;
		_currentStack->popCount = 0;
		const uint32_t scriptId = task.scriptId; // the native may remove the task
		const VMStack* stack = _currentStack;
		const uint32_t countBefore = stack->count;
		ChargeWork(NativeCallWork);
		// A native that throws ends its call as an error: the script goes on after the
		// SYS with the stack as the native's row says it leaves it.
		try
		{
			if (_nativeCallEnter)
			{
				_nativeCallEnter(nativeId);
			}
			function.impl();
		}
		catch (const std::exception& error)
		{
			NativeFailed(nativeId, scriptId, error.what());
			RestoreNativeStack(function, stack, countBefore);
		}
		catch (...)
		{
			NativeFailed(nativeId, scriptId, "an exception");
			RestoreNativeStack(function, stack, countBefore);
		}
		if (_nativeCallExit)
		{
			_nativeCallExit(nativeId);
		}
		_calledOut = true;
		return;
	}
	for (int32_t i = 0; i < function.stackIn; ++i)
	{
		PopWithType();
	}
	for (uint32_t i = 0; i < function.stackOut; ++i)
	{
		PushFloat(0.0f);
	}
}

inline void CVVM::NativeFailed(uint32_t nativeId, uint32_t scriptId, const char* what)
{
	// The table may have been replaced by the native itself.
	const auto& functions = GetFunctions();
	std::string detail =
	    (nativeId < functions.size() ? functions[nativeId].name : std::string(UnknownName)) + " failed: " + what;
	const std::string text = "native " + detail;
	SignalRefusal(RefusalKind::NativeFailed, scriptId, text, nativeId, std::move(detail));
}

// Leaves the stack as a missing implementation would: the row's arguments taken and
// its results as FLOAT zeros, whatever the native had pushed or popped when it threw.
// A stack that is no longer current (the native stopped its task, or the error
// callback loaded other code) is left alone.
inline void CVVM::RestoreNativeStack(const NativeFunction& function, const VMStack* stack, uint32_t countBefore)
{
	if (_currentStack != stack || _currentTaskRemoved)
	{
		return;
	}
	const uint32_t taken = function.stackIn > 0 ? static_cast<uint32_t>(function.stackIn) : 0;
	const uint32_t argumentsEnd = countBefore > taken ? countBefore - taken : 0;
	while (_currentStack->count > argumentsEnd)
	{
		PopWithType();
	}
	while (_currentStack->count < argumentsEnd)
	{
		PushFloat(0.0f); // what the native popped past its arguments is gone
	}
	for (uint32_t i = 0; i < function.stackOut; ++i)
	{
		PushFloat(0.0f);
	}
}

inline void CVVM::OpLine(VMTask& /*task*/, const VMInstruction& /*instruction*/) {}

} // namespace velmorand::cvvm
