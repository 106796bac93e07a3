#pragma once

#include "velmorand/cvvm/ScriptType.h"
#include "velmorand/cvvm/VMStack.h"
#include "velmorand/cvvm/VMVar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmorand::cvvm
{

// One running instance of a script. Aligned to a cache line: what the scheduler's
// passes read lies in the first line, and a short run adds the next line (locals and
// the bottom of the stack) and the line of the bottom types.
struct alignas(64) VMTask
{
	uint32_t scriptId = 0;
	uint32_t taskId = 0;                 // unique while the machine runs; the key of the task table
	uint32_t instructionAddress = 0;     // next instruction to execute
	uint32_t prevInstructionAddress = 0; // where the main code resumes after a handler; 0 outside one
	uint32_t waitingTaskId = 0;          // task it waits for (RUN without async); 0 when not waiting
	uint32_t variablesOffset = 0;
	uint32_t ticks = 1; // since it started or its last satisfied condition
	ScriptType type = ScriptType::SCRIPT;
	int32_t currentExceptionHandlerIndex = 0; // handlers moved outward from the innermost while in one
	bool inExceptionHandler = false;
	bool stop = false;                         // removed at the end of the current tick
	bool yield = false;                        // gave up the rest of the current tick
	bool sleeping = false;                     // its last SLEEP found the time not yet elapsed
	std::vector<uint32_t> exceptionHandlerIps; // innermost last
	std::vector<VMVar> locals;                 // one per name in the script's localNames, each starting as FLOAT 0
	VMStack stack;
	std::string name;
	std::string filename;
};

} // namespace velmorand::cvvm
