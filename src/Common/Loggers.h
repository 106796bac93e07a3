#pragma once
// The game's seven loggers made on their log at the start of a run, and ended at its
// end, when the log's last lines are written.

#include <functional>
#include <memory>
#include <spdlog/common.h>

namespace velmorand
{
struct Arguments;
class LogSink;

// Makes the seven loggers at the command line's levels, all on one log (the file it
// names, or standard output), flushed each second and on warnings, and writes the line
// that begins a run, from `firstLine`'s place (the game's start). `stop` is the quit,
// which ends any wait for the log's reader. The log is returned so that the run can be
// failed when it lost lines.
std::shared_ptr<LogSink> SetUpLoggers(const Arguments& args, const spdlog::source_loc& firstLine,
                                      std::function<bool()> stop);
// Stops the flusher, drops the loggers and writes the log's last lines: after it the
// log says whether it lost any.
void EndLoggers(LogSink& log);

} // namespace velmorand
