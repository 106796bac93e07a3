#pragma once
// The handlers of EXCEPT, ENDEXCEPT, RETEXCEPT, FAILEXCEPT and BRKEXCEPT.

#include "velmorand/cvvm/CVVM.h"

#include <algorithm>
#include <cstdint>

namespace velmorand::cvvm
{

// The handlers stay with the task across ticks until their blocks end, so a script that
// keeps entering blocks without leaving them is stopped at the bound.
inline void CVVM::OpExcept(VMTask& task, const VMInstruction& instruction)
{
	if (task.exceptionHandlerIps.size() >= MaxExceptionHandlers) [[unlikely]]
	{
		task.stop = true;
		SignalRefusal(RefusalKind::TooManyHandlers, task.scriptId, "too many exception handlers",
		              task.instructionAddress);
		return;
	}
	task.exceptionHandlerIps.push_back(instruction.data.uintVal);
}

inline void CVVM::OpEndExcept(VMTask& task, const VMInstruction& instruction)
{
	if (instruction.mode == mode::EndBlock)
	{
		if (!task.exceptionHandlerIps.empty())
		{
			task.exceptionHandlerIps.pop_back();
		}
		return;
	}
	++task.instructionAddress;
	task.yield = true;
}

inline void CVVM::OpRetExcept(VMTask& task, const VMInstruction& /*instruction*/)
{
	task.instructionAddress = task.prevInstructionAddress;
	task.prevInstructionAddress = 0;
	task.inExceptionHandler = false;
}

inline void CVVM::OpFailExcept(VMTask& task, const VMInstruction& instruction)
{
	const int64_t index = static_cast<int64_t>(task.currentExceptionHandlerIndex) + 1;
	task.currentExceptionHandlerIndex = static_cast<int32_t>(std::min<int64_t>(index, INT32_MAX));
	const auto count = static_cast<int64_t>(task.exceptionHandlerIps.size());
	if (index < 0 || index >= count)
	{
		OpRetExcept(task, instruction);
		return;
	}
	// The next handler outward.
	task.instructionAddress = task.exceptionHandlerIps[static_cast<size_t>(count - 1 - index)] - 1;
}

inline void CVVM::OpBrkExcept(VMTask& task, const VMInstruction& /*instruction*/)
{
	task.exceptionHandlerIps.clear();
	++task.instructionAddress;
	task.prevInstructionAddress = 0;
	task.inExceptionHandler = false;
}

} // namespace velmorand::cvvm
