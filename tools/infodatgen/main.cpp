// infodatgen: writes a mock object-information image (version 1.2 layout) that
// holds nothing but the abode records the sample levels need.

#include "velmorand/info/AbodeTypes.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The image is zero except for the records written into it. The last one used, index 12, starts at
// 76796 + 12 * 440 = 82076 and ends at 82516, well inside the image.
constexpr size_t ImageSize = 582022;
constexpr size_t AbodeTableOffset = 76796;
constexpr size_t AbodeRecordSize = 440;
// A name has 52 bytes before the mesh field at 56, so 51 characters at most if a zero is to
// follow.
constexpr size_t AbodeNameOffset = 4;  // within a record
constexpr size_t AbodeMeshOffset = 56; // within a record

bool ParseArguments(int argc, char** argv, std::filesystem::path& output, int& exitCode)
{
	cxxopts::Options options("infodatgen", "Generate Mock info.dat file.");
	options.add_options()                        //
	    ("h,help", "Display this help message.") //
	    ("o,output-file", "Where to generate file.", cxxopts::value<std::string>());

	const auto result = velmorand::tools::ParseOrExit(options, argc, argv);
	if (const auto stop = velmorand::tools::HelpOrMissing(options, result, "output-file"))
	{
		exitCode = *stop;
		return false;
	}
	velmorand::tools::RefuseExtraWords(options, result, argc, argv);
	output = velmorand::tools::PathOption(result, "output-file");
	exitCode = velmorand::tools::Success;
	return true;
}

// Stores the low byte first whatever the host's byte order: 166 becomes A6 00 00 00. There is no
// bounds check, so offset + 4 must not exceed the image size.
void WriteU32(std::vector<uint8_t>& image, size_t offset, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
	{
		image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
	}
}

// k is both the record's place in the table and the number stored in its first field. The name is
// copied without a terminator, which comes from the zeroed image.
void WriteRecord(std::vector<uint8_t>& image, uint32_t k, const std::string& name, uint32_t mesh)
{
	const size_t record = AbodeTableOffset + AbodeRecordSize * k;
	WriteU32(image, record, k);
	std::memcpy(image.data() + record + AbodeNameOffset, name.data(), name.size());
	WriteU32(image, record + AbodeMeshOffset, mesh);
}

} // namespace

int main(int argc, char** argv)
{
	std::filesystem::path output;
	int exitCode = 0;
	if (!ParseArguments(argc, argv, output, exitCode))
	{
		return exitCode;
	}

	std::vector<uint8_t> image(ImageSize, 0);
	// Records 0 to 5 get meshes 74 to 79; records 6 to 11 keep their zeros, because the town
	// centre sits at index 12.
	for (uint32_t k = 0; k <= 5; ++k)
	{
		WriteRecord(image, k, "ABODE_" + std::string(velmorand::info::k_AbodeTypeStrs[k]), 74 + k);
	}
	WriteRecord(image, 12, "ABODE_TOWN_CENTRE", 166);

	// An image that did not reach the disk is a failure, not a silent success.
	return velmorand::tools::WriteExitCode(
	    output, velmorand::tools::WriteOutputFile(
	                output, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())));
}
