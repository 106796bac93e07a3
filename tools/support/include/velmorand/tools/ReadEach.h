#pragma once
// The read subcommand's loop: each file opened and printed in turn; a file that
// does not open reports "<path>: <why>" and ORs 1 into the exit code.

#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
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
// with open(path, file), which gives why it failed or the empty text, and ORs what
// print(path, file) returns into the exit code. Standard output that is one of the
// paths fails the run before anything is read or printed.
template <typename File, typename Open, typename Print>
int OpenEach(const std::vector<std::filesystem::path>& paths, AfterFailure after, Open&& open, Print&& print)
{
	if (!StandardOutputIsNoInput(paths))
	{
		return Failure;
	}
	int exitCode = Success;
	for (const auto& path : paths)
	{
		auto file = std::make_unique<File>();
		if (const std::string why = open(path, *file); !why.empty())
		{
			exitCode |= ReportFileFailure(path, why);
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

// OpenEach with the file's own Open(path): a result other than Success is reported
// with its ResultToStr text.
template <typename File, typename Print>
int ReadEach(const std::vector<std::filesystem::path>& paths, AfterFailure after, Print&& print)
{
	return OpenEach<File>(
	    paths, after,
	    [](const std::filesystem::path& path, File& file)
	    {
		    using Result = std::remove_cvref_t<decltype(file.Open(path))>;
		    const Result result = file.Open(path);
		    return result == Result::Success ? std::string() : std::string(ResultToStr(result));
	    },
	    print);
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
