#pragma once
// The lines the frame loop writes again and again, whatever writes them (a draw per
// primitive, a turn per villager, the audio's update, the camera, the debug GUI's
// frame): while the loop runs, a line is written the first time its logger writes
// that text at that level and only counted after that, and the counts are said once
// at the run's end ("The run: 249999 more lines "Could not find the texture" were
// left out of the log"), on the line's logger at its level. The lines a running
// script causes are counted per script (chlapi::ScriptLineSink) and pass here as they
// are; a file's load counts its own (FileLines).

#include "Common/ForwardingSink.h"

#include <cstddef>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>
#include <string>

namespace velmorand
{

// Different lines remembered in all. Past it a line not yet remembered is only
// counted, on its logger: the loop puts at most this many first lines in the log, as
// many counts and a line for the rest on each logger.
inline constexpr std::size_t MaxRunLines = 4096;

// In front of the sink the loggers write to: counts the records as above once
// CountRunLines was called, lets every record through before that and after
// SayRunLines, and always those made while a script's task runs on the thread that
// made this sink (the machine's), which the script's own count takes.
class RunLineSink final : public ForwardingSink
{
public:
	explicit RunLineSink(spdlog::sink_ptr next);

	void log(const spdlog::details::log_msg& msg) override;

private:
	std::size_t _thread;
};

// The frame loop begins: from now on a line said again is counted.
void CountRunLines();
// The run ends: the counts, each on its line's logger at its line's level, then on
// each logger that lost lines past MaxRunLines how many; the lines are forgotten and
// every later line is written.
void SayRunLines();

} // namespace velmorand
