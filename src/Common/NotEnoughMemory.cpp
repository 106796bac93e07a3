#include "Common/NotEnoughMemory.h"

#include "Common/Log.h"
#include "Common/LogSink.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <utility>
#include <velmorand/output/NewFiles.h>

namespace velmorand
{

namespace
{
// Text put together in fixed room, cut short where it runs out.
class FixedText
{
public:
	void Add(const char* text)
	{
		while (*text != '\0' && _size < sizeof(_text))
		{
			_text[_size++] = *text++;
		}
	}
	void AddNumber(int64_t value, int digits)
	{
		char reversed[24];
		int count = 0;
		do
		{
			reversed[count++] = static_cast<char>('0' + value % 10);
			value /= 10;
		} while (value > 0 && count < 20);
		while (count < digits && count < 20)
		{
			reversed[count++] = '0';
		}
		while (count > 0 && _size < sizeof(_text))
		{
			_text[_size++] = reversed[--count];
		}
	}
	[[nodiscard]] std::string_view View() const { return { _text, _size }; }

private:
	char _text[4096 + 256];
	std::size_t _size = 0;
};

// The civil date of days since 1970-01-01 (H. Hinnant's days_from_civil, inverted).
void AddDate(FixedText& text, int64_t days)
{
	days += 719468;
	const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
	const int64_t dayOfEra = days - era * 146097;
	const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
	const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
	const int64_t shifted = (5 * dayOfYear + 2) / 153;
	const int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
	const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
	const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
	text.AddNumber(year, 4);
	text.Add("-");
	text.AddNumber(month, 2);
	text.Add("-");
	text.AddNumber(day, 2);
}

// The record of the game's logger at the critical level, as the log's pattern writes it,
// by the clock alone; false when no log is open.
bool WriteRecord(const char* text) noexcept
{
	timespec now {};
	clock_gettime(CLOCK_REALTIME, &now);
	const int64_t local = static_cast<int64_t>(now.tv_sec) + LogSink::UtcOffset();
	const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
	const int64_t seconds = local - days * 86400;
	FixedText record;
	record.Add("[");
	AddDate(record, days);
	record.Add(" ");
	record.AddNumber(seconds / 3600, 2);
	record.Add(":");
	record.AddNumber(seconds / 60 % 60, 2);
	record.Add(":");
	record.AddNumber(seconds % 60, 2);
	record.Add(".");
	record.AddNumber(now.tv_nsec / 1000000, 3);
	record.Add("] [game] [critical] [NotEnoughMemory.cpp:");
	record.AddNumber(__LINE__, 1);
	record.Add("] ");
	record.Add(text);
	record.Add("\n");
	return LogSink::WriteWithoutMemory(record.View());
}

std::atomic<bool> s_ending = false;
} // namespace

void SayNotEnoughMemory(const load::NotEnoughMemory& error) noexcept
{
	LogNotEnoughMemory(error);
	SayOnStandardError(error.what());
}

void LogNotEnoughMemory(const load::NotEnoughMemory& error) noexcept
{
	// Into the game's log as the logger would write it, without the logger: its
	// records and its sinks need memory.
	if (WriteRecord(error.what()))
	{
		return;
	}
	try
	{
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

namespace
{
// The line on standard error and in the log, the outputs' new files removed, exit 1;
// once, whichever thread comes first.
[[noreturn]] void EndSaying(const char* line) noexcept
{
	SayOnStandardError(line);
	WriteRecord(line);
	output::RemoveNewFiles();
	::_exit(1);
}

void WaitIfAnotherEnds() noexcept
{
	if (s_ending.exchange(true))
	{
		// Another thread is saying it and ending the process.
		for (;;)
		{
			::pause();
		}
	}
}
} // namespace

void EndForMemory() noexcept
{
	WaitIfAnotherEnds();
	const load::NotEnoughMemory error(load::NamedNow());
	EndSaying(error.what());
}

void EndForRefusedThread() noexcept
{
	WaitIfAnotherEnds();
	FixedText line;
	line.Add(load::NamedNow());
	line.Add(": the system refused a new thread: its limit on processes is reached");
	static char text[sizeof(FixedText) + 1];
	const auto view = line.View();
	std::memcpy(text, view.data(), view.size());
	text[view.size()] = '\0';
	EndSaying(text);
}

} // namespace velmorand
