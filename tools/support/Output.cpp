#include "velmorand/tools/Output.h"

#include "velmorand/tools/Options.h"

#include <cstdio>
#include <fstream>

namespace velmorand::tools
{

OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes)
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	if (!stream.is_open())
	{
		return OutputResult::NotOpened;
	}
	stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	stream.close();
	return stream.fail() ? OutputResult::NotWritten : OutputResult::Written;
}

int WriteExitCode(bool written, const std::string& shown)
{
	if (written)
	{
		return Success;
	}
	std::fprintf(stderr, "Could not write %s\n", shown.c_str());
	return Failure;
}

} // namespace velmorand::tools
