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

// Ends the process for memory that ran out where no handler can see it (a library's
// allocation, another thread's): the line naming what is being loaded now
// (load::NamedNow) on standard error and in the log, the outputs' new files removed,
// exit 1. Allocates nothing; a second thread that comes here waits for the first's end.
[[noreturn]] void EndForMemory() noexcept;

// As EndForMemory, for a thread the system refused for a limit on processes rather than
// for memory: "<file or step>: the system refused a new thread: its limit on processes
// is reached".
[[noreturn]] void EndForRefusedThread() noexcept;

} // namespace velmorand
