// glwinspect: lists and prints the glows of GLW files, and converts a GLW file to
// a JSON document and back.

#include "velmorand/FileInput.h"
#include "velmorand/glw/GLWFile.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/tools/ReadEach.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using velmorand::glw::GLWFile;
using velmorand::glw::GLWGlow;
using velmorand::glw::GLWResult;

// What the command line asked for: ParseArguments fills it and Run reads it. The mode decides
// which other member counts: write or extract for the two conversions, read for the views. Both
// conversions use the same type, an input and an output path, so only the mode tells which way a
// file is converted.
struct Arguments
{
	enum class Mode : uint8_t
	{
		None,
		ListGlows,
		GlowContent,
		Write,
		Extract,
	};
	using Read = velmorand::tools::ReadFiles;
	using Write = velmorand::tools::ConversionFiles;
	using Extract = velmorand::tools::ConversionFiles;

	Mode mode { Mode::None };
	Read read;
	Write write;
	Extract extract;
};

// The JSON keys of the 31 float fields between unk1 and name, in record order.
struct FloatField
{
	const char* key;
	float GLWGlow::*member;
};
// One table serves both directions: ExtractFile writes these keys and GlowFromJson looks the same
// ones up, so a key renamed here no longer matches documents extracted earlier. A field added here
// becomes required in the input, since at() throws on an absent key.
constexpr FloatField FloatFields[] = {
	{ "red", &GLWGlow::red },     { "green", &GLWGlow::green }, { "blue", &GLWGlow::blue },
	{ "posX", &GLWGlow::posX },   { "posY", &GLWGlow::posY },   { "posZ", &GLWGlow::posZ },
	{ "unkX", &GLWGlow::unkX },   { "unkY", &GLWGlow::unkY },   { "unkZ", &GLWGlow::unkZ },
	{ "unkX2", &GLWGlow::unkX2 }, { "unkY2", &GLWGlow::unkY2 }, { "unkZ2", &GLWGlow::unkZ2 },
	{ "unk14", &GLWGlow::unk14 }, { "unk15", &GLWGlow::unk15 }, { "unk16", &GLWGlow::unk16 },
	{ "unk17", &GLWGlow::unk17 }, { "unk18", &GLWGlow::unk18 }, { "unk19", &GLWGlow::unk19 },
	{ "unk20", &GLWGlow::unk20 }, { "unk21", &GLWGlow::unk21 }, { "unk22", &GLWGlow::unk22 },
	{ "unk23", &GLWGlow::unk23 }, { "unk24", &GLWGlow::unk24 }, { "unk25", &GLWGlow::unk25 },
	{ "unk26", &GLWGlow::unk26 }, { "dirX", &GLWGlow::dirX },   { "dirY", &GLWGlow::dirY },
	{ "dirZ", &GLWGlow::dirZ },   { "unk27", &GLWGlow::unk27 }, { "unk28", &GLWGlow::unk28 },
};

// The name field is NUL-padded but nothing guarantees the NUL: never read past it.
std::string GlowName(const GLWGlow& glow)
{
	return std::string(glow.name.data(), strnlen(glow.name.data(), glow.name.size()));
}

bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	cxxopts::Options options("glwinspect", "Inspect and extract information from Corvalis GLW files.");

	tools::AddHelpAndSubcommand(options, "[read|write|extract] [OPTION...]");
	options.add_options()                                                                    //
	    ("l,list-glows", "List glows.", cxxopts::value<std::vector<std::string>>())          //
	    ("g,glow-content", "View Glow Contents", cxxopts::value<std::vector<std::string>>()) //
	    ;
	// Both conversions share these options with the roles swapped: write reads a JSON document
	// from input-glow and makes a GLW file, while extract reads a GLW file and makes the JSON
	// document.
	options.add_options("write/extract from and to json format")                  //
	    ("o,output", "Output file (required).", cxxopts::value<std::string>())    //
	    ("i,input-glow", "Input file (required).", cxxopts::value<std::string>()) //
	    ;

	constexpr tools::OptionChoice<Arguments::Mode> views[] = {
		{ "list-glows", Arguments::Mode::ListGlows },
		{ "glow-content", Arguments::Mode::GlowContent },
	};
	return tools::ParseSubcommands(options, argc, argv, views, args.mode, args.read.filenames,
	                               tools::WriteAndExtract(options, "input-glow", args.mode, Arguments::Mode::Write,
	                                                      Arguments::Mode::Extract, args.write, args.extract),
	                               exitCode);
}

int PrintGlows(const std::filesystem::path& path, const GLWFile& file)
{
	const auto& glows = file.GetGlows();
	for (size_t i = 0; i < glows.size(); ++i)
	{
		const auto& glow = glows[i];
		std::printf("file: %s, glow: %u\n", path.string().c_str(), static_cast<uint32_t>(i));
		std::printf("information:\n");
		std::printf("\tname: %s\n", GlowName(glow).c_str());
		std::printf("\tred: %f\n", glow.red);
		std::printf("\tgreen: %f\n", glow.green);
		std::printf("\tblue: %f\n", glow.blue);
		std::printf("\tPosition XYZ: %f, %f, %f\n", glow.posX, glow.posY, glow.posZ);
	}
	return 0;
}

// Opens the GLW file, builds the whole document in memory and writes it last, so a failed open or
// serialisation ends the run before the output is written.
int ExtractFile(const Arguments::Extract& args)
{
	namespace tools = velmorand::tools;
	GLWFile file;
	if (const auto result = file.Open(args.inFilename); result != GLWResult::Success)
	{
		return velmorand::tools::ReportFileFailure(args.inFilename, velmorand::glw::ResultToStr(result));
	}

	// ordered_json keeps keys in the order they are inserted, where plain json would sort them by
	// name. The document starts as null and becomes an array at the first push_back; with no glows
	// the text is null, which WriteFile reads back as an empty list.
	nlohmann::ordered_json document;
	for (const auto& glow : file.GetGlows())
	{
		nlohmann::ordered_json object;
		object["size"] = glow.size;
		object["unk1"] = glow.unk1;
		for (const auto& field : FloatFields)
		{
			// Widening to double is exact, so narrowing again in FloatValue gives the same float:
			// 0.1f is written as 0.10000000149011612. JSON has no NaN or infinity, and dump writes
			// null for either.
			object[field.key] = static_cast<double>(glow.*field.member);
		}
		object["name"] = GlowName(glow);
		object["emitterSize"] = static_cast<double>(glow.emitterSize);
		document.push_back(std::move(object));
	}

	// Serialise first: a name that is not UTF-8 fails here, before any file exists.
	std::string text;
	try
	{
		text = document.dump(4) + "\n";
	}
	catch (const nlohmann::json::exception& e)
	{
		return tools::ReportFileFailure(args.inFilename, e.what());
	}
	return tools::WriteExitCode(args.outFilename, tools::WriteOutputFile(args.outFilename, text));
}

float FloatValue(const nlohmann::json& object, const char* key)
{
	const auto& value = object.at(key);
	if (value.is_number_float())
	{
		const double d = value.get<double>();
		// Converting a finite double beyond the float range is undefined behaviour, so 1e39 has to
		// be turned away before the cast; the float limit is about 3.4e38.
		if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
		{
			throw std::out_of_range(std::string("value of \"") + key + "\" does not fit a 32-bit float");
		}
		return static_cast<float>(d);
	}
	return value.get<float>(); // integers and booleans; anything else throws
}

uint32_t UnsignedValue(const nlohmann::json& object, const char* key)
{
	const auto& value = object.at(key);
	if (value.is_number_float())
	{
		const double d = std::trunc(value.get<double>());
		// Written as a negated range test so that NaN, which fails both comparisons, is refused as
		// well. The largest uint32_t is exact in a double, so 4294967295.0 passes and 4294967296.0
		// does not.
		if (!(d >= 0.0 && d <= static_cast<double>(std::numeric_limits<uint32_t>::max())))
		{
			throw std::out_of_range(std::string("value of \"") + key + "\" does not fit a 32-bit unsigned integer");
		}
		return static_cast<uint32_t>(d);
	}
	// The library would wrap a negative integer round and cut a larger one short.
	if (value.is_number_integer() && !value.is_number_unsigned())
	{
		throw std::out_of_range(std::string("value of \"") + key + "\" is negative: " + value.dump() +
		                        ", where an unsigned integer is needed");
	}
	// Compared at 64 bits before narrowing, since 4294967296 cut to 32 bits would read as 0.
	if (value.is_number_unsigned() && value.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
	{
		throw std::out_of_range(std::string("value of \"") + key + "\" does not fit a 32-bit unsigned integer");
	}
	return value.get<uint32_t>(); // booleans; anything else throws
}

// Each key looked up must be present. Anything wrong leaves by exception, so no half-filled glow
// is returned.
GLWGlow GlowFromJson(const nlohmann::json& object)
{
	GLWGlow glow {};
	glow.size = UnsignedValue(object, "size");
	glow.unk1 = UnsignedValue(object, "unk1");
	for (const auto& field : FloatFields)
	{
		glow.*field.member = FloatValue(object, field.key);
	}
	const auto name = object.at("name").get<std::string>();
	// The field needs room for its terminating zero.
	if (name.size() >= glow.name.size())
	{
		throw std::length_error("name \"" + name + "\" is longer than 63 bytes");
	}
	// Copies the characters only. The terminator and padding are the zeros glow was initialised
	// with, and the length check above leaves at least one of them.
	std::memcpy(glow.name.data(), name.data(), name.size());
	glow.emitterSize = FloatValue(object, "emitterSize");
	return glow;
}

int WriteFile(const Arguments::Write& args)
{
	namespace tools = velmorand::tools;
	std::ifstream stream;
	if (!velmorand::OpenRegularFile(stream, args.inFilename, std::ios::in))
	{
		// The reader's words for a file that does not open.
		return tools::ReportFileFailure(args.inFilename, velmorand::glw::ResultToStr(GLWResult::OpenFailed));
	}

	GLWFile file;
	// The handler takes std::exception because two families arrive there: the JSON library's own
	// errors, and the std::out_of_range and std::length_error thrown by the conversion functions.
	try
	{
		const auto document = nlohmann::json::parse(stream);
		// Iterating an object visits its values, so a lone glow not wrapped in an array fails at
		// the first at() call on a number.
		for (const auto& element : document)
		{
			file.GetGlows().push_back(GlowFromJson(element));
		}
	}
	catch (const std::exception& e)
	{
		// The parser's text quotes what it read, which may be any bytes.
		return tools::ReportFileFailure(args.inFilename, e.what());
	}
	// The lambda writes to the path it is handed, not to outFilename, and reduces GLWResult to
	// success or failure.
	return tools::WriteWith(args.outFilename,
	                        [&](const std::filesystem::path& into) { return file.Write(into) == GLWResult::Success; });
}

int Run(const Arguments& args)
{
	switch (args.mode)
	{
	case Arguments::Mode::Write:
		return WriteFile(args.write);
	case Arguments::Mode::Extract:
		return ExtractFile(args.extract);
	default:
		break;
	}

	namespace tools = velmorand::tools;
	return tools::ReadEach<GLWFile>(args.read.filenames, tools::AfterFailure::Continue,
	                                [&](const std::filesystem::path& path, const GLWFile& file)
	                                {
		                                if (args.mode != Arguments::Mode::ListGlows)
		                                {
			                                return PrintGlows(path, file);
		                                }
		                                std::printf("file: %s\n", path.string().c_str());
		                                const auto& glows = file.GetGlows();
		                                for (size_t i = 0; i < glows.size(); ++i)
		                                {
			                                std::printf("\t%u: name \"%s\"\n", static_cast<uint32_t>(i),
			                                            GlowName(glows[i]).c_str());
		                                }
		                                // A lambda with a deduced return type needs the same type
		                                // from each return; PrintGlows gives int, so Success is
		                                // converted to int.
		                                return int { tools::Success };
	                                });
}

} // namespace

int main(int argc, char** argv)
{
	return velmorand::tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
