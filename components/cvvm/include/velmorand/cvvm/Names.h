#pragma once
// Display names of opcodes, types and script kinds, with the placeholders that the
// listings print for codes a corrupt image may hold but the tables do not name.

#include "velmorand/cvvm/ScriptType.h"
#include "velmorand/cvvm/VMInstruction.h"
#include "velmorand/cvvm/VMValue.h"

#include <cstdint>
#include <string_view>

namespace velmorand::cvvm
{

inline constexpr std::string_view UnknownName = "?";
inline constexpr std::string_view UnknownMnemonic = "UNKNOWN";
inline constexpr std::string_view UnknownScriptType = "unknown";

// Each result is NUL-terminated (it views a literal), so `.data()` may go to printf.
constexpr std::string_view Mnemonic(Opcode code) noexcept
{
	const auto n = static_cast<uint32_t>(code);
	return n < OpcodeCount ? OpcodeNames[n] : UnknownMnemonic;
}

constexpr std::string_view Suffix(DataType type) noexcept
{
	const auto n = static_cast<uint32_t>(type);
	return n < DataTypeCount ? DataTypeSuffixes[n] : UnknownName;
}

inline std::string_view ScriptTypeName(ScriptType type)
{
	const auto it = ScriptTypeNames.find(type);
	return it != ScriptTypeNames.end() ? it->second : UnknownScriptType;
}

} // namespace velmorand::cvvm
