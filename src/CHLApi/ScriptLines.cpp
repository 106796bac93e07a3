#include "CHLApi/ScriptLines.h"

#include "CHLApi/NativeSupport.h"
#include "Common/Log.h"

#include <algorithm>
#include <spdlog/details/os.h>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <velmorand/EchoText.h>

namespace velmorand::chlapi
{

namespace
{

// A line of the natives' macro is told by its call site and native; any other line by
// its logger, level and text (`site` and `native` null, `text` their hash).
struct LineKey
{
	uint32_t scriptId;
	const char* site;
	const char* native;
	uint64_t text;
	bool operator==(const LineKey&) const = default;
};

size_t Mix(size_t seed, size_t value)
{
	return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

struct LineKeyHash
{
	size_t operator()(const LineKey& key) const noexcept
	{
		return Mix(Mix(Mix(std::hash<uint32_t>()(key.scriptId), std::hash<const void*>()(key.site)),
		               std::hash<const void*>()(key.native)),
		           std::hash<uint64_t>()(key.text));
	}
};

struct RepeatedLine
{
	std::string logger; // the name of the logger it came on
	spdlog::level::level_enum level;
	std::string script; // echoed
	std::string text;   // the line as first written
	uint64_t repeats = 0;
};

// The lines a logger lost once the table was full, and the highest level among them.
struct LinesLeftOut
{
	std::string logger;
	uint64_t count = 0;
	spdlog::level::level_enum level = spdlog::level::trace;
};

// In the order first written, so the counts come out in that order. Keys of lines
// whose hashes meet are looked at one by one.
std::unordered_multimap<LineKey, size_t, LineKeyHash> g_lineIndex;
std::vector<RepeatedLine> g_lines;
// One entry for each logger that lost lines, in the order they first did.
std::vector<LinesLeftOut> g_leftOut;

thread_local bool t_decided = false;

uint64_t GameLineHash(std::string_view logger, spdlog::level::level_enum level, std::string_view text)
{
	static_assert(sizeof(size_t) == sizeof(uint64_t), "the lines' hash is 64 bits wide");
	return Mix(Mix(std::hash<std::string_view>()(logger), static_cast<size_t>(level)),
	           std::hash<std::string_view>()(text));
}

LineHash g_lineHash = &GameLineHash;

// The line just caused, for the lines remembered under its key: a key of the macro
// names its call site, so it is that line; a hash is a line only when logger, level and
// text are the same as well.
struct LineSeen
{
	std::string_view logger;
	spdlog::level::level_enum level;
	std::string_view text; // for a hashed key
};

template <typename Text>
bool FirstLine(const cvvm::VMTask& task, const LineKey& key, const LineSeen& seen, const Text& text)
{
	const auto [first, last] = g_lineIndex.equal_range(key);
	for (auto at = first; at != last; ++at)
	{
		auto& line = g_lines[at->second];
		if (key.site != nullptr || (line.level == seen.level && line.logger == seen.logger && line.text == seen.text))
		{
			++line.repeats;
			return false;
		}
	}
	if (g_lines.size() >= MaxScriptLines)
	{
		auto lost = std::find_if(g_leftOut.begin(), g_leftOut.end(),
		                         [&](const LinesLeftOut& entry) { return entry.logger == seen.logger; });
		if (lost == g_leftOut.end())
		{
			lost = g_leftOut.insert(g_leftOut.end(), { std::string(seen.logger), 0, seen.level });
		}
		++lost->count;
		lost->level = std::max(lost->level, seen.level);
		return false;
	}
	const auto& scripts = Vm().GetScripts();
	const bool known = task.scriptId >= 1 && task.scriptId <= scripts.size();
	g_lines.push_back({ std::string(seen.logger), seen.level,
	                    known ? EchoText(scripts[task.scriptId - 1].name) : EchoText(task.name), text() });
	g_lineIndex.emplace(key, g_lines.size() - 1);
	return true;
}

} // namespace

bool FirstScriptLine(spdlog::level::level_enum level, const char* site, const char* native,
                     const std::function<std::string()>& text)
{
	const cvvm::VMTask* task = Vm().GetCurrentTask();
	return task == nullptr ||
	       FirstLine(*task, LineKey { task->scriptId, site, native, 0 }, LineSeen { "scripting", level, {} }, text);
}

void SayRepeatedLines()
{
	// Each count on its line's logger at its line's level: it is let through or
	// filtered exactly as its line was.
	for (const auto& line : g_lines)
	{
		if (line.repeats == 0)
		{
			continue;
		}
		const auto logger = Log(line.logger);
		if (line.repeats == 1)
		{
			SPDLOG_LOGGER_CALL(logger.get(), line.level, "Script {}: 1 more line \"{}\" was left out of the log",
			                   line.script, line.text);
		}
		else
		{
			SPDLOG_LOGGER_CALL(logger.get(), line.level, "Script {}: {} more lines \"{}\" were left out of the log",
			                   line.script, line.repeats, line.text);
		}
	}
	// Where a user who sees those lines looks: on each logger that lost some, at the
	// highest level among them, so that one filtered logger cannot hide another's loss.
	for (const auto& lost : g_leftOut)
	{
		SPDLOG_LOGGER_CALL(Log(lost.logger).get(), lost.level,
		                   "Scripts: {} more {} left out of the log, past the {} different lines remembered",
		                   lost.count, lost.count == 1 ? "line was" : "lines were", MaxScriptLines);
	}
	ForgetScriptLines();
}

void SetLineHash(LineHash hash)
{
	g_lineHash = hash != nullptr ? hash : &GameLineHash;
}

void ForgetScriptLines()
{
	g_lines.clear();
	g_lineIndex.clear();
	g_leftOut.clear();
}

DecidedScriptLine::DecidedScriptLine()
{
	t_decided = true;
}

DecidedScriptLine::~DecidedScriptLine()
{
	t_decided = false;
}

ScriptLineSink::ScriptLineSink(spdlog::sink_ptr next)
    : ForwardingSink(std::move(next)), _thread(spdlog::details::os::thread_id())
{
}

void ScriptLineSink::log(const spdlog::details::log_msg& msg)
{
	const cvvm::VMTask* task = nullptr;
	if (!t_decided && msg.thread_id == _thread && Locator::cvvm)
	{
		task = Locator::cvvm.value().GetCurrentTask();
	}
	if (task == nullptr)
	{
		Forward(msg);
		return;
	}
	// The record is made already, whether it is written or not.
	Locator::cvvm.value().ChargeWork(cvvm::CVVM::LineWork);
	const std::string_view text(msg.payload.data(), msg.payload.size());
	const std::string_view logger(msg.logger_name.data(), msg.logger_name.size());
	if (FirstLine(*task, LineKey { task->scriptId, nullptr, nullptr, g_lineHash(logger, msg.level, text) },
	              LineSeen { logger, msg.level, text }, [&] { return std::string(text); }))
	{
		Forward(msg);
	}
}

} // namespace velmorand::chlapi
