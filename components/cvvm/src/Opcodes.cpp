// The handlers of the 31 opcodes. All pushes and pops act on the current stack,
// which during execution is the executing task's. Script faults are reported and
// the instruction completes with a neutral result.

#include "velmorand/cvvm/CVVM.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace velmorand::cvvm
{

namespace
{

constexpr uint32_t SignBit = 0x80000000u;

// Truncates toward zero to 64 bits without undefined conversions: NaN gives 0 and
// values beyond the range saturate.
int64_t TruncateToInt64(float value)
{
	if (std::isnan(value))
	{
		return 0;
	}
	constexpr float limit = 9223372036854775808.0f; // 2^63
	if (value >= limit)
	{
		return std::numeric_limits<int64_t>::max();
	}
	if (value < -limit)
	{
		return std::numeric_limits<int64_t>::min();
	}
	return static_cast<int64_t>(value);
}

// c - q * s with q the quotient truncated toward zero through a 64-bit integer, so a
// quotient between -1 and 0 becomes +0.0 and -0.0 MOD 2.0 stays -0.0. A quotient
// beyond 64 bits (or NaN) is kept as it is: every float that large is already whole.
float FloatMod(float c, float s)
{
	float q = c / s;
	constexpr float limit = 9223372036854775808.0f; // 2^63
	if (q > -limit && q < limit)
	{
		q = static_cast<float>(static_cast<int64_t>(q));
	}
	return c - q * s;
}

// INT arithmetic wraps in 32 bits: computed unsigned.
int32_t WrapAdd(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMul(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t WrapNeg(int32_t a)
{
	return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// The smallest INT divided by -1 does not fit: it wraps to itself, remainder 0.
int32_t IntDiv(int32_t a, int32_t b)
{
	return b == -1 ? WrapNeg(a) : a / b;
}
int32_t IntMod(int32_t a, int32_t b)
{
	return b == -1 ? 0 : a % b;
}

float FloatAdd(float a, float b)
{
	return a + b;
}
float FloatSub(float a, float b)
{
	return a - b;
}
float FloatMul(float a, float b)
{
	return a * b;
}

// GE, LE, GT and LT.
template <Opcode op, typename T> bool Ordered(T a, T b)
{
	static_assert(op == Opcode::GE || op == Opcode::LE || op == Opcode::GT || op == Opcode::LT);
	if constexpr (op == Opcode::GE)
	{
		return a >= b;
	}
	else if constexpr (op == Opcode::LE)
	{
		return a <= b;
	}
	else if constexpr (op == Opcode::GT)
	{
		return a > b;
	}
	else
	{
		return a < b;
	}
}

// ADD, SUB and MUL.
template <Opcode op> int32_t IntArithmetic(int32_t a, int32_t b)
{
	if constexpr (op == Opcode::ADD)
	{
		return WrapAdd(a, b);
	}
	else if constexpr (op == Opcode::SUB)
	{
		return WrapSub(a, b);
	}
	else
	{
		static_assert(op == Opcode::MUL);
		return WrapMul(a, b);
	}
}
template <Opcode op> float FloatArithmetic(float a, float b)
{
	if constexpr (op == Opcode::ADD)
	{
		return FloatAdd(a, b);
	}
	else if constexpr (op == Opcode::SUB)
	{
		return FloatSub(a, b);
	}
	else
	{
		static_assert(op == Opcode::MUL);
		return FloatMul(a, b);
	}
}

float FlipSign(float value)
{
	return std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ SignBit);
}

} // namespace

// ---- control flow ---------------------------------------------------------------------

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
	const auto due = static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(seconds * 10.0f)));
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
		// A copy: the script table must not be referred to while the task is built.
		const VMScript script = _scripts[scriptId - 1];
		taskId = StartTask(script);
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

inline void CVVM::OpSys(VMTask& /*task*/, const VMInstruction& instruction)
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
		if (_nativeCallEnter)
		{
			_nativeCallEnter(nativeId);
		}
		function.impl();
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

inline void CVVM::OpLine(VMTask& /*task*/, const VMInstruction& /*instruction*/) {}

// ---- exception handlers ---------------------------------------------------------------

inline void CVVM::OpExcept(VMTask& task, const VMInstruction& instruction)
{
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

// ---- variables ------------------------------------------------------------------------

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
		PushFloat(0.0f);
	}
}

inline void CVVM::OpPop(VMTask& task, const VMInstruction& instruction)
{
	// Operands read first: a callback may replace the code.
	const uint32_t popMode = instruction.mode;
	const uint32_t id = instruction.data.uintVal;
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
	const VMTypedValue value = PopWithType();
	Push(value.value, instruction.type);
}

// ---- arithmetic -----------------------------------------------------------------------

// ADD and SUB differ only in the operation, applied component by component to vectors.
template <typename IntOp, typename FloatOp>
inline void CVVM::OpAddSub(const VMInstruction& instruction, IntOp intOp, FloatOp floatOp)
{
	switch (instruction.type)
	{
	case DataType::INT:
	{
		const int32_t b = PopWithType().value.intVal;
		const int32_t a = PopWithType().value.intVal;
		PushInt(intOp(a, b));
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		PushFloat(floatOp(a, b));
		return;
	}
	case DataType::VECTOR:
	{
		const float bz = PopFloat(), by = PopFloat(), bx = PopFloat();
		const float az = PopFloat(), ay = PopFloat(), ax = PopFloat();
		PushVectorComponent(floatOp(ax, bx));
		PushVectorComponent(floatOp(ay, by));
		PushVectorComponent(floatOp(az, bz));
		return;
	}
	default:
		PopWithType();
		PopWithType();
		PushFloat(0.0f);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

inline void CVVM::OpAdd(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpAddSub(instruction, WrapAdd, FloatAdd);
}

inline void CVVM::OpSub(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpAddSub(instruction, WrapSub, FloatSub);
}

inline void CVVM::OpNeg(VMTask& /*task*/, const VMInstruction& instruction)
{
	switch (instruction.type)
	{
	case DataType::INT:
		PushInt(WrapNeg(PopWithType().value.intVal));
		return;
	case DataType::FLOAT:
		PushFloat(FlipSign(PopFloat()));
		return;
	case DataType::VECTOR:
	{
		const float z = PopFloat(), y = PopFloat(), x = PopFloat();
		PushVectorComponent(FlipSign(x));
		PushVectorComponent(FlipSign(y));
		PushVectorComponent(FlipSign(z));
		return;
	}
	default:
		PopWithType();
		PushFloat(0.0f);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

inline void CVVM::OpMul(VMTask& /*task*/, const VMInstruction& instruction)
{
	switch (instruction.type)
	{
	case DataType::INT:
	{
		const int32_t b = PopWithType().value.intVal;
		const int32_t a = PopWithType().value.intVal;
		PushInt(WrapMul(a, b));
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		PushFloat(FloatMul(a, b));
		return;
	}
	case DataType::VECTOR:
	{
		// The scalar lies below the vector.
		const float z = PopFloat(), y = PopFloat(), x = PopFloat();
		const float s = PopFloat();
		PushVectorComponent(x * s);
		PushVectorComponent(y * s);
		PushVectorComponent(z * s);
		return;
	}
	default:
		PopWithType();
		PopWithType();
		PushFloat(0.0f);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

// DIV and MOD differ only in the operation: both refuse a zero divisor with a zero
// result, and a vector is divided component by component by the scalar on top.
template <typename IntOp, typename FloatOp>
inline void CVVM::OpDivide(const VMInstruction& instruction, IntOp intOp, FloatOp floatOp)
{
	switch (instruction.type)
	{
	case DataType::INT:
	{
		const int32_t b = PopWithType().value.intVal;
		const int32_t a = PopWithType().value.intVal;
		if (b == 0)
		{
			PushInt(0);
			SignalError(ErrorCode::DIV_BY_ZERO);
			return;
		}
		PushInt(intOp(a, b));
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		if (b == 0.0f)
		{
			PushFloat(0.0f);
			SignalError(ErrorCode::DIV_BY_ZERO);
			return;
		}
		PushFloat(floatOp(a, b));
		return;
	}
	case DataType::VECTOR:
	{
		const float s = PopFloat();
		const float z = PopFloat(), y = PopFloat(), x = PopFloat();
		if (s == 0.0f)
		{
			PushVectorComponent(0.0f);
			PushVectorComponent(0.0f);
			PushVectorComponent(0.0f);
			SignalError(ErrorCode::DIV_BY_ZERO);
			return;
		}
		PushVectorComponent(floatOp(x, s));
		PushVectorComponent(floatOp(y, s));
		PushVectorComponent(floatOp(z, s));
		return;
	}
	default:
		PopWithType();
		PopWithType();
		PushFloat(0.0f);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

inline void CVVM::OpDiv(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpDivide(instruction, IntDiv, [](float a, float b) { return a / b; });
}

inline void CVVM::OpMod(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpDivide(instruction, IntMod, FloatMod);
}

// ---- logic and comparisons ------------------------------------------------------------

inline void CVVM::OpNot(VMTask& /*task*/, const VMInstruction& /*instruction*/)
{
	PushBool(Pop() == 0);
}

inline void CVVM::OpAnd(VMTask& /*task*/, const VMInstruction& /*instruction*/)
{
	const uint32_t b = Pop();
	const uint32_t a = Pop();
	PushBool(a != 0 && b != 0);
}

inline void CVVM::OpOr(VMTask& /*task*/, const VMInstruction& /*instruction*/)
{
	const uint32_t b = Pop();
	const uint32_t a = Pop();
	PushBool(a != 0 || b != 0);
}

inline void CVVM::Equality(const VMInstruction& instruction, bool negate)
{
	switch (instruction.type)
	{
	case DataType::INT:
	case DataType::OBJECT:
	case DataType::BOOLEAN:
	{
		const uint32_t b = Pop();
		const uint32_t a = Pop();
		PushBool((a == b) != negate);
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		PushBool((a == b) != negate);
		return;
	}
	case DataType::VECTOR:
	{
		const float bz = PopFloat(), by = PopFloat(), bx = PopFloat();
		const float az = PopFloat(), ay = PopFloat(), ax = PopFloat();
		PushBool((ax == bx && ay == by && az == bz) != negate);
		return;
	}
	default:
		PopWithType();
		PopWithType();
		PushBool(false);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

inline void CVVM::OpEq(VMTask& /*task*/, const VMInstruction& instruction)
{
	Equality(instruction, false);
}

inline void CVVM::OpNe(VMTask& /*task*/, const VMInstruction& instruction)
{
	Equality(instruction, true);
}

template <Opcode op> inline void CVVM::Compare(const VMInstruction& instruction)
{
	bool result = false;
	switch (instruction.type)
	{
	case DataType::INT:
	{
		const int32_t b = PopWithType().value.intVal;
		const int32_t a = PopWithType().value.intVal;
		result = Ordered<op>(a, b);
		break;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		result = Ordered<op>(a, b);
		break;
	}
	default:
		// Both operands stay below the false.
		PushBool(false);
		SignalError(ErrorCode::INVALID_TYPE);
		return;
	}
	PushBool(result);
}

inline void CVVM::OpGe(VMTask& /*task*/, const VMInstruction& instruction)
{
	Compare<Opcode::GE>(instruction);
}

inline void CVVM::OpLe(VMTask& /*task*/, const VMInstruction& instruction)
{
	Compare<Opcode::LE>(instruction);
}

inline void CVVM::OpGt(VMTask& /*task*/, const VMInstruction& instruction)
{
	Compare<Opcode::GT>(instruction);
}

inline void CVVM::OpLt(VMTask& /*task*/, const VMInstruction& instruction)
{
	Compare<Opcode::LT>(instruction);
}

// ---- stack shuffling ------------------------------------------------------------------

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

// ---- dispatch -------------------------------------------------------------------------

// The common instructions on their common path, with the instruction address, the
// stack's count and counters and the executed count held in locals. It takes only
// instructions that can neither fail nor call out (so no callback can observe the
// locals) and that end the run only by yielding; at the first other one it writes the
// state back and returns false, leaving that instruction to the full dispatch. It
// returns true when a jump yielded, which ends the run. The results come from the
// same kernels as the full handlers. Instructions are fetched through the dispatch
// codes, whose entry past the end drops to the full dispatch like an unknown opcode:
// only a jump can leave the code, so only jump targets are bound-checked.
inline bool CVVM::RunHot(VMTask& task, const VMInstruction* code, const uint8_t* dispatch, size_t codeSize)
{
	VMStack& stack = task.stack;
	uint32_t address = task.instructionAddress;
	// Every push and pop in here succeeds, so the pushes follow from the pops and the
	// change in the count, and only the pops are counted.
	const uint32_t countBefore = stack.count;
	const uint32_t popsBefore = stack.popCount;
	uint32_t count = countBefore;
	uint32_t pops = popsBefore;
	uint32_t executed = _executedInstructions;
	// Nor can the reference callbacks change.
	const bool watchesReferences = _watchesReferences;
	VMValue* const values = stack.values.data();
	DataType* const types = stack.types.data();
	// No callback runs in here, so neither table of variables can change. Their sizes are
	// kept in bytes, which spares a division by the size of a variable on every run.
	VMVar* const globals = _variables.data();
	const uint64_t globalBytes = _variables.size() * sizeof(VMVar);
	VMVar* const locals = task.locals.data();
	const uint64_t localBytes = task.locals.size() * sizeof(VMVar);
	const uint32_t variablesOffset = task.variablesOffset;
	// The instruction to run and its dispatch code advance together; the address is
	// worked out from them only on the way out.
	const VMInstruction* in = nullptr;
	const uint8_t* dispatchCode = nullptr;
	bool yielded = false;

	// Points `variable` at the variable with the given id, or drops to the full dispatch,
	// which reports the unknown id. A jump rather than a null result, which the compiler
	// would test again. Ids and offsets are 32-bit, so index times size stays far inside
	// 64 bits.
#define VELMORAND_VARIABLE(variable, id)                                                                               \
	VMVar* variable = nullptr;                                                                                         \
	do                                                                                                                 \
	{                                                                                                                  \
		const uint32_t variableId = (id);                                                                              \
		if (variableId <= variablesOffset)                                                                             \
		{                                                                                                              \
			if (variableId * uint64_t { sizeof(VMVar) } >= globalBytes)                                                \
			{                                                                                                          \
				goto done;                                                                                             \
			}                                                                                                          \
			variable = globals + variableId;                                                                           \
			break;                                                                                                     \
		}                                                                                                              \
		const uint64_t local = uint64_t { variableId } - variablesOffset - 1;                                          \
		if (local * sizeof(VMVar) >= localBytes)                                                                       \
		{                                                                                                              \
			goto done;                                                                                                 \
		}                                                                                                              \
		variable = locals + local;                                                                                     \
	} while (false)
	// Two operands replaced by one result.
	const auto binary = [&](VMValue result, DataType type)
	{
		values[count - 2] = result;
		types[count - 2] = type;
		--count;
		pops += 2;
	};
	const auto boolean = [](bool value) { return VMValue(value ? 1u : 0u); };

	// Threaded dispatch: each handler ends in its own indirect jump, which predicts far
	// better than one shared jump. Opcodes without a label here go to the full dispatch.
	static const void* const table[OpcodeCount + 1] = {
		&&done,    // END
		&&op_jz,   // JZ
		&&op_push, // PUSH
		&&op_pop,  // POP
		&&op_add,  // ADD
		&&done,    // SYS
		&&op_sub,  // SUB
		&&done,    // NEG
		&&op_mul,  // MUL
		&&done,    // DIV
		&&done,    // MOD
		&&done,    // NOT
		&&done,    // AND
		&&done,    // OR
		&&done,    // EQ
		&&done,    // NE
		&&op_ge,   // GE
		&&op_le,   // LE
		&&op_gt,   // GT
		&&op_lt,   // LT
		&&op_jmp,  // JMP
		&&done,    // SLEEP
		&&done,    // EXCEPT
		&&done,    // CAST
		&&done,    // RUN
		&&done,    // ENDEXCEPT
		&&done,    // RETEXCEPT
		&&done,    // FAILEXCEPT
		&&done,    // BRKEXCEPT
		&&done,    // SWAP
		&&op_next, // LINE
		&&done,    // unknown opcode or past the end
	};
#define VELMORAND_DISPATCH() goto* table[*dispatchCode]
	// Steps past the instruction just run.
#define VELMORAND_NEXT()                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		++executed;                                                                                                    \
		++in;                                                                                                          \
		++dispatchCode;                                                                                                \
		VELMORAND_DISPATCH();                                                                                          \
	} while (false)
	// Goes on at a jump's target, which may lie anywhere.
#define VELMORAND_JUMP(target)                                                                                         \
	do                                                                                                                 \
	{                                                                                                                  \
		++executed;                                                                                                    \
		address = (target);                                                                                            \
		if (address >= codeSize)                                                                                       \
		{                                                                                                              \
			goto leave;                                                                                                \
		}                                                                                                              \
		in = code + address;                                                                                           \
		dispatchCode = dispatch + address;                                                                             \
		VELMORAND_DISPATCH();                                                                                          \
	} while (false)

	if (count > VMStack::Capacity || address >= codeSize)
	{
		goto leave; // a corrupt count or a run off the code: the full dispatch reports it
	}
	in = code + address;
	dispatchCode = dispatch + address;
	VELMORAND_DISPATCH();

op_push:
	if (count >= VMStack::Capacity)
	{
		goto done;
	}
	if (in->mode == mode::Immediate)
	{
		values[count] = in->data;
		types[count] = in->type;
	}
	else
	{
		VELMORAND_VARIABLE(variable, in->data.uintVal);
		values[count] = variable->value;
		types[count] = variable->type;
	}
	++count;
	VELMORAND_NEXT();

op_pop:
	if (count == 0)
	{
		goto done;
	}
	if (in->mode == mode::Reference)
	{
		VELMORAND_VARIABLE(variable, in->data.uintVal);
		if (watchesReferences && ((types[count - 1] == DataType::OBJECT && _addReference) ||
		                          (variable->type == DataType::OBJECT && _removeReference)))
		{
			goto done;
		}
		variable->type = types[count - 1];
		variable->value = values[count - 1];
	}
	--count;
	++pops;
	VELMORAND_NEXT();

	// One handler body per opcode, stamped out for each label.
#define VELMORAND_ARITHMETIC(op)                                                                                       \
	if (count < 2)                                                                                                     \
	{                                                                                                                  \
		goto done;                                                                                                     \
	}                                                                                                                  \
	if (in->type == DataType::INT)                                                                                     \
	{                                                                                                                  \
		binary(VMValue(IntArithmetic<op>(values[count - 2].intVal, values[count - 1].intVal)), DataType::INT);         \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	if (in->type == DataType::FLOAT)                                                                                   \
	{                                                                                                                  \
		binary(VMValue(FloatArithmetic<op>(values[count - 2].floatVal, values[count - 1].floatVal)), DataType::FLOAT); \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	goto done
#define VELMORAND_COMPARE(op)                                                                                          \
	if (count < 2)                                                                                                     \
	{                                                                                                                  \
		goto done;                                                                                                     \
	}                                                                                                                  \
	if (in->type == DataType::INT)                                                                                     \
	{                                                                                                                  \
		binary(boolean(Ordered<op>(values[count - 2].intVal, values[count - 1].intVal)), DataType::BOOLEAN);           \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	if (in->type == DataType::FLOAT)                                                                                   \
	{                                                                                                                  \
		binary(boolean(Ordered<op>(values[count - 2].floatVal, values[count - 1].floatVal)), DataType::BOOLEAN);       \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	goto done

op_add:
	VELMORAND_ARITHMETIC(Opcode::ADD);
op_sub:
	VELMORAND_ARITHMETIC(Opcode::SUB);
op_mul:
	VELMORAND_ARITHMETIC(Opcode::MUL);
op_ge:
	VELMORAND_COMPARE(Opcode::GE);
op_le:
	VELMORAND_COMPARE(Opcode::LE);
op_gt:
	VELMORAND_COMPARE(Opcode::GT);
op_lt:
	VELMORAND_COMPARE(Opcode::LT);
#undef VELMORAND_ARITHMETIC
#undef VELMORAND_COMPARE

op_jz:
	if (count == 0)
	{
		goto done;
	}
	--count;
	++pops;
	if (values[count].uintVal != 0)
	{
		task.ticks = 1;
	}
	else if (in->mode != mode::Forward)
	{
		goto yield;
	}
	else
	{
		VELMORAND_JUMP(in->data.uintVal);
	}
	VELMORAND_NEXT();

op_jmp:
	if (in->mode != mode::Forward)
	{
		goto yield;
	}
	VELMORAND_JUMP(in->data.uintVal);

op_next:
	VELMORAND_NEXT();
#undef VELMORAND_JUMP
#undef VELMORAND_VARIABLE
#undef VELMORAND_NEXT
#undef VELMORAND_DISPATCH

yield:
	// A jump that yields ends the run here, at its target.
	address = in->data.uintVal;
	++executed;
	task.yield = true;
	yielded = true;
	goto leave;
done:
	address = static_cast<uint32_t>(dispatchCode - dispatch);
leave:
	task.instructionAddress = address;
	stack.count = count;
	stack.pushCount += (count - countBefore) + (pops - popsBefore);
	stack.popCount = pops;
	_executedInstructions = executed;
	return yielded;
}

void CVVM::ExecuteTask(VMTask& task)
{
	++_runDepth;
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
		for (;;)
		{
			if (RunHot(task, code, dispatch, codeSize))
			{
				break;
			}
			++_executedInstructions;
			const uint32_t address = task.instructionAddress;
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
				if (_calledOut)
				{
					_calledOut = false;
					if (_currentTaskRemoved)
					{
						// Stopped by a callback: the record is gone.
						_currentTaskRemoved = false;
						--_runDepth;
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
			}
			++task.instructionAddress;
		}
	}
	_currentTask = nullptr;
	--_runDepth;
}

} // namespace velmorand::cvvm
