#pragma once
// The machine's error codes and their fixed descriptions. Every error goes to the
// machine's error callback with a text and a 32-bit datum.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmorand::cvvm
{

enum class ErrorCode : uint8_t
{
	SUCCESS = 0,
	STACK_EMPTY = 1,
	STACK_FULL = 2,
	SCRIPT_ID_NOT_FOUND = 3,
	SCRIPT_NAME_NOT_FOUND = 4,
	NO_SCRIPT_OF_TYPE = 5,
	TASK_ID_NOT_FOUND = 6,
	NATIVE_FUNC_NOT_FOUND = 7,
	DIV_BY_ZERO = 8,
	INVALID_TYPE = 9,
	INVALID_OPERAND = 10,
};

inline constexpr std::array<std::string_view, 11> ErrorStrings = {
	"Success.",
	"Attempting to pop an empty stack.",
	"Attempting to push on a full stack.",
	"Script id not found.",
	"Script name not found.",
	"No script of specified type.",
	"Task id not found.",
	"Native function not found.",
	"Division by zero.",
	"Invalid data type.",
	"Invalid operand.",
};

} // namespace velmorand::cvvm
