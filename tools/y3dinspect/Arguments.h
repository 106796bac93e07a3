#pragma once
// What the command line asks of y3dinspect: a view of the read subcommand with
// its files, or the files of a conversion to or from glTF.

#include "velmorand/tools/Options.h"

#include <cstdint>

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
	using Read = tools::ReadFiles;
	using Write = tools::ConversionFiles;
	using Extract = tools::ConversionFiles;

	Mode mode { Mode::Header };
	Read read;
	Write write;
	Extract extract;
};

// Parses the command line into args; false when the tool stops there, with the
// exit code it stops with.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode);

} // namespace velmorand::y3dinspect
