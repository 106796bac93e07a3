#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace velmorand::cvvm
{

// One row of the native-function table the machine is bound to. A native takes its
// arguments from the machine's current stack and leaves its results there.
struct NativeFunction
{
	std::function<void()> impl; // may be empty: SYS then pops stackIn values and pushes stackOut FLOAT zeros
	int32_t stackIn = 0;        // values taken from the stack; -1 counts as none
	uint32_t stackOut = 0;      // values left on the stack
	std::string name;           // upper-case words joined by underscores

	NativeFunction() = default;
	NativeFunction(std::function<void()> impl, int32_t stackIn, uint32_t stackOut, std::string name)
	    : impl(std::move(impl)), stackIn(stackIn), stackOut(stackOut), name(std::move(name))
	{
	}
};

} // namespace velmorand::cvvm
