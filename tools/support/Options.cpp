#include "velmorand/tools/Options.h"

#include <cstdio>
#include <cstdlib>

namespace velmorand::tools
{

void AddHelpAndSubcommand(cxxopts::Options& options, const std::string& positionalHelp)
{
	options.add_options()                                            //
	    ("h,help", "Display this help message.")                     //
	    ("subcommand", "Subcommand.", cxxopts::value<std::string>()) //
	    ;
	options.positional_help(positionalHelp);
	options.parse_positional({ "subcommand" });
}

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

std::optional<int> HelpOrMissing(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                                 const std::string& required)
{
	if (result["help"].as<bool>())
	{
		PrintHelp(options, stdout);
		return Success;
	}
	if (result.count(required) == 0)
	{
		PrintHelp(options, stderr);
		return Failure;
	}
	return std::nullopt;
}

bool RequireOptions(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                    std::initializer_list<const char*> names)
{
	for (const char* name : names)
	{
		if (result.count(name) == 0)
		{
			PrintHelp(options, stderr);
			return false;
		}
	}
	return true;
}

int ReportFailure(std::string_view message)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", std::string(message).c_str());
	return Failure;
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

std::filesystem::path OptionalPathOption(const cxxopts::ParseResult& result, const std::string& name)
{
	return result.count(name) != 0 ? PathOption(result, name) : std::filesystem::path();
}

} // namespace velmorand::tools
