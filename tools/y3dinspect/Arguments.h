#pragma once
// What the command line asks of y3dinspect: a view of the read subcommand with
// its files, or the files of a conversion to or from glTF.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmorand::y3dinspect
{

struct Arguments
{
	enum class Mode : uint8_t
	{
		Header,
		MeshHeaders,
		Skins,
		ExtraPoints,
		PrimitiveHeaders,
		Bones,
		Vertices,
		Indices,
		LookUpTables,
		VertexBlendValues,
		Footprint,
		UV2Data,
		NameData,
		ExtraMetrics,
		Write,
		Extract,
	};
	struct Read
	{
		std::vector<std::filesystem::path> filenames;
	};
	struct Write
	{
		std::filesystem::path outFilename;
		std::filesystem::path inFilename;
	};
	struct Extract
	{
		std::filesystem::path inFilename;
		std::filesystem::path outFilename;
	};

	Mode mode { Mode::Header };
	Read read;
	Write write;
	Extract extract;
};

// Parses the command line into args; false when the tool stops there, with the
// exit code it stops with.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode);

} // namespace velmorand::y3dinspect
