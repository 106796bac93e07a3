#pragma once
// An error shown to the user in a message box, where there is a display to show it on.

#include <string>

namespace velmorand
{

// SDL's message box, where one can be shown: on Linux SDL shows it from a child process
// it forks (X11) or a program it starts (Wayland), each of which needs a display. With
// none set there is nothing to show it on, and the fork is not harmless: the child of a
// process whose other threads may hold a lock of its allocator can wait for ever for it.
void ShowErrorMessageBox(const char* title, const std::string& message);

} // namespace velmorand
