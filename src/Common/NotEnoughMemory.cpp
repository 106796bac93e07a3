#include "Common/NotEnoughMemory.h"

#include "Common/Log.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace velmorand
{

void SayNotEnoughMemory(const load::NotEnoughMemory& error) noexcept
{
	LogNotEnoughMemory(error);
	SayOnStandardError(error.what());
}

void LogNotEnoughMemory(const load::NotEnoughMemory& error) noexcept
{
	try
	{
		// The text as it is, formatted by no one: a copy could need memory.
		SPDLOG_LOGGER_CRITICAL(Log("game"), spdlog::string_view_t(error.what()));
	}
	catch (...)
	{
		// Standard error still has it.
	}
}

void SayOnStandardError(const char* line) noexcept
{
	const char end = '\n';
	for (const auto& [text, size] : { std::pair { line, std::strlen(line) }, std::pair { &end, std::size_t { 1 } } })
	{
		std::size_t done = 0;
		while (done < size)
		{
			const auto count = ::write(STDERR_FILENO, text + done, size - done);
			if (count < 0 && errno == EINTR)
			{
				continue;
			}
			if (count <= 0)
			{
				return;
			}
			done += static_cast<std::size_t>(count);
		}
	}
}

} // namespace velmorand
