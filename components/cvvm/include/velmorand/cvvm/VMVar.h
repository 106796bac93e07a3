#pragma once

#include "velmorand/cvvm/VMValue.h"

#include <string>

namespace velmorand::cvvm
{

// A global variable (entry 0 of the globals is "Null variable") or a task's local.
struct VMVar
{
	DataType type = DataType::FLOAT;
	VMValue value;
	std::string name;
};

} // namespace velmorand::cvvm
