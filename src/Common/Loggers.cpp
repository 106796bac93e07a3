#include "Common/Loggers.h"

#include "Arguments.h"
#include "CHLApi/ScriptLines.h"
#include "Common/Log.h"
#include "Common/LogSink.h"
#include "Common/RunLines.h"

#include <algorithm>
#include <chrono>
#include <spdlog/spdlog.h>
#include <string>
#include <utility>

namespace velmorand
{
namespace
{
constexpr const char* k_LogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] [%s:%#] %v";
} // namespace

std::shared_ptr<LogSink> SetUpLoggers(const Arguments& args, const spdlog::source_loc& firstLine,
                                      std::function<bool()> stop)
{
	// One sink shared by the seven loggers, so that their lines never interleave
	// mid-record, behind the filters that write a script's line once and a line the
	// frame loop says again once.
	auto log = LogsToFile(args.logFile) ? std::make_shared<LogSink>(args.logFile, std::move(stop))
	                                    : std::make_shared<LogSink>(LogSink::StandardOutput {}, std::move(stop));
	const auto sink = std::make_shared<RunLineSink>(std::make_shared<chlapi::ScriptLineSink>(log));
	for (std::size_t i = 0; i < LoggerNames.size(); ++i)
	{
		const std::string name(LoggerNames[i]);
		spdlog::drop(name);
		auto logger = std::make_shared<spdlog::logger>(name, sink);
		logger->set_pattern(k_LogPattern);
		logger->set_level(args.logLevels[i]);
		logger->flush_on(spdlog::level::warn);
		spdlog::register_logger(logger);
	}
	// A user watching the log sees each line within a second, not when the program
	// ends; the flusher stops with the loggers in EndLoggers.
	spdlog::flush_every(std::chrono::seconds(1));
	// The log file is appended to: this line is where a run's lines begin. It goes to
	// the sink past the loggers' levels, so that runs logged at warning and above are
	// told apart too; only a log switched off for every logger is left without it.
	if (std::any_of(args.logLevels.begin(), args.logLevels.end(),
	                [](spdlog::level::level_enum level) { return level != spdlog::level::off; }))
	{
		sink->log(spdlog::details::log_msg(firstLine, "game", spdlog::level::info, "A new run of velmorand begins"));
	}
	return log;
}

void EndLoggers(LogSink& log)
{
	spdlog::shutdown();
	log.Finish();
}

} // namespace velmorand
