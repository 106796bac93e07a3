// morphinspect: prints one view of creature morph data segments (from files or
// standard input): a summary, the header, the spec file, the animation sets, the
// hair groups or the extra data.

#include "velmorand/morph/MorphFile.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/ReadEach.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::morph;

// A new view needs an enumerator here, an option and a table row in ParseArguments, and a case in
// PrintView.
enum class View : uint8_t
{
	ListDetails,
	Header,
	ListAnimationSet,
	BaseAnimationSet,
	VariantAnimationSets,
	HairGroups,
	ExtraData,
};

// Filled by the read callback in ParseArguments only after its option checks have passed, then
// read by Run.
struct Arguments
{
	// The callback replaces this value with the view of the option given, so leaving out every
	// view option is refused and does not fall back to the details.
	View view { View::ListDetails };
	std::vector<std::filesystem::path> inputs;
	std::filesystem::path specDirectory;
};

// Registers the options and leaves the order of checks to ParseSubcommandLine. A false result
// means the run ends here with the code left in exitCode, which is also the case after a plain
// request for help.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	cxxopts::Options options("morphinspect", "Inspect and read data files from Corvalis CBN and HBN files internal "
	                                         "segment (use \"stdin\" to read a segment piped to standard input).");
	using List = std::vector<std::string>;
	// ParseSubcommandLine looks up the help option and the subcommand, so both have to be
	// registered on the same options object before it runs.
	tools::AddHelpAndSubcommand(options, "[read] [OPTION...]");
	// Each view option carries its own list of inputs, so there is no separate input option.
	// cxxopts splits a vector value at commas: "-H a,b" asks for the header of the two inputs a
	// and b.
	options.add_options()                                                                                       //
	    ("l,list-details", "Print Content Details.", cxxopts::value<List>())                                    //
	    ("H,header", "Print Header Contents.", cxxopts::value<List>())                                          //
	    ("d,spec-files-directory", "Directory of spec files (required).", cxxopts::value<std::string>())        //
	    ("s,list-animation-set", "List content of spec file.", cxxopts::value<List>())                          //
	    ("b,show-base-animation-set", "Display animation data for the base animation.", cxxopts::value<List>()) //
	    ("V,show-variant-animation-sets", "Display animation data for the variant animations.",
	     cxxopts::value<List>())                                                   //
	    ("g,show-hair-groups", "Display hair group data.", cxxopts::value<List>()) //
	    ("e,show-extra-data", "Display extra data.", cxxopts::value<List>())       //
	    ;

	// The names must match the long names registered above, since the chosen row's name is used
	// again to fetch the option's values.
	constexpr tools::OptionChoice<View> views[] = {
		{ "list-details", View::ListDetails },
		{ "header", View::Header },
		{ "list-animation-set", View::ListAnimationSet },
		{ "show-base-animation-set", View::BaseAnimationSet },
		{ "show-variant-animation-sets", View::VariantAnimationSets },
		{ "show-hair-groups", View::HairGroups },
		{ "show-extra-data", View::ExtraData },
	};
	// Runs inside ParseSubcommandLine, while options, views and args are still alive, so capturing
	// them by reference holds. Returning false makes the exit code Failure.
	const auto read = [&](const cxxopts::ParseResult& result)
	{
		if (!tools::RequireOptions(options, result, "read", { "spec-files-directory" }))
		{
			return false;
		}
		const auto* view = tools::RequireView(options, result, views);
		if (view == nullptr)
		{
			return false;
		}
		// One row gives both settings: with "-g a" the row for show-hair-groups sets the view to
		// HairGroups, and reading the option of that same name gives the input a.
		args.view = view->value;
		args.inputs = tools::PathListOption(result, view->option);
		args.specDirectory = tools::PathOption(result, "spec-files-directory");
		return true;
	};
	return tools::ParseSubcommandLine(options, argc, argv, { { "read", read } }, exitCode);
}

// A slot counts as unnamed when its first character is NUL; whatever follows in the field is not
// looked at.
bool HasName(const MorphName& name)
{
	return name[0] != '\0';
}

// The variant slots that can hold an animation set, named ones only, in slot order.
std::vector<size_t> NamedSetSlots(const MorphHeader& header)
{
	std::vector<size_t> slots;
	// Bounded by the number of animation set slots, not by the length of the name array.
	// PrintListDetails counts mesh names over the whole array, so its two counts differ if a name
	// sits past the last set slot.
	for (size_t slot = 0; slot < kVariantAnimationSetCount; ++slot)
	{
		if (HasName(header.variantMeshNames[slot]))
		{
			// Keeps the slot number itself: names in slots 0 and 2 with slot 1 empty give { 0, 2
			// }, which callers use to index both the names and the sets.
			slots.push_back(slot);
		}
	}
	return slots;
}

// Adds up the list sizes, so lists of 2, 0 and 3 segments give 5, while the number of groups stays
// 3 because an empty list still counts as a group.
size_t TotalExtraSegments(const MorphFile& file)
{
	size_t total = 0;
	for (const auto& list : file.GetExtraData())
	{
		total += list.size();
	}
	return total;
}

void PrintListDetails(const MorphFile& file)
{
	const auto& header = file.GetHeader();
	// The precision stops printing at 32 characters or at the first NUL, so a name that fills all
	// 32 characters needs no terminator.
	std::printf("base mesh: \"%.32s\"\n", header.baseMeshName.data());
	unsigned named = 0;
	for (const auto& name : header.variantMeshNames)
	{
		named += HasName(name) ? 1 : 0;
	}
	std::printf("%u variant meshes:", named);
	for (const auto& name : header.variantMeshNames)
	{
		if (HasName(name))
		{
			std::printf(" \"%.32s\"", name.data());
		}
	}
	std::printf("\n");
	const auto& spec = file.GetSpec();
	std::printf("%zu animations from %zu categories:\n", spec.AnimationCount(), spec.categories.size());
	// A slot without a name has no set: list each named slot with its own name,
	// so a gap between names does not shift the sets.
	const auto slots = NamedSetSlots(header);
	std::printf("%u variant animation sets\n", static_cast<unsigned>(slots.size()));
	std::printf("%zu base animations\n", file.GetBaseAnimationSet().size());
	for (const auto slot : slots)
	{
		// Indexed by slot and not by position in the slots list, so the name and the set on one
		// line belong together. A named slot with an empty set is still listed, with 0 animations.
		std::printf("%zu animations for \"%.32s\"\n", file.GetVariantAnimationSets()[slot].size(),
		            header.variantMeshNames[slot].data());
	}
	std::printf("%zu hair groups\n", file.GetHairGroups().size());
	std::printf("%zu total extra data segments\n", TotalExtraSegments(file));
	std::printf("%zu extra data groups\n", file.GetExtraData().size());
}

void PrintHeader(const MorphFile& file)
{
	const auto& header = file.GetHeader();
	std::printf("unknown0x0: 0x%08X\n", header.unknown0x0);
	std::printf("specFileVersion: %u\n", header.specFileVersion);
	std::printf("binaryVersion: %u\n", header.binaryVersion);
	std::printf("baseMeshName: %.32s\n", header.baseMeshName.data());
	// Empty slots are printed too, so the index shown is the real slot number.
	for (unsigned i = 0; i < header.variantMeshNames.size(); ++i)
	{
		std::printf("variantMeshNames[%u]: %.32s\n", i, header.variantMeshNames[i].data());
	}
}

void PrintSpec(const MorphFile& file)
{
	const auto& spec = file.GetSpec();
	std::printf("specs path: %s\n", spec.path.string().c_str());
	std::printf("specs version: %u\n", spec.version);
	std::printf("%zu animations from %zu categories:\n", spec.AnimationCount(), spec.categories.size());
	// Runs on across categories: after a first category of 3 animations, the second one starts at
	// [3]. PrintExtraData numbers its groups by the same count, so the two views can be matched.
	size_t number = 0;
	for (unsigned c = 0; c < spec.categories.size(); ++c)
	{
		const auto& category = spec.categories[c];
		std::printf("[%u] category \"%s\" with %zu animations:\n", c, category.name.c_str(),
		            category.animations.size());
		for (const auto& animation : category.animations)
		{
			std::printf("\t[%3zu] type: %c, \"%s\":\n", number++, animation.type, animation.name.c_str());
		}
	}
}

// The label has to bring the opening bracket, as only the closing one is printed here. The casts
// spell out the conversion to double that a variadic call makes of a float.
void PrintVec3List(const char* label, const std::vector<Vec3>& list)
{
	std::printf("%s", label);
	for (const auto& v : list)
	{
		std::printf("(%f, %f, %f), ", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
	}
	std::printf("]\n");
}

// Works like PrintVec3List, with a separator after the last entry as well: 4 and 7 print as "4, 7,
// ]", and an empty list closes the bracket at once.
void PrintIndexList(const char* label, const std::vector<uint32_t>& list)
{
	std::printf("%s", label);
	for (const auto index : list)
	{
		std::printf("%u, ", index);
	}
	std::printf("]\n");
}

// Prints the header counts as stored, while the index lists and keyframes below follow the sizes
// of their own vectors. The output thus shows both sides when the counts are compared with the
// data.
void PrintAnimation(const MorphAnimation& animation)
{
	const auto& header = animation.header;
	std::printf("\tHeader:\n");
	std::printf("\t\tunknown0x0: 0x%08X\n", header.unknown0x0);
	std::printf("\t\tunknown0x4: 0x%08X\n", header.unknown0x4);
	std::printf("\t\tunknown0x8: %f\n", static_cast<double>(header.unknown0x8));
	std::printf("\t\tunknown0xc: %f\n", static_cast<double>(header.unknown0xc));
	std::printf("\t\tunknown0x10: %f\n", static_cast<double>(header.unknown0x10));
	std::printf("\t\tunknown0x14: %f\n", static_cast<double>(header.unknown0x14));
	std::printf("\t\tunknown0x18: %f\n", static_cast<double>(header.unknown0x18));
	std::printf("\t\tframeCount: %u\n", header.frameCount);
	std::printf("\t\tmeshBoneCount: %u\n", header.meshBoneCount);
	std::printf("\t\trotatedJointCount: %u\n", header.rotatedJointCount);
	std::printf("\t\ttranslatedJointCount: %u\n", header.translatedJointCount);
	PrintIndexList("\trotatedJointIndices: [", animation.rotatedJointIndices);
	PrintIndexList("\ttranslatedJointIndices: [", animation.translatedJointIndices);
	std::printf("\tKeyframes:\n");
	for (unsigned k = 0; k < animation.keyframes.size(); ++k)
	{
		std::printf("\t\t[%2u]\n", k);
		PrintVec3List("\t\teulerAngles: [", animation.keyframes[k].eulerAngles);
		PrintVec3List("\t\ttranslations: [", animation.keyframes[k].translations);
	}
}

// Shared by the base and variant views. The number in brackets is the position within this one set
// and starts again at 0 for the next.
void PrintAnimationList(const std::vector<MorphAnimation>& set)
{
	for (unsigned k = 0; k < set.size(); ++k)
	{
		std::printf("\t[%2u]\n", k);
		PrintAnimation(set[k]);
	}
}

void PrintBaseAnimationSet(const MorphFile& file)
{
	std::printf("%zu base animations\n", file.GetBaseAnimationSet().size());
	PrintAnimationList(file.GetBaseAnimationSet());
}

void PrintVariantAnimationSets(const MorphFile& file)
{
	const auto& header = file.GetHeader();
	// Collected in a pass of its own because the count is printed ahead of the sets. Named slots
	// with an empty set are dropped here, unlike in PrintListDetails: three named slots of which
	// one is empty give 2 here and 3 there.
	std::vector<size_t> slots;
	for (const auto slot : NamedSetSlots(header))
	{
		if (!file.GetVariantAnimationSets()[slot].empty())
		{
			slots.push_back(slot);
		}
	}
	std::printf("%u animation set variants\n", static_cast<unsigned>(slots.size()));
	for (const auto slot : slots)
	{
		const auto& set = file.GetVariantAnimationSets()[slot];
		std::printf("%zu animations for \"%.32s\"\n", set.size(), header.variantMeshNames[slot].data());
		PrintAnimationList(set);
	}
}

void PrintHairGroups(const MorphFile& file)
{
	const auto& groups = file.GetHairGroups();
	std::printf("%zu hair groups\n", groups.size());
	for (unsigned g = 0; g < groups.size(); ++g)
	{
		const auto& header = groups[g].header;
		std::printf("[%2u]\n", g);
		std::printf("\tHeader:\n");
		std::printf("\t\tunknown0x0: 0x%08X\n", header.unknown0x0);
		std::printf("\t\thairCount: %d\n", static_cast<int>(header.hairCount));
		std::printf("\t\tunknown0x8: 0x%08X\n", header.unknown0x8);
		std::printf("\t\tunknown0xc: 0x%08X\n", header.unknown0xc);
		// The fields of an entry restart at unknown0x0, so the names repeat those of the group
		// header and only the deeper indent tells them apart.
		for (size_t e = 0; e < header.unknown0x10.size(); ++e)
		{
			const auto& entry = header.unknown0x10[e];
			std::printf("\t\tunknown0x10[%2zu]:\n", e);
			std::printf("\t\t\tunknown0x0: 0x%08X\n", entry.unknown0x0);
			std::printf("\t\t\tunknown0x4: 0x%08X\n", entry.unknown0x4);
			std::printf("\t\t\tunknown0x8: 0x%08X\n", entry.unknown0x8);
			std::printf("\t\t\tunknown0xc: %f\n", static_cast<double>(entry.unknown0xc));
			std::printf("\t\t\tunknown0x10: %f\n", static_cast<double>(entry.unknown0x10));
			std::printf("\t\t\tunknown0x14: %f\n", static_cast<double>(entry.unknown0x14));
			std::printf("\t\t\tunknown0x18: %f\n", static_cast<double>(entry.unknown0x18));
		}
		std::printf("\tHairs:\n");
		const auto& hairs = groups[g].hairs;
		// Goes by the hairs held in the vector, not by the hairCount printed above.
		for (size_t h = 0; h < hairs.size(); ++h)
		{
			const auto& hair = hairs[h];
			const auto& in = hair.intersection;
			std::printf("\t[%2zu]\n", h);
			std::printf("\t\tunknown0x0: 0x%08X\n", hair.unknown0x0);
			std::printf("\t\tintersection:\n");
			std::printf("\t\t\tunknown0x0: 0x%08X\n", in.unknown0x0);
			std::printf("\t\t\tunknown0x4: 0x%08X\n", in.unknown0x4);
			std::printf("\t\t\tunknown0x8: 0x%08X\n", in.unknown0x8);
			std::printf("\t\t\tunknown0xc: 0x%08X\n", in.unknown0xc);
			std::printf("\t\t\tunknown0x10: 0x%08X\n", in.unknown0x10);
			std::printf("\t\t\tunknown0x14: 0x%08X\n", in.unknown0x14);
			std::printf("\t\t\tunknown0x18: 0x%08X\n", in.unknown0x18);
			std::printf("\t\t\tunknown0x1c: %f\n", static_cast<double>(in.unknown0x1c));
			std::printf("\t\t\tunknown0x20: %f\n", static_cast<double>(in.unknown0x20));
			// The format must hold exactly three floating-point conversions. It arrives as a
			// variable, so keep the calls below in step with the three arguments passed here.
			const auto three = [](const char* format, const std::array<float, 3>& v)
			{ std::printf(format, static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])); };
			three("\t\txs: [%f, %f, %f]\n", hair.xs);
			three("\t\tys: [%f, %f, %f]\n", hair.ys);
			three("\t\tzs: [%f, %f, %f]\n", hair.zs);
		}
	}
}

void PrintExtraData(const MorphFile& file)
{
	const auto& extraData = file.GetExtraData();
	std::printf("%zu total extra data segments\n", TotalExtraSegments(file));
	std::printf("%zu extra data groups (one per animation)\n", extraData.size());
	// List g belongs to the g-th animation of the spec, whatever category holds it.
	struct Named
	{
		// Points at strings inside the spec, so an entry is good only as long as that spec is
		// alive and unchanged.
		const std::string* animation;
		const std::string* category;
	};
	std::vector<Named> animations;
	// Flattens the categories into one list in spec order. With x and y in category A and z in
	// category B, group 2 is labelled "z (B)".
	for (const auto& category : file.GetSpec().categories)
	{
		for (const auto& animation : category.animations)
		{
			animations.push_back({ &animation.name, &category.name });
		}
	}
	for (unsigned g = 0; g < extraData.size(); ++g)
	{
		// Relies on there being no more extra data lists than animations in the spec, since g
		// indexes both.
		std::printf("[%2u]: %s (%s)\n", g, animations[g].animation->c_str(), animations[g].category->c_str());
		std::printf("\t%zu segments\n", extraData[g].size());
		for (unsigned s = 0; s < extraData[g].size(); ++s)
		{
			const auto& segment = extraData[g][s];
			std::printf("\t[%2u]\n", s);
			std::printf("\t\tunknown0x0: 0x%08X\n", segment.unknown0x0);
			std::printf("\t\tunknown0x4: 0x%08X\n", segment.unknown0x4);
			std::printf("\t\tunknown0x8: 0x%08X\n", segment.unknown0x8);
			std::printf("\t\tunknown0xc: 0x%08X\n", segment.unknown0xc);
		}
	}
}

// Gathers the whole stream in memory, as OpenFromBuffer takes the bytes in one piece. The stream
// can be used up only once: if "stdin" is listed twice for a pipe, the second read gives no bytes.
std::vector<uint8_t> ReadStandardInput()
{
	std::vector<uint8_t> bytes;
	uint8_t chunk[4096];
	size_t got = 0;
	// A short read is not the end; only a read of 0 bytes is, which covers both end of input and a
	// read error. An input of 9000 bytes arrives as 4096, 4096 and 808 when the chunks fill up.
	while ((got = std::fread(chunk, 1, sizeof(chunk), stdin)) > 0)
	{
		bytes.insert(bytes.end(), chunk, chunk + got);
	}
	return bytes;
}

void PrintView(View view, const MorphFile& file)
{
	// There is no default case, so a compiler that warns about unhandled enumerators can point out
	// a view that was added without a case.
	switch (view)
	{
	case View::ListDetails:
		PrintListDetails(file);
		break;
	case View::Header:
		PrintHeader(file);
		break;
	case View::ListAnimationSet:
		PrintSpec(file);
		break;
	case View::BaseAnimationSet:
		PrintBaseAnimationSet(file);
		break;
	case View::VariantAnimationSets:
		PrintVariantAnimationSets(file);
		break;
	case View::HairGroups:
		PrintHairGroups(file);
		break;
	case View::ExtraData:
		PrintExtraData(file);
		break;
	}
}

// Opens one input: a file, or standard input under the name "stdin". Gives why it
// failed, or the empty text. A file that is not morph data names some spec file by
// chance, which then does not open: the text names that spec file and both causes.
std::string OpenInput(const std::filesystem::path& input, const std::filesystem::path& specDirectory, MorphFile& file)
{
	MorphResult result;
	// Compares the path as written, so a real file called stdin in the current directory can still
	// be opened as "./stdin".
	if (input == "stdin")
	{
		const auto bytes = ReadStandardInput();
		// Goes to standard output as soon as the bytes are in, ahead of the "file:" line that Run
		// prints for an input that opened.
		std::printf("got %zu bytes from stdin\n", bytes.size());
		result = file.OpenFromBuffer(bytes, specDirectory);
	}
	else
	{
		result = file.Open(input, specDirectory);
	}
	std::string why(result == MorphResult::Success ? "" : ResultToStr(result));
	if (result == MorphResult::SpecFileOpenFailed)
	{
		// Reads the spec path after the open has failed, so it depends on the file object keeping
		// the path it tried. The text starts with a space because it follows the general message.
		why += " Its header names " + file.GetSpec().path.string() +
		       ", which does not open: the input is not morph data, or the spec directory lacks that file.";
	}
	return why;
}

int Run(const Arguments& args)
{
	namespace tools = velmorand::tools;
	// The first callback fills the MorphFile and gives the failure text, the second prints the
	// view chosen for all inputs. Both capture args by reference, which lasts for the whole call.
	return tools::OpenEach<MorphFile>(
	    args.inputs, tools::AfterFailure::Continue,
	    [&](const std::filesystem::path& input, MorphFile& file) { return OpenInput(input, args.specDirectory, file); },
	    [&](const std::filesystem::path& input, const MorphFile& file)
	    {
		    // Names the input before its view, so the output of several inputs can be told apart.
		    std::printf("file: %s\n", input.string().c_str());
		    PrintView(args.view, file);
		    // The lambda's return type is deduced from this line, and the braces make it int.
		    return int { tools::Success };
	    });
}

} // namespace

int main(int argc, char** argv)
{
	return velmorand::tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
