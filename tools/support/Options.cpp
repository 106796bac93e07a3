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

bool UsageError(const cxxopts::Options& options, const std::string& what)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", what.c_str());
	PrintHelp(options, stderr);
	return false;
}

std::string JoinNames(const std::vector<std::string>& names, const char* last)
{
	std::string text;
	for (size_t i = 0; i < names.size(); ++i)
	{
		if (i != 0)
		{
			text += i + 1 == names.size() ? std::string(" ") + last + " " : std::string(", ");
		}
		text += names[i];
	}
	return text;
}

bool ParseSubcommandLine(cxxopts::Options& options, int argc, const char* const* argv,
                         const std::vector<Subcommand>& subcommands, int& exitCode)
{
	const auto result = ParseOrExit(options, argc, argv);
	if (const auto stop = HelpOrMissing(options, result, "subcommand"))
	{
		exitCode = *stop;
		return false;
	}
	const auto name = result["subcommand"].as<std::string>();
	const auto subcommand =
	    std::find_if(subcommands.begin(), subcommands.end(), [&](const Subcommand& s) { return name == s.name; });
	bool accepted = false;
	if (subcommand != subcommands.end())
	{
		accepted = subcommand->accept(result);
	}
	else
	{
		std::vector<std::string> names;
		for (const auto& s : subcommands)
		{
			names.emplace_back(s.name);
		}
		UsageError(options, "Unknown subcommand \"" + name + "\": expected " + JoinNames(names, "or") + ".");
	}
	exitCode = accepted ? Success : Failure;
	return accepted;
}

bool RequireOptions(const cxxopts::Options& options, const cxxopts::ParseResult& result, const char* subcommand,
                    std::initializer_list<const char*> names)
{
	std::vector<std::string> missing;
	for (const char* name : names)
	{
		if (result.count(name) == 0)
		{
			missing.push_back(std::string("--") + name);
		}
	}
	if (missing.empty())
	{
		return true;
	}
	return UsageError(options,
	                  std::string("The ") + subcommand + " subcommand needs " + JoinNames(missing, "and") + ".");
}

bool ReadConversionFiles(const cxxopts::Options& options, const cxxopts::ParseResult& result, const char* subcommand,
                         const char* inputOption, Input input, ConversionFiles& files)
{
	if (!RequireOptions(options, result, subcommand, { "output" }))
	{
		return false;
	}
	if (input == Input::Required)
	{
		files.inFilename = PathOption(result, inputOption);
	}
	else
	{
		files.inFilename = OptionalPathOption(result, inputOption);
	}
	files.outFilename = PathOption(result, "output");
	return true;
}

int ReportFailure(std::string_view message)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", std::string(message).c_str());
	return Failure;
}

int ReportFileFailure(const std::filesystem::path& path, std::string_view message)
{
	return ReportFailure(path.string() + ": " + std::string(message));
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
