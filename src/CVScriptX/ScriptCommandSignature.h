#pragma once
// One row of a feature-script command table: the name as written in scripts, the
// adaptor that calls the handler and the handler's parameter kinds.

#include "ScriptCommandParameter.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand::cvscriptx
{

inline constexpr size_t k_MaxCommandNameLength = 128; // the name's buffer, NUL padding included
inline constexpr size_t k_MaxCommandParameters = 9;

using ScriptCommand = void (*)(const std::vector<ScriptCommandParameter>& parameters);

struct ScriptCommandSignature
{
	std::array<char, k_MaxCommandNameLength> name;
	ScriptCommand command;
	std::array<ParameterType, k_MaxCommandParameters> parameters;

	[[nodiscard]] constexpr std::string_view Name() const
	{
		const std::string_view whole(name.data(), name.size());
		return whole.substr(0, whole.find('\0'));
	}

	// The parameters up to the first unused slot.
	[[nodiscard]] constexpr size_t ParameterCount() const
	{
		size_t count = 0;
		while (count < parameters.size() && parameters[count] != ParameterType::None)
		{
			++count;
		}
		return count;
	}
};

using ScriptCommandTable = std::span<const ScriptCommandSignature>;

// The NUL-padded name buffer; a name must leave room for at least one NUL.
constexpr std::array<char, k_MaxCommandNameLength> MakeCommandName(std::string_view name)
{
	std::array<char, k_MaxCommandNameLength> buffer {};
	if (name.size() >= buffer.size())
	{
		throw "command name too long"; // a compile-time error in a constant expression
	}
	for (size_t i = 0; i < name.size(); ++i)
	{
		buffer[i] = name[i];
	}
	return buffer;
}

// First row whose name matches exactly (case and length), or null.
const ScriptCommandSignature* FindCommand(ScriptCommandTable table, std::string_view name);

} // namespace velmorand::cvscriptx
