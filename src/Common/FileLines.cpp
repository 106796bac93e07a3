/*
 * Limits the log lines a file's load writes: First lets a line through once and counts its
 * repeats, and the destructor writes the counts. FileLinesScope makes one FileLines current for
 * FirstInLoad to ask. The scope keeps only a pointer, so the FileLines must outlive it.
 */
#include "Common/FileLines.h"

#include <algorithm>
#include <cstring>

namespace velmorand
{

FileLines::FileLines(const std::filesystem::path& file, std::string_view logger)
    : _file(file.string()), _logger(Log(logger))
{
}

FileLines::~FileLines()
{
	// A line met five times was written once and has more == 4; one met once adds nothing here.
	for (const auto& line : _lines)
	{
		if (line.more == 1)
		{
			SPDLOG_LOGGER_CALL(line.logger.get(), line.level, "{}: 1 more line \"{}\" was left out of the log", _file,
			                   line.text);
		}
		else if (line.more > 1)
		{
			SPDLOG_LOGGER_CALL(line.logger.get(), line.level, "{}: {} more lines \"{}\" were left out of the log",
			                   _file, line.more, line.text);
		}
	}
	if (_uncounted != 0)
	{
		SPDLOG_LOGGER_CALL(_logger.get(), _uncountedLevel,
		                   "{}: {} more lines were left out of the log, past the {} different lines counted", _file,
		                   _uncounted, load::MaxCountedLines);
	}
}

bool FileLines::First(spdlog::level::level_enum level, const char* site)
{
	return First(_logger, level, site);
}

bool FileLines::First(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const char* site)
{
	// A line its logger would drop takes no place in the list and is not counted.
	if (!logger || !logger->should_log(level))
	{
		return false;
	}
	// The text is compared, as equal literals may have different addresses.
	const auto known =
	    std::find_if(_lines.begin(), _lines.end(),
	                 [&](const Line& line)
	                 { return line.level == level && line.logger == logger && std::strcmp(line.site, site) == 0; });
	if (known != _lines.end())
	{
		++known->more;
		return false;
	}
	if (_lines.size() >= load::MaxCountedLines)
	{
		++_uncounted;
		// The uncounted lines share one total, said at the most severe level among them.
		_uncountedLevel = std::max(_uncountedLevel, level);
		return false;
	}
	_lines.push_back({ site, level, site, logger });
	return true;
}

void FileLines::Name(const char* site, std::string text)
{
	for (auto& line : _lines)
	{
		// Entries of the site at other levels or on other loggers are renamed too.
		if (line.site == site || std::strcmp(line.site, site) == 0)
		{
			line.text = std::move(text);
		}
	}
}

namespace
{
FileLines*& CurrentLines()
{
	static FileLines* current = nullptr;
	return current;
}
} // namespace

FileLinesScope::FileLinesScope(FileLines& lines) : _previous(CurrentLines())
{
	CurrentLines() = &lines;
}

FileLinesScope::~FileLinesScope()
{
	// Nested scopes must end in reverse order, or an ended one's lines become current again.
	CurrentLines() = _previous;
}

FileLines* FileLinesScope::Current()
{
	return CurrentLines();
}

bool FirstInLoad(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const char* site)
{
	FileLines* lines = FileLinesScope::Current();
	return lines == nullptr ? true : lines->First(logger, level, site);
}

} // namespace velmorand
