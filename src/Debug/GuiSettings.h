#pragma once
// The debug interface's settings as the GUI last kept them, for the end of the run to
// write whole however it ends: the GUI's teardown, the game's end after a quit (which
// leaves the GUI standing), or the thread that ends the process while the main thread
// is stuck, which must not reach into the GUI.

#include <chrono>
#include <string>
#include <string_view>

namespace velmorand::debug::gui
{

// The settings file and its latest text, between frames.
void KeepSettings(const char* file, std::string_view text);
// Writes what was kept since the last write, whole, as any output is (never over the
// log or a file the game reads); the line that says why it could not, or nothing. Waits
// for a keep under way until `deadline` at most; logs nothing, so that the thread that
// ends a stuck game never waits on the log; lets no failure out.
[[nodiscard]] std::string
WriteKeptSettings(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
// As WriteKeptSettings, with the reason it could not logged: for the main thread.
void SaveKeptSettings();

} // namespace velmorand::debug::gui
