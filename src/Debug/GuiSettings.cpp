#include "Debug/GuiSettings.h"

#include "Common/Log.h"
#include "OutputPaths.h"

#include <fmt/format.h>
#include <mutex>
#include <new>
#include <string>
#include <velmorand/output/WholeFile.h>

namespace velmorand::debug::gui
{
namespace
{
struct Kept
{
	std::timed_mutex mutex;
	std::string file;
	std::string text;
	bool unwritten = false;
};

Kept& Settings()
{
	static Kept kept;
	return kept;
}
} // namespace

void KeepSettings(const char* file, std::string_view text)
{
	auto& kept = Settings();
	const std::lock_guard lock(kept.mutex);
	try
	{
		kept.file.assign(file);
		kept.text.assign(text);
		kept.unwritten = true;
	}
	catch (const std::bad_alloc&)
	{
		// The earlier text is written whole, or nothing.
		kept.unwritten = kept.unwritten && kept.file == file;
	}
}

std::string WriteKeptSettings(std::chrono::steady_clock::time_point deadline)
{
	auto& kept = Settings();
	const std::unique_lock lock(kept.mutex, deadline);
	if (!lock.owns_lock() || !kept.unwritten)
	{
		return {};
	}
	kept.unwritten = false;
	try
	{
		// Never over the log or a file the game reads (-l imgui.ini).
		auto failure = OutputProblem(kept.file);
		failure = failure.empty() ? output::WriteWholeFile(kept.file, kept.text) : failure;
		if (!failure.empty())
		{
			return fmt::format("Could not save the debug GUI's settings in {}: {}", kept.file, failure);
		}
	}
	catch (...)
	{
		// Memory ran out: the file stays as it was (WholeFile removes its new file).
	}
	return {};
}

void SaveKeptSettings()
{
	const auto failure = WriteKeptSettings();
	if (!failure.empty())
	{
		try
		{
			SPDLOG_LOGGER_WARN(Log("game"), "{}", failure);
		}
		catch (...)
		{
			// The log could not take it: the file stays as it was all the same.
		}
	}
}

} // namespace velmorand::debug::gui
