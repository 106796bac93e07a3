/*
 * Takes operands off the machine's stack, applies one arithmetic, logic or comparison operation
 * and pushes the result back. The instruction's type picks the branch, except in NOT, AND and OR,
 * which ignore it. The right operand lies on top, so it is popped first, and a vector's components
 * come off as z, y, x and go back as x, y, z. Thin per-opcode handlers pass an operation or a flag
 * to shared bodies, with most of the number rules kept in the kernels. A failing operation still
 * pushes a placeholder result and only then signals its error.
 */
#pragma once
// The handlers of the arithmetic, logic and comparison opcodes.

#include "ArithmeticKernels.h"
#include "velmorand/cvvm/CVVM.h"

#include <cstdint>

namespace velmorand::cvvm
{

// ADD and SUB differ only in the operation, applied component by component to vectors.
template <typename IntOp, typename FloatOp>
inline void CVVM::OpAddSub(const VMInstruction& instruction, IntOp intOp, FloatOp floatOp)
{
	switch (instruction.type)
	{
	case DataType::INT:
	{
		// The type popped with the value is dropped; the instruction alone decides that the bits
		// are read as INT. The order matters for SUB: with 7 pushed and then 3, b is 3 and a is 7,
		// giving 4.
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
		// Initializers in one declaration run left to right, so z comes off first. Reordering
		// these names would swap components.
		const float bz = PopFloat(), by = PopFloat(), bx = PopFloat();
		const float az = PopFloat(), ay = PopFloat(), ax = PopFloat();
		PushVectorComponent(floatOp(ax, bx));
		PushVectorComponent(floatOp(ay, by));
		PushVectorComponent(floatOp(az, bz));
		return;
	}
	default:
		// An unsupported type is treated as two one-cell operands, whatever the script had pushed,
		// and leaves one FLOAT cell.
		PopWithType();
		PopWithType();
		PushFloat(0.0f);
		SignalError(ErrorCode::INVALID_TYPE);
	}
}

inline void CVVM::OpAdd(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpAddSub(instruction, kernels::WrapAdd, kernels::FloatAdd);
}

inline void CVVM::OpSub(VMTask& /*task*/, const VMInstruction& instruction)
{
	OpAddSub(instruction, kernels::WrapSub, kernels::FloatSub);
}

inline void CVVM::OpNeg(VMTask& /*task*/, const VMInstruction& instruction)
{
	switch (instruction.type)
	{
	case DataType::INT:
		// The smallest INT has no positive counterpart and stays as it is.
		PushInt(kernels::WrapNeg(PopWithType().value.intVal));
		return;
	case DataType::FLOAT:
		// Flipping the sign bit turns 0.0 into -0.0, which subtracting from zero would not do.
		PushFloat(kernels::FlipSign(PopFloat()));
		return;
	case DataType::VECTOR:
	{
		const float z = PopFloat(), y = PopFloat(), x = PopFloat();
		PushVectorComponent(kernels::FlipSign(x));
		PushVectorComponent(kernels::FlipSign(y));
		PushVectorComponent(kernels::FlipSign(z));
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
		PushInt(kernels::WrapMul(a, b));
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		PushFloat(kernels::FloatMul(a, b));
		return;
	}
	case DataType::VECTOR:
	{
		// The scalar lies below the vector.
		const float z = PopFloat(), y = PopFloat(), x = PopFloat();
		// Scalar 2 pushed before vector (1, 3, 5) gives (2, 6, 10). DIV and MOD expect the
		// opposite layout, with the scalar on top.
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
		// Tested before the operation because integer division by zero is undefined in C++. Both
		// operands are already gone, so the stack ends at the same depth as after a success.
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
		// -0.0 compares equal to 0.0 and is refused too; a NaN divisor passes through.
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
			// Three zeros keep the result the size of a vector, so later instructions find the
			// cells they expect.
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
	OpDivide(instruction, kernels::IntDiv, [](float a, float b) { return a / b; });
}

inline void CVVM::OpMod(VMTask& /*task*/, const VMInstruction& instruction)
{
	// The remainder takes the sign of the dividend: INT -7 MOD 2 is -1, and FLOAT -5.5 MOD 2.0
	// truncates -2.75 to -2 and gives -1.5.
	OpDivide(instruction, kernels::IntMod, kernels::FloatMod);
}

// ---- logic and comparisons ------------------------------------------------------------

inline void CVVM::OpNot(VMTask& /*task*/, const VMInstruction& /*instruction*/)
{
	PushBool(Pop() == 0);
}

inline void CVVM::OpAnd(VMTask& /*task*/, const VMInstruction& /*instruction*/)
{
	// Both pops come before the test. Written inside the && they could be short-circuited, leaving
	// an operand on the stack.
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
		// Comparing with negate inverts the answer for NE: 3 and 3 give true != true, which is
		// false. BOOLEAN cells are compared as whole numbers, so 1 and 2 differ although AND takes
		// both as true.
		PushBool((a == b) != negate);
		return;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		// NaN equals nothing, itself included, so EQ gives false and NE true.
		PushBool((a == b) != negate);
		return;
	}
	case DataType::VECTOR:
	{
		const float bz = PopFloat(), by = PopFloat(), bx = PopFloat();
		const float az = PopFloat(), ay = PopFloat(), ax = PopFloat();
		// Negation covers the whole conjunction, so NE is true as soon as one component differs.
		PushBool((ax == bx && ay == by && az == bz) != negate);
		return;
	}
	default:
		PopWithType();
		PopWithType();
		// False for NE as well as EQ: negate is not applied to the placeholder.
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

// Only INT and FLOAT have an order here; VECTOR, OBJECT and BOOLEAN end in the error branch. With
// a NaN operand all four comparisons give false, so LT is not the inverse of GE.
template <Opcode op> inline void CVVM::Compare(const VMInstruction& instruction)
{
	bool result = false;
	switch (instruction.type)
	{
	case DataType::INT:
	{
		const int32_t b = PopWithType().value.intVal;
		const int32_t a = PopWithType().value.intVal;
		result = kernels::Ordered<op>(a, b);
		break;
	}
	case DataType::FLOAT:
	{
		const float b = PopFloat();
		const float a = PopFloat();
		result = kernels::Ordered<op>(a, b);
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

} // namespace velmorand::cvvm
