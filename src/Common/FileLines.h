#pragma once
// The lines one file's load causes, so that a file of a million broken entries does
// not write a million lines: each different line is written the first time and only
// counted after that, and the counts are said once, with the file's name, when the
// load of the file ends ("Data/AllMeshes.g3d: 4194303 more lines "Failed to open
// Y3DSubMesh" were left out of the log"), on the logger and at the level of the line.

#include "Common/Log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <spdlog/spdlog.h>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand
{

namespace load
{
// Different lines of one file remembered for counting; past it a new line is only
// counted among the rest.
inline constexpr std::size_t MaxCountedLines = 64;
} // namespace load

class FileLines
{
public:
	explicit FileLines(const std::filesystem::path& file, std::string_view logger = "game");
	~FileLines(); // says the counts
	FileLines(const FileLines&) = delete;
	FileLines& operator=(const FileLines&) = delete;

	// Whether to write the line: true the first time `site` (the line's fixed text, a
	// literal that outlives this) is met at that level, false (and counted) after
	// that. Past load::MaxCountedLines different sites a new one is only counted.
	bool First(spdlog::level::level_enum level, const char* site);
	// As First, for a line written on another logger than the file's: its count is
	// said there too.
	bool First(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const char* site);
	// The text the counts name for the site, when it is not the site itself (the
	// first line as written, say); called after a First that returned true.
	void Name(const char* site, std::string text);

	[[nodiscard]] const std::string& File() const { return _file; }
	[[nodiscard]] std::shared_ptr<spdlog::logger> Logger() const { return _logger; }

private:
	struct Line
	{
		const char* site;
		spdlog::level::level_enum level;
		std::string text;
		std::shared_ptr<spdlog::logger> logger;
		uint64_t more = 0;
	};
	std::string _file;
	std::shared_ptr<spdlog::logger> _logger;
	std::vector<Line> _lines;
	uint64_t _uncounted = 0; // lines past the sites remembered
	spdlog::level::level_enum _uncountedLevel = spdlog::level::trace;
};

// The lines of the file whose load is under way, for log sites its load reaches
// without being handed them (the archetypes a level's commands call): set while the
// scope lives, the scope it replaced again after.
class FileLinesScope
{
public:
	explicit FileLinesScope(FileLines& lines);
	~FileLinesScope();
	FileLinesScope(const FileLinesScope&) = delete;
	FileLinesScope& operator=(const FileLinesScope&) = delete;

	// The lines of the innermost scope, or null outside every scope.
	[[nodiscard]] static FileLines* Current();

private:
	FileLines* _previous;
};

// Whether to write a line at such a site: FileLines::First of the load under way, and
// always outside a load.
bool FirstInLoad(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const char* site);

} // namespace velmorand
