#pragma once
// The command-line conventions every tool follows:
// help on standard output with exit 0; a usage error prints what is wrong (a
// subcommand without an option it needs, an unknown subcommand) and the help on
// standard error with exit 1; an option-parser error (a one-value option given more
// than once among them), and a word that no option takes, prints its message with
// exit 1; each input that fails ORs 1 into the exit code.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cxxopts.hpp>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <velmorand/FileInput.h>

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
// exits with 1. A one-value option given more than once is such an error too.
cxxopts::ParseResult ParseOrExit(cxxopts::Options& options, int argc, const char* const* argv);

// Prints the help text and a line end on the stream (the tools' help and usage output).
void PrintHelp(const cxxopts::Options& options, std::FILE* stream);

// The first checks after parsing: with --help the help goes to standard output
// (Success); without the required option (the subcommand, say) it goes to standard
// error (Failure). Returns the exit code when the tool stops there, else nothing.
std::optional<int> HelpOrMissing(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                                 const std::string& required);

// The words that no option took (the parser leaves them unmatched: a second file
// after a list option's value, say, which would otherwise be dropped without a
// word): one line on standard error that names them, and exit 1. After a list
// option's value the line says how that option takes several values.
void RefuseExtraWords(const cxxopts::Options& options, const cxxopts::ParseResult& result, int argc,
                      const char* const* argv);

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

// A subcommand and what reads the rest of its command line: true when it accepts
// it, false when the tool stops (after its usage error).
struct Subcommand
{
	const char* name;
	std::function<bool(const cxxopts::ParseResult&)> accept;
};

// A usage error: the line that says what is wrong, then the help, on standard
// error. Returns false, for the parsers to return.
bool UsageError(const cxxopts::Options& options, const std::string& what);

// The command line of a tool with subcommands. Parses (ParseOrExit) and makes the
// first checks (HelpOrMissing on the subcommand); the subcommand named goes to its
// own function, an unknown one is a usage error. False when the tool stops there;
// exitCode is the code it stops with, or Success.
bool ParseSubcommandLine(cxxopts::Options& options, int argc, const char* const* argv,
                         const std::vector<Subcommand>& subcommands, int& exitCode);

// The view the read subcommand takes: the first of the table that was given. Null
// after the usage error that names the views when none was.
template <typename T, size_t N>
const OptionChoice<T>* RequireView(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                                   const OptionChoice<T> (&views)[N]);

// ParseSubcommandLine with "read" taking the first view of the table that was given,
// with its files, and the other subcommands after it.
template <typename T, size_t N>
bool ParseSubcommands(cxxopts::Options& options, int argc, const char* const* argv, const OptionChoice<T> (&views)[N],
                      T& view, std::vector<std::filesystem::path>& files, std::vector<Subcommand> others,
                      int& exitCode);

// True when every one of the options was given; otherwise the usage error that
// names the subcommand and the options it lacks, and false.
bool RequireOptions(const cxxopts::Options& options, const cxxopts::ParseResult& result, const char* subcommand,
                    std::initializer_list<const char*> names);

// Whether a conversion needs its input option on the command line.
enum class Input : uint8_t
{
	Needed,   // a usage error that names it when it is not given
	Required, // asked for without testing: without it the parser's message and exit 1
};

// A conversion subcommand (write, extract): --output is required, then the input
// option is read as `input` says. It selects `chosen` as the tool's mode.
template <typename Mode>
Subcommand ConversionSubcommand(const cxxopts::Options& options, const char* name, const char* inputOption, Input input,
                                Mode& mode, Mode chosen, ConversionFiles& files);

// The conversions of a tool that has both: write, whose input is a usage error when
// missing, and extract, its input required.
template <typename Mode>
std::vector<Subcommand> WriteAndExtract(const cxxopts::Options& options, const char* inputOption, Mode& mode,
                                        Mode write, Mode extract, ConversionFiles& writeFiles,
                                        ConversionFiles& extractFiles)
{
	return { ConversionSubcommand(options, "write", inputOption, Input::Needed, mode, write, writeFiles),
		     ConversionSubcommand(options, "extract", inputOption, Input::Required, mode, extract, extractFiles) };
}

// Prints the message of an input that failed and a line end on standard error,
// after what standard output holds so far; returns Failure, to OR into the exit code.
int ReportFailure(std::string_view message);

// ReportFailure of "<path>: <message>", the one form of every failed read, write and
// conversion: with several files given, the one that failed. Both parts are shown
// as PrintableText, since either may come from the file or its name. The readers'
// OpenFailedText is followed by the system's reason in parentheses.
int ReportFileFailure(const std::filesystem::path& path, std::string_view message);

// What every reader of the format libraries says of a file that does not open, and
// why the path does not open in the system's words: the game says them alike.
using ::velmorand::OpenFailedText;
using ::velmorand::OpenFailureReason;

// Text from a file or a library quoted in a message: control bytes and bytes that
// are not UTF-8 shown escaped, so that the line stays one line of readable text.
std::string PrintableText(std::string_view text);

// The lines of a library's message text joined into one: empty lines dropped, the
// others separated by "; ".
std::string OneLine(std::string_view text);

// Path-valued options are declared as strings (cxxopts reads a path value with >>,
// which stops at the first space) and converted here. Asking for an option that
// was not given is an option-parser error: its message, exit 1.
std::filesystem::path PathOption(const cxxopts::ParseResult& result, const std::string& name);
std::vector<std::filesystem::path> PathListOption(const cxxopts::ParseResult& result, const std::string& name);

// The path of an optional option: empty when it was not given.
std::filesystem::path OptionalPathOption(const cxxopts::ParseResult& result, const std::string& name);

// The value of an option, or the parser's message and exit 1 when it has none.
template <typename T> T ValueOrExit(const cxxopts::ParseResult& result, const std::string& name);

// The parser's message, or one of ours in its place, and a line end on standard
// error; exit 1.
[[noreturn]] void OptionErrorAndExit(const cxxopts::exceptions::exception& error);
[[noreturn]] void OptionErrorAndExit(const std::string& message);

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

// The text of a list of names: "a", "a or b", "a, b or c" (joined by `last`).
std::string JoinNames(const std::vector<std::string>& names, const char* last);

template <typename T, size_t N>
const OptionChoice<T>* RequireView(const cxxopts::Options& options, const cxxopts::ParseResult& result,
                                   const OptionChoice<T> (&views)[N])
{
	if (const auto* choice = FirstPresent(result, views))
	{
		return choice;
	}
	std::vector<std::string> names;
	for (const auto& choice : views)
	{
		names.push_back(std::string("--") + choice.option);
	}
	UsageError(options, "The read subcommand needs one of " + JoinNames(names, "or") + ".");
	return nullptr;
}

template <typename T, size_t N>
bool ParseSubcommands(cxxopts::Options& options, int argc, const char* const* argv, const OptionChoice<T> (&views)[N],
                      T& view, std::vector<std::filesystem::path>& files, std::vector<Subcommand> others, int& exitCode)
{
	std::vector<Subcommand> subcommands { { "read", [&](const cxxopts::ParseResult& result)
		                                    {
		                                        const auto* choice = RequireView(options, result, views);
		                                        if (choice == nullptr)
		                                        {
			                                        return false;
		                                        }
		                                        view = choice->value;
		                                        files = PathListOption(result, choice->option);
		                                        return true;
		                                    } } };
	subcommands.insert(subcommands.end(), others.begin(), others.end());
	return ParseSubcommandLine(options, argc, argv, subcommands, exitCode);
}

// Fills the files of a conversion; false after the usage error without --output (or
// without a needed input).
bool ReadConversionFiles(const cxxopts::Options& options, const cxxopts::ParseResult& result, const char* subcommand,
                         const char* inputOption, Input input, ConversionFiles& files);

template <typename Mode>
Subcommand ConversionSubcommand(const cxxopts::Options& options, const char* name, const char* inputOption, Input input,
                                Mode& mode, Mode chosen, ConversionFiles& files)
{
	return { name, [&options, name, inputOption, input, &mode, chosen, &files](const cxxopts::ParseResult& result)
		     {
		         mode = chosen;
		         return ReadConversionFiles(options, result, name, inputOption, input, files);
		     } };
}

} // namespace velmorand::tools
