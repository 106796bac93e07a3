#pragma once
// The read subcommand's loop: each file opened and printed in turn; a file that
// does not open reports its reader's message and ORs 1 into the exit code.

#include "velmorand/tools/Options.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

namespace velmorand::tools
{

// What the loop does after a file that does not open.
enum class AfterFailure : uint8_t
{
	Stop,
	Continue,
};

// Opens each path into a fresh File (on the heap: a mesh with its skins is large)
// and ORs what print(path, file) returns into the exit code. A reader's result
// other than Success is reported with its ResultToStr text.
template <typename File, typename Print>
int ReadEach(const std::vector<std::filesystem::path>& paths, AfterFailure after, Print&& print)
{
	int exitCode = Success;
	for (const auto& path : paths)
	{
		auto file = std::make_unique<File>();
		using Result = std::remove_cvref_t<decltype(file->Open(path))>;
		if (const Result result = file->Open(path); result != Result::Success)
		{
			exitCode |= ReportFailure(ResultToStr(result));
			if (after == AfterFailure::Stop)
			{
				break;
			}
			continue;
		}
		exitCode |= print(path, *file);
	}
	return exitCode;
}

// The loop for printers of whole files: "file: <path>" and a line end, then the
// printer's output.
template <typename File>
int PrintEach(const std::vector<std::filesystem::path>& paths, AfterFailure after, int (*print)(const File&))
{
	return ReadEach<File>(paths, after,
	                      [print](const std::filesystem::path& path, const File& file)
	                      {
		                      std::printf("file: %s\n", path.string().c_str());
		                      return print(file);
	                      });
}

} // namespace velmorand::tools
