/*
 * Compares files by identity to keep a tool's output apart from its inputs, and turns the outcome
 * of a write into an exit code. That outcome travels as text. The WriteFailure overloads build it,
 * and WriteExitCode takes an empty one as success.
 */
#include "velmorand/tools/Output.h"

#include "velmorand/tools/Options.h"

#include <sys/stat.h>
#include <unistd.h>
#include <velmorand/output/NamedFile.h>

namespace velmorand::tools
{

bool OutputIsNoInput(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs)
{
	for (const auto& input : inputs)
	{
		if (!input.empty() && output::SameFile(output, input))
		{
			ReportFileFailure(output, "is also an input");
			return false;
		}
	}
	return true;
}

bool StandardOutputIsNoInput(const std::vector<std::filesystem::path>& inputs)
{
	struct stat output
	{
	};
	if (::fstat(STDOUT_FILENO, &output) != 0)
	{
		return true;
	}
	for (const auto& input : inputs)
	{
		struct stat status
		{
		};
		// An inode number is unique only within its device, so both must match. A path that stat
		// cannot resolve is passed over here.
		if (!input.empty() && ::stat(input.c_str(), &status) == 0 && status.st_dev == output.st_dev &&
		    status.st_ino == output.st_ino)
		{
			ReportFileFailure(input, "is also standard output");
			return false;
		}
	}
	return true;
}

std::string WriteOutputFile(const std::filesystem::path& path, std::string_view bytes)
{
	return WriteFailure(output::WriteWholeFile(path, bytes));
}

std::string WriteFailure(int error)
{
	// Error 0 still needs a text, since an empty one would count as written.
	return error != 0 ? WriteFailure(output::SystemReason(error)) : "could not be written";
}

std::string WriteFailure(const std::string& systemReason)
{
	return systemReason.empty() ? std::string() : "could not be written: " + systemReason;
}

int WriteExitCode(const std::filesystem::path& path, const std::string& reason)
{
	return reason.empty() ? Success : ReportFileFailure(path, reason);
}

} // namespace velmorand::tools
