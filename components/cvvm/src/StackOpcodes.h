/*
 * Moves typed values between a task's variables and the current stack, one instruction per call.
 * Values travel with their type tag, which decides whether the object reference callbacks run when
 * a variable is overwritten or reset. Those callbacks can stop the running task, so a variable
 * pointer found before one is not used after it: the code checks _currentTaskRemoved, then looks
 * the variable up again.
 */
#pragma once
// The handlers of PUSH, POP, CAST and SWAP: variables and stack shuffling.

#include "velmorand/cvvm/CVVM.h"

#include <array>
#include <cstdint>

namespace velmorand::cvvm
{

inline void CVVM::OpPush(VMTask& task, const VMInstruction& instruction)
{
	if (instruction.mode == mode::Immediate)
	{
		Push(instruction.data, instruction.type);
		return;
	}
	if (const VMVar* variable = VariableOperand(task, instruction.data.uintVal))
	{
		Push(variable->value, variable->type);
	}
	else
	{
		// A missing variable still yields one value, so the stack depth stays the same either way.
		PushFloat(0.0f);
	}
}

inline void CVVM::OpPop(VMTask& task, const VMInstruction& instruction)
{
	// Operands read first: a callback may replace the code.
	const uint32_t popMode = instruction.mode;
	const uint32_t id = instruction.data.uintVal;
	// Popped before the variable is looked up, so the value leaves the stack even when there is
	// nowhere to store it.
	const VMTypedValue value = PopWithType();
	if (popMode != mode::Reference || _currentTaskRemoved)
	{
		return; // no variable, or the pop's error callback stopped the task
	}
	VMVar* variable = VariableOperand(task, id);
	if (variable == nullptr)
	{
		return;
	}
	const DataType oldType = variable->type;
	const VMValue oldValue = variable->value;
	const bool addsReference = value.type == DataType::OBJECT && _addReference;
	const bool removesReference = oldType == DataType::OBJECT && _removeReference;
	if (!addsReference && !removesReference) [[likely]]
	{
		variable->type = value.type;
		variable->value = value.value;
		return;
	}
	// The new reference is added before the old one is removed, so storing an object over itself
	// does not release its last reference in between.
	if (addsReference)
	{
		_addReference(value.value.uintVal);
	}
	if (removesReference)
	{
		_removeReference(oldValue.uintVal);
	}
	_calledOut = true;
	// Looked up again: a reference callback may have stopped the task.
	if (_currentTaskRemoved)
	{
		return;
	}
	if (VMVar* target = FindVariable(task, id))
	{
		target->type = value.type;
		target->value = value.value;
	}
}

inline void CVVM::OpCast(VMTask& task, const VMInstruction& instruction)
{
	if (instruction.mode == mode::ResetVariable)
	{
		const uint32_t id = instruction.data.uintVal;
		VMVar* variable = VariableOperand(task, id);
		if (variable == nullptr)
		{
			return;
		}
		if (variable->type == DataType::OBJECT && _removeReference)
		{
			_removeReference(variable->value.uintVal);
			_calledOut = true;
		}
		if (_currentTaskRemoved)
		{
			return;
		}
		if (VMVar* target = FindVariable(task, id))
		{
			target->type = DataType::FLOAT;
			target->value = VMValue(0.0f);
		}
		return;
	}
	// Only the type tag changes here; the popped value is handed back without numeric conversion.
	const VMTypedValue value = PopWithType();
	Push(value.value, instruction.type);
}

inline void CVVM::OpSwap(VMTask& /*task*/, const VMInstruction& instruction)
{
	if (instruction.type == DataType::INT)
	{
		const VMTypedValue first = PopWithType();
		const VMTypedValue second = PopWithType();
		Push(first.value, first.type);
		Push(second.value, second.type);
		return;
	}
	const int32_t n = instruction.data.intVal;
	constexpr int32_t maxCount = VMStack::Capacity - 2;
	if (n < 1 || n > maxCount)
	{
		SignalError(ErrorCode::INVALID_OPERAND);
		return;
	}
	std::array<VMTypedValue, maxCount> popped {}; // popped[0] is the old top
	for (int32_t i = 0; i < n; ++i)
	{
		popped[i] = PopWithType();
	}
	// Both forms push n + 1 values. With a b c (c on top) and n = 2, CopyFrom gives a b c b, and
	// the other form gives a c b c.
	if (instruction.mode == mode::CopyFrom)
	{
		for (int32_t i = n - 1; i >= 0; --i)
		{
			Push(popped[i].value, popped[i].type);
		}
		Push(popped[n - 1].value, popped[n - 1].type);
		return;
	}
	Push(popped[0].value, popped[0].type);
	for (int32_t i = n - 1; i >= 0; --i)
	{
		Push(popped[i].value, popped[i].type);
	}
}

} // namespace velmorand::cvvm
