/*
 * Takes a tool from its raw command line to checked settings, and words the messages when that
 * fails. ParseSubcommandLine leads: it parses, stops for help or a missing subcommand, refuses
 * stray words, then hands the result to the accept callback of the named subcommand. Parse errors
 * end the process through OptionErrorAndExit, while checks made inside a callback print the usage
 * and return false, which becomes the Failure exit code. Error text goes to standard error after
 * standard output is flushed, so the two keep their order. File names pass through PrintableText
 * first.
 */
#include "velmorand/tools/Options.h"

#include "velmorand/EchoText.h"
#include "velmorand/tools/Output.h"

#include <cstdio>
#include <cstdlib>
#include <velmorand/cli/RepeatedOption.h>

namespace velmorand::tools
{

void AddHelpAndSubcommand(cxxopts::Options& options, const std::string& positionalHelp)
{
	options.add_options()                                            //
	    ("h,help", "Display this help message.")                     //
	    ("subcommand", "Subcommand.", cxxopts::value<std::string>()) //
	    ;
	options.positional_help(positionalHelp);
	// The first bare word becomes the subcommand; further ones stay unmatched, and
	// RefuseExtraWords reports them.
	options.parse_positional({ "subcommand" });
}

cxxopts::ParseResult ParseOrExit(cxxopts::Options& options, int argc, const char* const* argv)
{
	cxxopts::ParseResult result;
	try
	{
		result = options.parse(argc, argv);
	}
	catch (const cxxopts::exceptions::exception& e)
	{
		// Does not return, so the code below sees only a finished parse.
		OptionErrorAndExit(e);
	}
	// The parser keeps the last of several values and drops the others unread: a
	// parser error of ours, refused as its own are.
	if (const auto repeated = cli::RepeatedOption(options, result))
	{
		OptionErrorAndExit(*repeated);
	}
	return result;
}

void PrintHelp(const cxxopts::Options& options, std::FILE* stream)
{
	if (stream != stdout)
	{
		std::fflush(stdout);
	}
	std::fprintf(stream, "%s\n", options.help().c_str());
}

// An empty result means carry on; a value is the exit code to stop with. Help is tested first, so
// it works without a subcommand.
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

// Returns false in every case so that a check can report and refuse in one return statement.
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
			// The last name gets the word instead of a comma: a, b and c with "or" give "a, b or
			// c", and a single name stands alone.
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
	// Ends the process itself when words are left over. It comes after the help check, so a
	// request for help is still answered when stray words are present.
	RefuseExtraWords(options, result, argc, argv);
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
	// Gathers every missing name first, so that one message lists them all.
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
	if (input == Input::Needed && !RequireOptions(options, result, subcommand, { inputOption }))
	{
		return false;
	}
	files.inFilename = PathOption(result, inputOption);
	files.outFilename = PathOption(result, "output");
	return OutputIsNoInput(files.outFilename, { files.inFilename });
}

int ReportFailure(std::string_view message)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", std::string(message).c_str());
	return Failure;
}

int ReportFileFailure(const std::filesystem::path& path, std::string_view message)
{
	std::string text = PrintableText(message);
	// The readers' one text for every file that does not open; the system says why.
	if (message == OpenFailedText)
	{
		if (const auto reason = OpenFailureReason(path); !reason.empty())
		{
			text += " (" + reason + ")";
		}
	}
	return ReportFailure(PrintableText(path.string()) + ": " + text);
}

namespace
{

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate or a
// value past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t at)
{
	// Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
	// the range tests.
	const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
	const unsigned char lead = byte(at);
	if (lead < 0x80)
	{
		return 1;
	}
	size_t length = 0;
	uint32_t value = 0;
	if ((lead & 0xE0) == 0xC0)
	{
		length = 2;
		value = lead & 0x1F;
	}
	else if ((lead & 0xF0) == 0xE0)
	{
		length = 3;
		value = lead & 0x0F;
	}
	else if ((lead & 0xF8) == 0xF0)
	{
		length = 4;
		value = lead & 0x07;
	}
	else
	{
		return 0;
	}
	// Callers pass a position inside the text, so the subtraction cannot wrap around.
	if (text.size() - at < length)
	{
		return 0;
	}
	for (size_t i = 1; i < length; ++i)
	{
		if ((byte(at + i) & 0xC0) != 0x80)
		{
			return 0;
		}
		value = (value << 6) | (byte(at + i) & 0x3F);
	}
	// Indexed by sequence length, the least value that needs that many bytes. The bytes C0 AF
	// decode to 0x2F with length 2, which is below 0x80, so they are refused as overlong.
	constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
	if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
	{
		return 0;
	}
	return length;
}

} // namespace

// Everything from run up to at is valid UTF-8 still waiting to be shown. A bad byte flushes that
// stretch through EchoText and is then written as hex, so 0xFF becomes \xff.
std::string PrintableText(std::string_view text)
{
	static constexpr char hex[] = "0123456789abcdef";
	std::string shown;
	size_t run = 0; // start of the UTF-8 text not yet shown
	size_t at = 0;
	while (at < text.size())
	{
		const size_t length = Utf8SequenceLength(text, at);
		if (length != 0)
		{
			at += length;
			continue;
		}
		shown += EchoText(text.substr(run, at - run), std::string_view::npos);
		const auto b = static_cast<unsigned char>(text[at]);
		shown += "\\x";
		shown += hex[b >> 4];
		shown += hex[b & 0xF];
		// Steps over the one bad byte only, so a valid sequence right behind it is still
		// recognised.
		run = ++at;
	}
	shown += EchoText(text.substr(run), std::string_view::npos);
	return shown;
}

// Drops empty lines and a carriage return at a line's end, then joins the rest: "a\r\n\nb\n"
// becomes "a; b".
std::string OneLine(std::string_view text)
{
	std::string line;
	while (!text.empty())
	{
		const size_t end = text.find('\n');
		std::string_view part = text.substr(0, end);
		if (!part.empty() && part.back() == '\r')
		{
			part.remove_suffix(1);
		}
		if (!part.empty())
		{
			line += line.empty() ? "" : "; ";
			line += part;
		}
		text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
	}
	return line;
}

void OptionErrorAndExit(const cxxopts::exceptions::exception& error)
{
	OptionErrorAndExit(error.what());
}

void OptionErrorAndExit(const std::string& message)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s\n", message.c_str());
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

// An option that was not given yields an empty path instead of an error.
std::filesystem::path OptionalPathOption(const cxxopts::ParseResult& result, const std::string& name)
{
	return result.count(name) != 0 ? PathOption(result, name) : std::filesystem::path();
}

} // namespace velmorand::tools
