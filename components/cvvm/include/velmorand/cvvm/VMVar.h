#pragma once

#include "velmorand/cvvm/VMValue.h"

#include <string>
#include <string_view>

namespace velmorand::cvvm
{

// A global variable or a task's local: a value only. Names belong to the image (its
// global names, each script's local names), so a task costs no copy of them.
struct VMVar
{
	DataType type = DataType::FLOAT;
	VMValue value;
};

// The name of global variable 0, which every image has in front of its own globals.
inline constexpr std::string_view NullVariableName = "Null variable";

// A variable as a saved state stores it: its value and the name it was saved under.
struct NamedVariable : VMVar
{
	std::string name;
};

} // namespace velmorand::cvvm
