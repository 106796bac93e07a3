#pragma once
// The lines scripts cause, whatever writes them: a line is written the first time
// each script causes it and only counted after that, and the lines remembered are
// bounded across all scripts, so that neither a loop nor thousands of scripts can
// fill the log or memory. The first line stays as worded; SayRepeatedLines says the
// counts once.

#include "Common/ForwardingSink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>
#include <string>
#include <string_view>

namespace velmorand::chlapi
{

// Different lines remembered in all. Past it a line not yet remembered is only
// counted, so the lines scripts cause put at most this many first lines in the log,
// as many counts and one line for the rest on each logger (about 2 MB), and the
// table holds under 2 MB (a line's text, its echoed script name and its logger's
// name each).
inline constexpr size_t MaxScriptLines = 4096;

// For a line the running task causes at a call site of the natives: `site` tells apart
// the lines of one call site (its format text) and `native` the native the line
// names; both must outlive the table (literals). Outside a task every line is written.
// Returns whether to write it; `text` gives the line, asked for only when it is
// remembered.
bool FirstScriptLine(spdlog::level::level_enum level, const char* site, const char* native,
                     const std::function<std::string()>& text);
// Logs, once for each script and line that came again, how many more times it came,
// e.g. "Script Spin: 1399999 more lines "CHLApi Function SpiritEject() not
// implemented." were left out of the log", on the logger and at the level of that
// line, so that the count is filtered as its line was; then, on each logger that lost
// lines past MaxScriptLines, how many, at the highest level among them; and forgets
// the lines.
void SayRepeatedLines();
// Forgets the lines of the scripts of an earlier game.
void ForgetScriptLines();

// The 64-bit hash a line of any logger is remembered by, from its logger's name, its
// level and its text. Lines whose hashes meet are told apart by their texts, so a
// meeting costs a comparison, never a line. A test may put in a hash that makes every
// key meet; null puts the game's own back.
using LineHash = uint64_t (*)(std::string_view logger, spdlog::level::level_enum level, std::string_view text);
void SetLineHash(LineHash hash);

// While alive, the records made on this thread have already passed FirstScriptLine:
// the sink below lets them through.
class DecidedScriptLine
{
public:
	DecidedScriptLine();
	~DecidedScriptLine();
	DecidedScriptLine(const DecidedScriptLine&) = delete;
	DecidedScriptLine& operator=(const DecidedScriptLine&) = delete;
};

// Put in front of the sink every logger writes to, so that lines of any logger count:
// a record made while a task runs, on the thread that made this sink (the machine's),
// is written only the first time its script causes that text on that logger at that
// level, and each such record weighs cvvm::CVVM::LineWork on the run. Every other
// record goes straight to the wrapped sink.
class ScriptLineSink final : public ForwardingSink
{
public:
	explicit ScriptLineSink(spdlog::sink_ptr next);

	void log(const spdlog::details::log_msg& msg) override;

private:
	size_t _thread;
};

} // namespace velmorand::chlapi
