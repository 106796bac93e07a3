#pragma once
// The new files being written beside their targets, so that a program ended by a
// signal in the middle of a write removes them instead of leaving them behind. The
// record is fixed storage read by signal handlers: nothing in it allocates or locks.
//
// While a file is recorded, SIGINT, SIGTERM and SIGHUP that would end the program by
// their default action first remove every recorded file, then put that default action
// back and raise the signal again, so that the program ends by it, with its status. A
// program that catches them itself (the game's quit) calls RemoveNewFiles where its
// handler ends the program.

namespace velmorand::output
{

// Records the path (made by mkstemp); the number to forget it by, or -1 when it cannot
// be recorded (the record is full, or the path longer than any the system takes).
int RecordNewFile(const char* path);

// The file is gone or has taken its target's place: a signal leaves it alone.
void ForgetNewFile(int record);

// Removes every recorded file. Async-signal-safe.
void RemoveNewFiles();

} // namespace velmorand::output
