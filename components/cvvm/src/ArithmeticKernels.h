#pragma once
// The integer and float operations that the hot loop and the opcode handlers share.

#include "velmorand/cvvm/VMInstruction.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmorand::cvvm::kernels
{

inline constexpr uint32_t SignBit = 0x80000000u;

// Truncates toward zero to 64 bits without undefined conversions: NaN gives 0 and
// values beyond the range saturate.
inline int64_t TruncateToInt64(float value)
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
inline float FloatMod(float c, float s)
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
inline int32_t WrapAdd(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b)
{
	return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a)
{
	return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// The smallest INT divided by -1 does not fit: it wraps to itself, remainder 0.
inline int32_t IntDiv(int32_t a, int32_t b)
{
	return b == -1 ? WrapNeg(a) : a / b;
}
inline int32_t IntMod(int32_t a, int32_t b)
{
	return b == -1 ? 0 : a % b;
}

inline float FloatAdd(float a, float b)
{
	return a + b;
}
inline float FloatSub(float a, float b)
{
	return a - b;
}
inline float FloatMul(float a, float b)
{
	return a * b;
}

// GE, LE, GT and LT.
template <Opcode op, typename T> inline bool Ordered(T a, T b)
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
template <Opcode op> inline int32_t IntArithmetic(int32_t a, int32_t b)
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
template <Opcode op> inline float FloatArithmetic(float a, float b)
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

inline float FlipSign(float value)
{
	return std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ SignBit);
}

} // namespace velmorand::cvvm::kernels
