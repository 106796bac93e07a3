#include "Common/RunLines.h"

#include "Common/Log.h"
#include "Locator.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <spdlog/details/os.h>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <velmorand/cvvm/CVVM.h>

namespace velmorand
{
namespace
{
struct RunLine
{
	std::string logger;
	spdlog::level::level_enum level;
	std::string text;
	uint64_t more = 0;
};

// The lines a logger lost once the table was full, and the highest level among them.
struct RunLinesLeftOut
{
	std::string logger;
	uint64_t count = 0;
	spdlog::level::level_enum level = spdlog::level::trace;
};

// Records may come from any thread (the audio's, a flusher's), so the table is locked.
struct RunLineTable
{
	std::mutex mutex;
	bool counting = false;
	// In the order first written, so the counts come out in that order; lines whose
	// hashes meet are told apart by logger, level and text.
	std::unordered_multimap<std::size_t, std::size_t> index;
	std::vector<RunLine> lines;
	std::vector<RunLinesLeftOut> leftOut;
};

RunLineTable& Table()
{
	static RunLineTable table;
	return table;
}

std::size_t Hash(std::string_view logger, spdlog::level::level_enum level, std::string_view text)
{
	const std::size_t seed = std::hash<std::string_view>()(logger) ^ (static_cast<std::size_t>(level) << 1);
	return seed ^ (std::hash<std::string_view>()(text) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Whether the record is written: the first time its line comes, or while nothing counts.
bool First(const spdlog::details::log_msg& msg)
{
	auto& table = Table();
	const std::lock_guard lock(table.mutex);
	if (!table.counting)
	{
		return true;
	}
	const std::string_view logger(msg.logger_name.data(), msg.logger_name.size());
	const std::string_view text(msg.payload.data(), msg.payload.size());
	const auto key = Hash(logger, msg.level, text);
	const auto [first, last] = table.index.equal_range(key);
	for (auto at = first; at != last; ++at)
	{
		auto& line = table.lines[at->second];
		if (line.level == msg.level && line.logger == logger && line.text == text)
		{
			++line.more;
			return false;
		}
	}
	if (table.lines.size() >= MaxRunLines)
	{
		auto lost = std::find_if(table.leftOut.begin(), table.leftOut.end(),
		                         [&](const RunLinesLeftOut& entry) { return entry.logger == logger; });
		if (lost == table.leftOut.end())
		{
			lost = table.leftOut.insert(table.leftOut.end(), { std::string(logger), 0, msg.level });
		}
		++lost->count;
		lost->level = std::max(lost->level, msg.level);
		return false;
	}
	table.lines.push_back({ std::string(logger), msg.level, std::string(text) });
	table.index.emplace(key, table.lines.size() - 1);
	return true;
}
} // namespace

RunLineSink::RunLineSink(spdlog::sink_ptr next)
    : ForwardingSink(std::move(next)), _thread(spdlog::details::os::thread_id())
{
}

void RunLineSink::log(const spdlog::details::log_msg& msg)
{
	const bool script = msg.thread_id == _thread && Locator::cvvm && Locator::cvvm.value().GetCurrentTask() != nullptr;
	if (script || First(msg))
	{
		Forward(msg);
	}
}

void CountRunLines()
{
	auto& table = Table();
	const std::lock_guard lock(table.mutex);
	table.counting = true;
}

void SayRunLines()
{
	std::vector<RunLine> lines;
	std::vector<RunLinesLeftOut> leftOut;
	{
		auto& table = Table();
		const std::lock_guard lock(table.mutex);
		table.counting = false;
		lines.swap(table.lines);
		leftOut.swap(table.leftOut);
		table.index.clear();
	}
	// Each count on its line's logger at its line's level: let through or filtered
	// exactly as its line was.
	for (const auto& line : lines)
	{
		if (line.more == 0)
		{
			continue;
		}
		const auto logger = Log(line.logger);
		if (line.more == 1)
		{
			SPDLOG_LOGGER_CALL(logger.get(), line.level, "The run: 1 more line \"{}\" was left out of the log",
			                   line.text);
		}
		else
		{
			SPDLOG_LOGGER_CALL(logger.get(), line.level, "The run: {} more lines \"{}\" were left out of the log",
			                   line.more, line.text);
		}
	}
	for (const auto& lost : leftOut)
	{
		SPDLOG_LOGGER_CALL(Log(lost.logger).get(), lost.level,
		                   "The run: {} more {} left out of the log, past the {} different lines remembered",
		                   lost.count, lost.count == 1 ? "line was" : "lines were", MaxRunLines);
	}
}

} // namespace velmorand
