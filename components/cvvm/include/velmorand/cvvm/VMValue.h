#pragma once
// The machine's 32-bit value cell and the type codes that travel beside it.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmorand::cvvm
{

// How the bits of a cell are read. Stored as 32 bits in instructions, stacks and
// variables; codes 8 and above can appear in a corrupt image and are carried as read.
enum class DataType : uint32_t
{
	NONE = 0,
	INT = 1,
	FLOAT = 2,
	VECTOR = 3, // one component of a vector; a vector takes three cells, x first
	OBJECT = 4, // object id, 0 for none
	UNK2 = 5,
	BOOLEAN = 6,
	UNK4 = 7,
};

inline constexpr uint32_t DataTypeCount = 8;

inline constexpr std::array<std::string_view, DataTypeCount> DataTypeNames = {
	"NONE", "INT", "FLOAT", "VECTOR", "OBJECT", "UNK2", "BOOLEAN", "UNK4",
};

// Appended to a mnemonic in code listings (PUSHF, ADDI).
inline constexpr std::array<std::string_view, DataTypeCount> DataTypeSuffixes = {
	"", "I", "F", "V", "O", "", "B", "",
};

// One cell. Reading a member other than the one last written reinterprets the bits,
// which GCC and Clang define for unions.
union VMValue
{
	float floatVal;
	int32_t intVal;
	uint32_t uintVal;

	constexpr VMValue() noexcept : uintVal(0) {}
	constexpr VMValue(float value) noexcept : floatVal(value) {}
	constexpr VMValue(int32_t value) noexcept : intVal(value) {}
	constexpr VMValue(uint32_t value) noexcept : uintVal(value) {}
};
static_assert(sizeof(VMValue) == 4);

// A value popped together with its type.
struct VMTypedValue
{
	VMValue value;
	DataType type = DataType::NONE;
};

} // namespace velmorand::cvvm
