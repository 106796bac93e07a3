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
		std::fprintf(stderr, "%s\n", e.what());
		std::exit(Failure);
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

std::filesystem::path PathOption(const cxxopts::ParseResult& result, const std::string& name)
{
	return std::filesystem::path(result[name].as<std::string>());
}

std::vector<std::filesystem::path> PathListOption(const cxxopts::ParseResult& result, const std::string& name)
{
	std::vector<std::filesystem::path> paths;
	for (const auto& s : result[name].as<std::vector<std::string>>())
	{
		paths.emplace_back(s);
	}
	return paths;
}

} // namespace velmorand::tools
