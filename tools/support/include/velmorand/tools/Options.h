#pragma once
// The command-line conventions every tool follows:
// help on standard output with exit 0; a usage error prints the help on standard
// error with exit 1; an option-parser error prints its message with exit 1; each
// input that fails ORs 1 into the exit code.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cxxopts.hpp>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::tools
{

enum ExitCode : int
{
	Success = 0,
	Failure = 1,
};

// Adds what every tool with subcommands has: -h/--help, and the subcommand as the
// positional argument, with the usage line's text after the program name.
void AddHelpAndSubcommand(cxxopts::Options& options, const std::string& positionalHelp);

// Parses, or prints the parser's message and a line end on standard error and
// exits with 1.
cxxopts::ParseResult ParseOrExit(cxxopts::Options& options, int argc, const char* const* argv);

// Prints the help text on standard output and exits 0.
[[noreturn]] void HelpAndExit(const cxxopts::Options& options);

// Prints the help text on standard error and exits 1.
[[noreturn]] void UsageAndExit(const cxxopts::Options& options);

// Prints the help text and a line end on the stream (the tools' help and usage output).
void PrintHelp(const cxxopts::Options& options, std::FILE* stream);

// The first checks after parsing: with --help the help goes to standard output
// (Success); without the required option (the subcommand, say) it goes to standard
// error (Failure). Returns the exit code when the tool stops there, else nothing.
std::optional<int> HelpOrMissing(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                                 const std::string& required);

// An option and what it selects (a view, an action), for tables where the first
// option given wins.
template <typename T> struct OptionChoice
{
	const char* option;
	T value;
};

// The first entry, in table order, whose option was given; null when none was.
template <typename T, size_t N>
const OptionChoice<T>* FirstPresent(const cxxopts::ParseResult& result, const OptionChoice<T> (&choices)[N])
{
	for (const auto& choice : choices)
	{
		if (result.count(choice.option) != 0)
		{
			return &choice;
		}
	}
	return nullptr;
}

// The files of the read subcommand: those named after the view chosen.
struct ReadFiles
{
	std::vector<std::filesystem::path> filenames;
};

// The two files of a conversion (write, extract): the one written and the one read.
struct ConversionFiles
{
	std::filesystem::path outFilename;
	std::filesystem::path inFilename;
};

// A tool's main: parse(argc, argv, args, exitCode) reads the command line and,
// when it says go on, run(args) does the work and gives the exit code.
template <typename Args, typename Parse, typename Run> int RunTool(int argc, char** argv, Parse&& parse, Run&& run)
{
	Args args;
	int exitCode = Success;
	if (!parse(argc, argv, args, exitCode))
	{
		return exitCode;
	}
	return run(args);
}

// A subcommand other than read, and what reads the rest of its command line:
// true when it accepts it, false when the tool stops.
struct Subcommand
{
	const char* name;
	std::function<bool(const cxxopts::ParseResult&)> accept;
};

// The command line of a tool with subcommands. Parses (ParseOrExit) and makes the
// first checks (HelpOrMissing on the subcommand); "read" takes the first view of
// the table that was given, with its files; the others go to their own function;
// an unknown one prints the help on standard error. False when the tool stops
// there; exitCode is the code it stops with, or Success.
template <typename T, size_t N>
bool ParseSubcommands(cxxopts::Options& options, int argc, const char* const* argv, const OptionChoice<T> (&views)[N],
                      T& view, std::vector<std::filesystem::path>& files, std::initializer_list<Subcommand> others,
                      int& exitCode);

// True when every one of the options was given; otherwise the help on standard
// error and false.
bool RequireOptions(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                    std::initializer_list<const char*> names);

// Prints the message of an input that failed and a line end on standard error,
// after what standard output holds so far; returns Failure, to OR into the exit code.
int ReportFailure(std::string_view message);

// Path-valued options are declared as strings (cxxopts reads a path value with >>,
// which stops at the first space) and converted here. Asking for an option that
// was not given is an option-parser error: its message, exit 1.
std::filesystem::path PathOption(const cxxopts::ParseResult& result, const std::string& name);
std::vector<std::filesystem::path> PathListOption(const cxxopts::ParseResult& result, const std::string& name);

// The path of an optional option: empty when it was not given.
std::filesystem::path OptionalPathOption(const cxxopts::ParseResult& result, const std::string& name);

// The value of an option, or the parser's message and exit 1 when it has none.
template <typename T> T ValueOrExit(const cxxopts::ParseResult& result, const std::string& name);

[[noreturn]] void OptionErrorAndExit(const cxxopts::exceptions::exception& error);

template <typename T> T ValueOrExit(const cxxopts::ParseResult& result, const std::string& name)
{
	try
	{
		return result[name].as<T>();
	}
	catch (const cxxopts::exceptions::exception& e)
	{
		OptionErrorAndExit(e);
	}
}

template <typename T, size_t N>
bool ParseSubcommands(cxxopts::Options& options, int argc, const char* const* argv, const OptionChoice<T> (&views)[N],
                      T& view, std::vector<std::filesystem::path>& files, std::initializer_list<Subcommand> others,
                      int& exitCode)
{
	const auto result = ParseOrExit(options, argc, argv);
	if (const auto stop = HelpOrMissing(options, result, "subcommand"))
	{
		exitCode = *stop;
		return false;
	}
	exitCode = Failure;
	const auto subcommand = result["subcommand"].as<std::string>();
	bool accepted = false;
	if (subcommand == "read")
	{
		const auto* choice = FirstPresent(result, views);
		if (choice == nullptr)
		{
			PrintHelp(options, stderr);
			return false;
		}
		view = choice->value;
		files = PathListOption(result, choice->option);
		accepted = true;
	}
	else
	{
		const auto other =
		    std::find_if(others.begin(), others.end(), [&](const Subcommand& s) { return subcommand == s.name; });
		if (other == others.end())
		{
			PrintHelp(options, stderr);
			return false;
		}
		accepted = other->accept(result);
	}
	exitCode = accepted ? Success : Failure;
	return accepted;
}

} // namespace velmorand::tools
