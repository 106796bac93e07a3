#include "velmorand/tools/Output.h"

#include "velmorand/tools/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmorand::tools
{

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
