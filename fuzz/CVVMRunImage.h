#pragma once
// Shapes a parsed image so that every tick of a fuzz run ends: shared by the fuzz
// targets that run images in the machine.
#include "velmorand/cvvm/CVVMFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmorand::fuzzing
{

inline void PrepareImageForRun(cvvm::CVVMFile& file)
{
	using namespace velmorand::cvvm;
	// The machine ends a run that loops without yielding only after millions of
	// instructions. To keep runs short (a script that starts itself is the machine's
	// to bound, and is left as it is):
	// - jumps that stay within the run and go backwards are made to yield;
	// - the code moves up by two ENDs, which is where a return from a handler lands
	//   when the task is in none (it resumes after address 0);
	// - an EXCEPT at or after the first handler becomes an END, since a handler that
	//   sets a handler and fails back to an earlier one loops and grows its stack.
	constexpr uint32_t shift = 2;
	std::vector<VMInstruction> code(shift, VMInstruction {});
	code.insert(code.end(), file.code.begin(), file.code.end());
	for (auto& script : file.scripts)
	{
		script.instructionAddress += shift;
	}
	uint32_t firstHandler = UINT32_MAX;
	for (uint32_t i = shift; i < code.size(); ++i)
	{
		if (code[i].code == Opcode::EXCEPT)
		{
			firstHandler = std::min(firstHandler, code[i].data.uintVal + shift);
		}
	}
	for (uint32_t i = shift; i < code.size(); ++i)
	{
		auto& instruction = code[i];
		if (instruction.code == Opcode::EXCEPT && i >= firstHandler)
		{
			instruction = VMInstruction {};
			continue;
		}
		switch (instruction.code)
		{
		case Opcode::JZ:
		case Opcode::JMP:
		case Opcode::EXCEPT:
			instruction.data = VMValue(instruction.data.uintVal + shift);
			if (instruction.code != Opcode::EXCEPT && instruction.mode == mode::Forward &&
			    instruction.data.uintVal <= i)
			{
				instruction.mode = 0;
			}
			break;
		default:
			break;
		}
	}
	file.code = std::move(code);
	// Only images without a saved state load: run the rest as if they had none.
	file.hasStatus = false;
	file.tasks.clear();
}

} // namespace velmorand::fuzzing
