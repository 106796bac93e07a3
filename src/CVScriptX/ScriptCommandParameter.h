#pragma once
// One converted feature-script argument and the kinds of argument a command takes.

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <utility>

namespace velmorand::cvscriptx
{

enum class ParameterType : uint32_t
{
	None = 0, // an unused parameter slot of a command; never an argument's type
	String = 1,
	Float = 2,
	Number = 3,
	Vector = 4,
};

struct ScriptCommandParameter
{
	// 12 bytes holding the argument for the numeric kinds; String uses `string`.
	union Value
	{
		int32_t number;
		float floatNumber;
		glm::vec3 vector;
	};

	ParameterType type = ParameterType::None;
	Value value { 0 };
	std::string string;

	ScriptCommandParameter() = default;
	explicit ScriptCommandParameter(std::string text) : type(ParameterType::String), string(std::move(text)) {}

	static ScriptCommandParameter MakeNumber(int32_t number)
	{
		ScriptCommandParameter p;
		p.type = ParameterType::Number;
		p.value.number = number;
		return p;
	}
	static ScriptCommandParameter MakeFloat(float number)
	{
		ScriptCommandParameter p;
		p.type = ParameterType::Float;
		p.value.floatNumber = number;
		return p;
	}
	static ScriptCommandParameter MakeVector(const glm::vec3& vector)
	{
		ScriptCommandParameter p;
		p.type = ParameterType::Vector;
		p.value.vector = vector;
		return p;
	}

	[[nodiscard]] int32_t GetNumber() const { return value.number; }
	[[nodiscard]] float GetFloat() const { return value.floatNumber; }
	[[nodiscard]] const glm::vec3& GetVector() const { return value.vector; }
	[[nodiscard]] const std::string& GetString() const { return string; }
};

} // namespace velmorand::cvscriptx
