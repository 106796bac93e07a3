// anminspect: prints the header, the keyframe times or the bone transforms of ANM
// files, and writes a header-only placeholder file.

#include "velmorand/anm/ANMFile.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/tools/ReadEach.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using velmorand::anm::ANMFile;

// ParseArguments fills this and Run consumes it. The mode decides which half counts: Write uses
// `write`, the three views use `read`.
struct Arguments
{
	enum class Mode : uint8_t
	{
		Header,
		ListKeyframes,
		KeyframeContent,
		Write,
	};
	using Read = velmorand::tools::ReadFiles;
	using Write = velmorand::tools::ConversionFiles;

	Mode mode { Mode::Header };
	Read read;
	Write write;
};

// Declares the options, then leaves the parsing to ParseSubcommands, which is handed the mode, the
// file list, the write arguments and the exit code to fill in.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	cxxopts::Options options("anminspect", "Inspect and extract files from Corvalis ANM files.");

	tools::AddHelpAndSubcommand(options, "[read|write] [OPTION...]");
	// Each view takes a list of strings, so one option can name several files.
	options.add_options()                                                                            //
	    ("H,header", "Print Header Contents.", cxxopts::value<std::vector<std::string>>())           //
	    ("l,list-keyframes", "List Keyframes.", cxxopts::value<std::vector<std::string>>())          //
	    ("k,keyframe-content", "View Keyframe Contents", cxxopts::value<std::vector<std::string>>()) //
	    ;
	options.add_options("write a placeholder ANM file")                           //
	    ("o,output", "Output file (required).", cxxopts::value<std::string>())    //
	    ("i,input-mesh", "Input file (required).", cxxopts::value<std::string>()) //
	    ;

	// The strings have to match the long option names declared above. A new view needs an option,
	// an entry here, an enumerator and a case in Run, where a mode without a case falls to the
	// keyframe contents.
	constexpr tools::OptionChoice<Arguments::Mode> views[] = {
		{ "header", Arguments::Mode::Header },
		{ "list-keyframes", Arguments::Mode::ListKeyframes },
		{ "keyframe-content", Arguments::Mode::KeyframeContent },
	};
	return tools::ParseSubcommands(options, argc, argv, views, args.mode, args.read.filenames,
	                               { tools::ConversionSubcommand(options, "write", "input-mesh", tools::Input::Needed,
	                                                             args.mode, Arguments::Mode::Write, args.write) },
	                               exitCode);
}

void PrintHeader(const std::filesystem::path& path, const ANMFile& file)
{
	const auto& header = file.GetHeader();
	std::printf("file: %s\n", path.string().c_str());
	// The precision limits the output to the size of the name field, so a name that fills it
	// without a terminating null is not read past its end. A shorter one stops at its null.
	std::printf("name: %.*s\n", static_cast<int>(header.name.size()), header.name.data());
	std::printf("unknown0x20: 0x%X\n", header.unknown0x20);
	std::printf("unknown0x24: %f\n", header.unknown0x24);
	std::printf("unknown0x28: %f\n", header.unknown0x28);
	std::printf("unknown0x2C: %f\n", header.unknown0x2C);
	std::printf("unknown0x30: %f\n", header.unknown0x30);
	std::printf("unknown0x34: %f\n", header.unknown0x34);
	std::printf("frame count: %u\n", header.frameCount);
	std::printf("unknown0x3C: 0x%X\n", header.unknown0x3C);
	std::printf("animation_duration: %u\n", header.animation_duration);
	std::printf("unknown0x44: 0x%X\n", header.unknown0x44);
	std::printf("unknown0x48: 0x%X\n", header.unknown0x48);
	std::printf("frames base: 0x%X\n", header.framesBase);
	std::printf("unknown0x50: 0x%X\n", header.unknown0x50);
}

// Shows each keyframe's time with the step from the one before, the first being measured from 0:
// times 0, 100 and 250 print +0, +100 and +150.
void PrintKeyframeList(const std::filesystem::path& path, const ANMFile& file)
{
	std::printf("file: %s\n", path.string().c_str());
	uint32_t previous = 0;
	const auto& keyframes = file.GetKeyframes();
	for (size_t i = 0; i < keyframes.size(); ++i)
	{
		const uint32_t time = keyframes[i].time;
		// Both operands are unsigned, so the step is meaningful for times that do not decrease.
		std::printf("%u: time %u (+%u)\n", static_cast<uint32_t>(i), time, time - previous);
		previous = time;
	}
}

void PrintKeyframeContents(const std::filesystem::path& path, const ANMFile& file)
{
	const auto& keyframes = file.GetKeyframes();
	for (size_t i = 0; i < keyframes.size(); ++i)
	{
		std::printf("file: %s, frame: %u, time: %u\n", path.string().c_str(), static_cast<uint32_t>(i),
		            keyframes[i].time);
		std::printf("bones:\n");
		const auto& bones = keyframes[i].bones;
		for (size_t b = 0; b < bones.size(); ++b)
		{
			std::printf("%3u:\n", static_cast<uint32_t>(b));
			const auto& c = bones[b].columns;
			// The matrix is held by columns but printed by rows: line r takes element r of each of
			// the four columns, which gives three lines of four numbers per bone.
			for (size_t r = 0; r < 3; ++r)
			{
				std::printf("\t[%8.5f %8.5f %8.5f %8.5f]\n", c[0][r], c[1][r], c[2][r], c[3][r]);
			}
		}
	}
}

// A placeholder: the input mesh is not read; the file holds a header named "TODO".
int WriteFile(const Arguments::Write& args)
{
	// An empty input name ends the command with exit code 1 before the output is touched, even
	// though the input would not be opened.
	if (args.inFilename.empty())
	{
		return 1;
	}
	ANMFile file;
	auto& header = file.GetHeader();
	// The reset has to precede the copy, which it would otherwise wipe out. The copy brings four
	// characters and no terminator, so the rest of the name is what the reset left.
	header = {};
	std::memcpy(header.name.data(), "TODO", 4);
	// No keyframes are added to the file, so the count has to be zero to agree with it.
	header.frameCount = 0;
	header.animation_duration = 0;
	// The writer returns true when it fails.
	return velmorand::tools::WriteWith(args.outFilename,
	                                   [&](const std::filesystem::path& into) { return !file.Write(into); });
}

int Run(const Arguments& args)
{
	// Writing branches off before any file is read, which leaves only the three views for the
	// switch below.
	if (args.mode == Arguments::Mode::Write)
	{
		return WriteFile(args.write);
	}

	namespace tools = velmorand::tools;
	return tools::ReadEach<ANMFile>(args.read.filenames, tools::AfterFailure::Continue,
	                                [&](const std::filesystem::path& path, const ANMFile& file)
	                                {
		                                switch (args.mode)
		                                {
		                                case Arguments::Mode::Header:
			                                PrintHeader(path, file);
			                                break;
		                                case Arguments::Mode::ListKeyframes:
			                                PrintKeyframeList(path, file);
			                                break;
		                                // Only KeyframeContent gets here, since Write has already
		                                // returned.
		                                default:
			                                PrintKeyframeContents(path, file);
			                                break;
		                                }
		                                // The printers report no errors, so a file that reached
		                                // this callback counts as a success. The explicit int
		                                // fixes the return type of the lambda.
		                                return int { tools::Success };
	                                });
}

} // namespace

int main(int argc, char** argv)
{
	return velmorand::tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
