#pragma once
// Binds typed command handlers to the uniform parameter vector. A handler's argument
// list decides, when the program is built, both its row's parameter kinds and how
// each argument is read back out of the vector.

#include "ScriptCommandSignature.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velmorand::cvscriptx
{

namespace detail
{

template <typename T> inline constexpr bool k_AlwaysFalse = false;

template <typename Arg> constexpr ParameterType ParameterTypeOf()
{
	using T = std::remove_cvref_t<Arg>;
	if constexpr (std::is_same_v<T, int32_t>)
	{
		return ParameterType::Number;
	}
	else if constexpr (std::is_enum_v<T>)
	{
		// A fixed 32-bit base makes any integer from a script a valid value.
		static_assert(sizeof(std::underlying_type_t<T>) == sizeof(int32_t), "script enums are 32-bit");
		return ParameterType::Number;
	}
	else if constexpr (std::is_same_v<T, float>)
	{
		return ParameterType::Float;
	}
	else if constexpr (std::is_same_v<T, glm::vec3>)
	{
		return ParameterType::Vector;
	}
	else if constexpr (std::is_same_v<T, std::string>)
	{
		static_assert(std::is_same_v<Arg, const std::string&>, "strings are taken by read-only reference");
		return ParameterType::String;
	}
	else
	{
		static_assert(k_AlwaysFalse<T>, "no script parameter kind for this handler argument");
	}
}

// What an argument is held as while the call is assembled: strings stay references
// into the parameter vector, everything else is copied.
template <typename Arg>
using ArgumentHolder = std::conditional_t<std::is_same_v<std::remove_cvref_t<Arg>, std::string>, const std::string&,
                                          std::remove_cvref_t<Arg>>;

template <typename Arg> ArgumentHolder<Arg> ReadParameter(const ScriptCommandParameter& parameter)
{
	using T = std::remove_cvref_t<Arg>;
	if constexpr (std::is_same_v<T, int32_t>)
	{
		return parameter.GetNumber();
	}
	else if constexpr (std::is_enum_v<T>)
	{
		return static_cast<T>(parameter.GetNumber());
	}
	else if constexpr (std::is_same_v<T, float>)
	{
		return parameter.GetFloat();
	}
	else if constexpr (std::is_same_v<T, glm::vec3>)
	{
		return parameter.GetVector();
	}
	else
	{
		return parameter.GetString();
	}
}

template <typename... Args, size_t... I>
void Unpack(void (*handler)(Args...), [[maybe_unused]] const std::vector<ScriptCommandParameter>& parameters,
            std::index_sequence<I...> /*unused*/)
{
	// A braced list reads the parameters first to last.
	std::tuple<ArgumentHolder<Args>...> arguments { ReadParameter<Args>(parameters[I])... };
	std::apply(handler, arguments);
}

} // namespace detail

template <typename... Args>
constexpr std::array<ParameterType, k_MaxCommandParameters> ParameterTypesOf(void (* /*handler*/)(Args...))
{
	static_assert(sizeof...(Args) <= k_MaxCommandParameters, "a command takes at most nine arguments");
	std::array<ParameterType, k_MaxCommandParameters> types {};
	size_t i = 0;
	((types[i++] = detail::ParameterTypeOf<Args>()), ...);
	static_cast<void>(i);
	return types;
}

// Reads parameter i as the handler's argument i and calls the handler. The count
// and kinds must already have been checked against the handler's row.
template <typename... Args>
void UnpackParameters(void (*handler)(Args...), const std::vector<ScriptCommandParameter>& parameters)
{
	detail::Unpack(handler, parameters, std::index_sequence_for<Args...> {});
}

template <auto Handler> void InvokeHandler(const std::vector<ScriptCommandParameter>& parameters)
{
	UnpackParameters(Handler, parameters);
}

// One table row generated from its handler.
template <auto Handler> constexpr ScriptCommandSignature MakeSignature(std::string_view name)
{
	return ScriptCommandSignature { MakeCommandName(name), &InvokeHandler<Handler>, ParameterTypesOf(Handler) };
}

// The handler of a command that is accepted and does nothing.
template <typename... Args> void NoOperation(Args... /*unused*/) {}

} // namespace velmorand::cvscriptx
