#pragma once

#include "velmorand/cvvm/ScriptType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmorand::cvvm
{

// One script of an image; script id n is the n-th script.
struct VMScript
{
	std::string name;     // by which it is started
	std::string filename; // the source file it was compiled from
	ScriptType type = ScriptType::SCRIPT;
	std::vector<std::string> localNames; // the first parameterCount are its parameters, in order
	uint32_t variablesOffset = 0;        // ids up to and including this are global; larger are locals
	uint32_t instructionAddress = 0;     // index of its first instruction
	uint32_t parameterCount = 0;         // values a start pops from the starter's stack
	uint32_t scriptId = 0;               // 1-based
};

} // namespace velmorand::cvvm
