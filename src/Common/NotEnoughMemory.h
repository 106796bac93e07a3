#pragma once
// Memory that ran out, said as "<file or step>: not enough memory to load it" on
// standard error and in the log. Nothing here allocates: by then no more memory may be
// had.

#include <velmorand/LoadWork.h>

namespace velmorand
{

// The line on standard error and, where the game's log is open, in the log.
void SayNotEnoughMemory(const load::NotEnoughMemory& error) noexcept;

// The line in the log alone.
void LogNotEnoughMemory(const load::NotEnoughMemory& error) noexcept;

// The line on standard error alone (before the log is open, or after it is closed).
void SayOnStandardError(const char* line) noexcept;

} // namespace velmorand
