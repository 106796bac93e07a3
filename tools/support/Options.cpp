#include "velmorand/tools/Options.h"

#include <cstdio>
#include <cstdlib>

namespace velmorand::tools
{

cxxopts::ParseResult ParseOrExit(cxxopts::Options& options, int argc, const char* const* argv)
{
	try
	{
		return options.parse(argc, argv);
	}
	catch (const cxxopts::exceptions::exception& e)
	{
		OptionErrorAndExit(e);
	}
}

void HelpAndExit(const cxxopts::Options& options)
{
	std::fputs(options.help().c_str(), stdout);
	std::fflush(stdout);
	std::exit(Success);
}

void UsageAndExit(const cxxopts::Options& options)
{
	std::fputs(options.help().c_str(), stderr);
	std::exit(Failure);
}

void PrintHelp(const cxxopts::Options& options, std::FILE* stream)
{
	if (stream != stdout)
	{
		std::fflush(stdout);
	}
	std::fprintf(stream, "%s\n", options.help().c_str());
}

void OptionErrorAndExit(const cxxopts::exceptions::exception& error)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", error.what());
	std::exit(Failure);
}

std::filesystem::path PathOption(const cxxopts::ParseResult& result, const std::string& name)
{
	return std::filesystem::path(ValueOrExit<std::string>(result, name));
}

std::vector<std::filesystem::path> PathListOption(const cxxopts::ParseResult& result, const std::string& name)
{
	std::vector<std::filesystem::path> paths;
	for (const auto& s : ValueOrExit<std::vector<std::string>>(result, name))
	{
		paths.emplace_back(s);
	}
	return paths;
}

} // namespace velmorand::tools
