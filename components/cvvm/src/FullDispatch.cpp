// The full dispatch: ExecuteTask runs the hot loop and hands each other instruction to its handler.
#include "ArithmeticOpcodes.h"
#include "ControlOpcodes.h"
#include "DepthGuard.h"
#include "ExceptionOpcodes.h"
#include "StackOpcodes.h"
#include "velmorand/cvvm/CVVM.h"

#include <cstdint>
#include <utility>

namespace velmorand::cvvm
{

void CVVM::ExecuteTask(VMTask& task)
{
	const DepthGuard running(_runDepth);
	// Read first: the run may remove the task.
	const uint32_t taskId = task.taskId;
	const uint32_t scriptId = task.scriptId;
	try
	{
		RunUntilBreak(task);
	}
	catch (const std::exception& error)
	{
		EndFailedRun(taskId, scriptId, std::string("an exception: ") + error.what());
	}
	catch (...)
	{
		EndFailedRun(taskId, scriptId, "an exception");
	}
}

// A native's exception ends as an error in OpSys, so what reaches here came from a
// callback or an allocation: the run cannot go on from a half-done instruction, so the
// task ends as END would, and the tick goes on with the next task.
void CVVM::EndFailedRun(uint32_t taskId, uint32_t scriptId, std::string detail)
{
	_currentTask = nullptr;
	_currentTaskRemoved = false;
	_currentStack = &_globalStack;
	if (const auto it = _tasks.find(taskId); it != _tasks.end())
	{
		it->second.stop = true;
	}
	const std::string text = "run ended by " + detail;
	SignalRefusal(RefusalKind::RunFailed, scriptId, text, taskId, std::move(detail));
}

void CVVM::RunUntilBreak(VMTask& task)
{
	task.yield = false;
	const bool wasInHandler = task.inExceptionHandler;
	if (task.waitingTaskId == 0)
	{
		_currentStack = &task.stack;
		_currentTaskRemoved = false;
		_currentTask = &task;
		_calledOut = false;
		// Only a callback can replace the code: the view is refreshed after one.
		const VMInstruction* code = _code.data();
		const uint8_t* dispatch = _dispatchCodes.data();
		size_t codeSize = _code.size();
		// Moved back by the work natives charge, so that it counts as executed.
		uint32_t runStart = _executedInstructions;
		_runCharge = 0;
		for (;;)
		{
			if (RunHot(task, code, dispatch, codeSize, runStart))
			{
				break;
			}
			const uint32_t address = task.instructionAddress;
			if (_executedInstructions - runStart >= MaxRunInstructions) [[unlikely]]
			{
				// A loop that never yields would never end the tick: the task ends as END would.
				task.stop = true;
				SignalRefusal(RefusalKind::RunWithoutEnd, task.scriptId, "run without end", address);
				break;
			}
			++_executedInstructions;
			if (address >= codeSize) [[unlikely]]
			{
				// Every script should end in END; a run off the code ends the task as END would.
				task.stop = true;
				SignalError(ErrorCode::INVALID_OPERAND, "instruction address past the end of the code", address);
				break;
			}
			// Handlers read their operands before running a native, which may replace the code.
			const VMInstruction& instruction = code[address];
			bool settle = false; // the instruction may have ended the run
			switch (instruction.code)
			{
			// Stack and variable operations end the run only through a callback.
			case Opcode::PUSH:
				OpPush(task, instruction);
				break;
			case Opcode::POP:
				OpPop(task, instruction);
				break;
			case Opcode::ADD:
				OpAdd(task, instruction);
				break;
			case Opcode::SYS:
				OpSys(task, instruction);
				break;
			case Opcode::SUB:
				OpSub(task, instruction);
				break;
			case Opcode::NEG:
				OpNeg(task, instruction);
				break;
			case Opcode::MUL:
				OpMul(task, instruction);
				break;
			case Opcode::DIV:
				OpDiv(task, instruction);
				break;
			case Opcode::MOD:
				OpMod(task, instruction);
				break;
			case Opcode::NOT:
				OpNot(task, instruction);
				break;
			case Opcode::AND:
				OpAnd(task, instruction);
				break;
			case Opcode::OR:
				OpOr(task, instruction);
				break;
			case Opcode::EQ:
				OpEq(task, instruction);
				break;
			case Opcode::NE:
				OpNe(task, instruction);
				break;
			case Opcode::GE:
				OpGe(task, instruction);
				break;
			case Opcode::LE:
				OpLe(task, instruction);
				break;
			case Opcode::GT:
				OpGt(task, instruction);
				break;
			case Opcode::LT:
				OpLt(task, instruction);
				break;
			case Opcode::SLEEP:
				OpSleep(task, instruction);
				break;
			case Opcode::EXCEPT:
				OpExcept(task, instruction);
				break;
			case Opcode::CAST:
				OpCast(task, instruction);
				break;
			case Opcode::SWAP:
				OpSwap(task, instruction);
				break;
			case Opcode::LINE:
				OpLine(task, instruction);
				break;
			// Control transfers.
			case Opcode::END:
				OpEnd(task, instruction);
				settle = true;
				break;
			case Opcode::JZ:
				OpJz(task, instruction);
				settle = true;
				break;
			case Opcode::JMP:
				OpJmp(task, instruction);
				settle = true;
				break;
			case Opcode::RUN:
				OpRun(task, instruction);
				settle = true;
				break;
			case Opcode::ENDEXCEPT:
				OpEndExcept(task, instruction);
				settle = true;
				break;
			case Opcode::RETEXCEPT:
				OpRetExcept(task, instruction);
				settle = true;
				break;
			case Opcode::FAILEXCEPT:
				OpFailExcept(task, instruction);
				settle = true;
				break;
			case Opcode::BRKEXCEPT:
				OpBrkExcept(task, instruction);
				settle = true;
				break;
			default:
				// An unknown opcode ends the task as END would.
				task.stop = true;
				SignalError(ErrorCode::INVALID_OPERAND, "invalid opcode", address);
				settle = true;
				break;
			}
			if (settle || _calledOut) [[unlikely]]
			{
				// What natives, callbacks and a start charged counts as the run's own work.
				runStart -= std::exchange(_runCharge, 0);
				if (_calledOut)
				{
					_calledOut = false;
					if (_currentTaskRemoved)
					{
						// Stopped by a callback: the record is gone.
						_currentTaskRemoved = false;
						return;
					}
					// A callback may have run another task or loaded other code.
					_currentTask = &task;
					code = _code.data();
					dispatch = _dispatchCodes.data();
					codeSize = _code.size();
				}
				if (task.stop || task.yield || task.waitingTaskId != 0 || task.inExceptionHandler != wasInHandler)
				{
					break;
				}
				// Work that is charged is done here, so a quit is obeyed within the run: it
				// ends before its next instruction, from which the task goes on in its next
				// run. Between these points the run does plain instructions, which stop at
				// its limit.
				if (_executedInstructions - _tickStart >= _runCheckAt && RunInterrupted())
				{
					++task.instructionAddress;
					break;
				}
			}
			++task.instructionAddress;
		}
	}
	_currentTask = nullptr;
}

} // namespace velmorand::cvvm
