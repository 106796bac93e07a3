#pragma once
// The 32-slot value stack: one global stack in the machine and one per task.

#include "velmorand/cvvm/ErrorCode.h"
#include "velmorand/cvvm/VMValue.h"

#include <array>
#include <cstdint>

namespace velmorand::cvvm
{

struct VMStack
{
	static constexpr uint32_t Capacity = 32;

	// The counters lie beside the bottom slots, which a short run touches too.
	uint32_t count = 0;                      // values held, 0 to 32
	uint32_t pushCount = 0;                  // push attempts, refused ones included
	uint32_t popCount = 0;                   // pop attempts, failed ones included
	std::array<VMValue, Capacity> values {}; // slot 0 is the bottom
	std::array<DataType, Capacity> types {}; // type of the value in the same slot

	// A full stack drops the value and answers STACK_FULL.
	ErrorCode Push(VMValue value, DataType type) noexcept
	{
		++pushCount;
		if (count >= Capacity)
		{
			return ErrorCode::STACK_FULL;
		}
		values[count] = value;
		types[count] = type;
		++count;
		return ErrorCode::SUCCESS;
	}

	// An empty stack gives 0 of type NONE and answers STACK_EMPTY.
	ErrorCode PopWithType(VMTypedValue& out) noexcept
	{
		++popCount;
		if (count == 0 || count > Capacity)
		{
			out = VMTypedValue {};
			return ErrorCode::STACK_EMPTY;
		}
		--count;
		out.value = values[count];
		out.type = types[count];
		return ErrorCode::SUCCESS;
	}
};

} // namespace velmorand::cvvm
