#include "CHLApi/ScriptLines.h"

#include "CHLApi/NativeSupport.h"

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
// its logger, level and text (`site` and `native` null).
struct LineKey
{
	uint32_t scriptId;
	const char* site;
	const char* native;
	size_t text;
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
		           key.text);
	}
};

struct RepeatedLine
{
	spdlog::level::level_enum level;
	std::string script; // echoed
	std::string text;   // the line as first written
	uint64_t repeats = 0;
};

// In the order first written, so the counts come out in that order.
std::unordered_map<LineKey, size_t, LineKeyHash> g_lineIndex;
std::vector<RepeatedLine> g_lines;
// The lines not remembered once the table was full, and the highest level among them.
uint64_t g_linesLeftOut = 0;
spdlog::level::level_enum g_leftOutLevel = spdlog::level::trace;

thread_local bool t_decided = false;

template <typename Text>
bool FirstLine(const cvvm::VMTask& task, const LineKey& key, spdlog::level::level_enum level, const Text& text)
{
	if (const auto at = g_lineIndex.find(key); at != g_lineIndex.end())
	{
		++g_lines[at->second].repeats;
		return false;
	}
	if (g_lines.size() >= MaxScriptLines)
	{
		++g_linesLeftOut;
		g_leftOutLevel = std::max(g_leftOutLevel, level);
		return false;
	}
	const auto& scripts = Vm().GetScripts();
	const bool known = task.scriptId >= 1 && task.scriptId <= scripts.size();
	g_lines.push_back({ level, known ? EchoText(scripts[task.scriptId - 1].name) : EchoText(task.name), text() });
	g_lineIndex.emplace(key, g_lines.size() - 1);
	return true;
}

} // namespace

bool FirstScriptLine(spdlog::level::level_enum level, const char* site, const char* native,
                     const std::function<std::string()>& text)
{
	const cvvm::VMTask* task = Vm().GetCurrentTask();
	return task == nullptr || FirstLine(*task, LineKey { task->scriptId, site, native, 0 }, level, text);
}

void SayRepeatedLines()
{
	auto* logger = ScriptingLogger();
	for (const auto& line : g_lines)
	{
		if (line.repeats == 1)
		{
			SPDLOG_LOGGER_CALL(logger, line.level, "Script {}: 1 more line \"{}\" was left out of the log", line.script,
			                   line.text);
		}
		else if (line.repeats > 1)
		{
			SPDLOG_LOGGER_CALL(logger, line.level, "Script {}: {} more lines \"{}\" were left out of the log",
			                   line.script, line.repeats, line.text);
		}
	}
	if (g_linesLeftOut != 0)
	{
		SPDLOG_LOGGER_CALL(logger, g_leftOutLevel,
		                   "Scripts: {} more {} left out of the log, past the {} different lines remembered",
		                   g_linesLeftOut, g_linesLeftOut == 1 ? "line was" : "lines were", MaxScriptLines);
	}
	ForgetScriptLines();
}

void ForgetScriptLines()
{
	g_lines.clear();
	g_lineIndex.clear();
	g_linesLeftOut = 0;
	g_leftOutLevel = spdlog::level::trace;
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
    : _next(std::move(next)), _thread(spdlog::details::os::thread_id())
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
		_next->log(msg);
		return;
	}
	// The record is made already, whether it is written or not.
	Locator::cvvm.value().ChargeWork(cvvm::CVVM::LineWork);
	const std::string_view text(msg.payload.data(), msg.payload.size());
	const size_t hash = Mix(Mix(std::hash<std::string_view>()({ msg.logger_name.data(), msg.logger_name.size() }),
	                            static_cast<size_t>(msg.level)),
	                        std::hash<std::string_view>()(text));
	if (FirstLine(*task, LineKey { task->scriptId, nullptr, nullptr, hash }, msg.level,
	              [&] { return std::string(text); }))
	{
		_next->log(msg);
	}
}

} // namespace velmorand::chlapi
