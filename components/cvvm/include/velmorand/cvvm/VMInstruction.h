#pragma once
// Opcodes and the 20-byte instruction.

#include "velmorand/cvvm/VMValue.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmorand::cvvm
{

// Codes 31 and above are invalid; they can appear in a corrupt image and are carried as read.
enum class Opcode : uint32_t
{
	END = 0,
	JZ = 1,
	PUSH = 2,
	POP = 3,
	ADD = 4,
	SYS = 5,
	SUB = 6,
	NEG = 7,
	MUL = 8,
	DIV = 9,
	MOD = 10,
	NOT = 11,
	AND = 12,
	OR = 13,
	EQ = 14,
	NE = 15,
	GE = 16,
	LE = 17,
	GT = 18,
	LT = 19,
	JMP = 20,
	SLEEP = 21,
	EXCEPT = 22,
	CAST = 23,
	RUN = 24,
	ENDEXCEPT = 25,
	RETEXCEPT = 26,
	FAILEXCEPT = 27,
	BRKEXCEPT = 28,
	SWAP = 29,
	LINE = 30,
};

inline constexpr uint32_t OpcodeCount = 31;

inline constexpr std::array<std::string_view, OpcodeCount> OpcodeNames = {
	"END",    "JZ",   "PUSH", "POP",       "ADD",       "SYS",        "SUB",       "NEG",  "MUL",  "DIV", "MOD",
	"NOT",    "AND",  "OR",   "EQ",        "NE",        "GE",         "LE",        "GT",   "LT",   "JMP", "SLEEP",
	"EXCEPT", "CAST", "RUN",  "ENDEXCEPT", "RETEXCEPT", "FAILEXCEPT", "BRKEXCEPT", "SWAP", "LINE",
};

// Operand modes of the opcodes that have them.
namespace mode
{
inline constexpr uint32_t Immediate = 0;     // PUSH
inline constexpr uint32_t Reference = 1;     // PUSH, POP: a variable
inline constexpr uint32_t Forward = 1;       // JZ, JMP: jump within the run; any other mode yields
inline constexpr uint32_t Wait = 0;          // RUN: wait for the new task; any other mode runs on
inline constexpr uint32_t Async = 1;         // RUN
inline constexpr uint32_t EndBlock = 0;      // ENDEXCEPT; any other mode yields
inline constexpr uint32_t Yield = 1;         // ENDEXCEPT
inline constexpr uint32_t ResetVariable = 1; // CAST; any other mode retypes the top value
inline constexpr uint32_t CopyFrom = 1;      // SWAP of a non-INT type; any other mode copies to
inline constexpr uint32_t CopyTo = 0;
} // namespace mode

// Five little-endian 32-bit fields in this order in an image.
struct VMInstruction
{
	Opcode code = Opcode::END;
	uint32_t mode = 0;
	DataType type = DataType::NONE;
	VMValue data;      // immediate, jump target, variable id, native id, script id or count
	uint32_t line = 0; // source line; carried, never used by the machine
};

} // namespace velmorand::cvvm
