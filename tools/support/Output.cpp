#include "velmorand/tools/Output.h"

#include "velmorand/tools/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmorand::tools
{

namespace
{

bool SameFile(const std::filesystem::path& output, const std::filesystem::path& input)
{
	std::error_code error;
	if (std::filesystem::exists(output, error))
	{
		return std::filesystem::equivalent(output, input, error);
	}
	std::error_code inputError;
	const auto resolved = std::filesystem::weakly_canonical(output, error);
	return !error && resolved == std::filesystem::weakly_canonical(input, inputError) && !inputError;
}

} // namespace

bool OutputIsNoInput(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs)
{
	for (const auto& input : inputs)
	{
		if (!input.empty() && SameFile(output, input))
		{
			ReportFileFailure(output, "is also an input");
			return false;
		}
	}
	return true;
}

std::string WriteOutputFile(const std::filesystem::path& path, std::string_view bytes)
{
	// The C stream keeps the system's error of the call that failed.
	errno = 0;
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
	{
		return WriteFailure(errno);
	}
	const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
	const int error = errno;
	const bool closed = std::fclose(file) == 0;
	if (!whole)
	{
		return WriteFailure(error);
	}
	return closed ? std::string() : WriteFailure(errno);
}

std::string WriteFailure(int error)
{
	return error != 0 ? std::string("could not be written: ") + std::strerror(error) : "could not be written";
}

int WriteExitCode(const std::filesystem::path& path, const std::string& reason)
{
	return reason.empty() ? Success : ReportFileFailure(path, reason);
}

} // namespace velmorand::tools
