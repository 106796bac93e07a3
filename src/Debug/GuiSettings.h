#pragma once
// The debug interface's settings as the GUI last kept them, for the end of the run to
// write whole however it ends: the GUI's teardown, the game's end after a quit (which
// leaves the GUI standing), or the thread that ends the process while the main thread
// is stuck, which must not reach into the GUI.

#include <chrono>
#include <string_view>

namespace velmorand::debug::gui
{

// The settings file and its latest text, between frames.
void KeepSettings(const char* file, std::string_view text);
// Writes what was kept since the last write, whole, as any output is (never over the
// log or a file the game reads), and logs why not. Waits for a keep under way until
// `deadline` at most; lets no failure out.
void WriteKeptSettings(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

} // namespace velmorand::debug::gui
