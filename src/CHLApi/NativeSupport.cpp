#include "CHLApi/NativeSupport.h"

#include "Common/Log.h"

namespace velmorand::chlapi
{

std::weak_ptr<spdlog::logger> g_scriptingLogger;
spdlog::logger* g_scriptingLoggerRaw = nullptr;

spdlog::logger* FetchScriptingLogger()
{
	if (auto logger = spdlog::get("scripting"))
	{
		g_scriptingLogger = logger;
		g_scriptingLoggerRaw = logger.get();
		return g_scriptingLoggerRaw;
	}
	// Not registered (yet): the silent logger, which lives as long as the program.
	return Log("scripting").get();
}

} // namespace velmorand::chlapi
