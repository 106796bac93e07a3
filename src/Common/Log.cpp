#include "Common/Log.h"

#include <spdlog/sinks/null_sink.h>

namespace velmorand
{

std::shared_ptr<spdlog::logger> Log(std::string_view name)
{
	const std::string key(name);
	if (auto logger = spdlog::get(key))
	{
		return logger;
	}
	// Not registered: a silent logger, kept out of the registry so that the game's
	// own set-up can still register the name later.
	static const auto silent =
	    std::make_shared<spdlog::logger>("silent", std::make_shared<spdlog::sinks::null_sink_mt>());
	return silent;
}

} // namespace velmorand
