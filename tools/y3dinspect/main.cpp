// y3dinspect: prints the sections of Y3D mesh files, and converts a Y3D mesh to a
// glTF 2.0 scene and a glTF 2.0 scene to a Y3D mesh.

#include "Arguments.h"
#include "Conversions.h"
#include "Printers.h"
#include "velmorand/tools/ReadEach.h"
#include "velmorand/y3d/Y3DFile.h"

#include <cstdio>
#include <filesystem>

namespace
{

using namespace velmorand::y3dinspect;
using velmorand::y3d::Y3DFile;

int Run(const Arguments& args)
{
	if (args.mode == Arguments::Mode::Write)
	{
		return WriteFile(args.write);
	}
	if (args.mode == Arguments::Mode::Extract)
	{
		return ExtractFile(args.extract);
	}

	using Printer = int (*)(const Y3DFile&);
	constexpr Printer printers[] = {
		PrintHeader,    PrintMeshHeaders, PrintSkins,    PrintExtraPoints,  PrintPrimitiveHeaders,
		PrintBones,     PrintVertices,    PrintIndices,  PrintLookUpTables, PrintVertexBlendValues,
		PrintFootprint, PrintUV2Data,     PrintNameData, PrintExtraMetrics,
	};
	// A skin alone is 128 KiB: the loop keeps the mesh off the stack.
	return velmorand::tools::PrintEach<Y3DFile>(args.read.filenames, velmorand::tools::AfterFailure::Stop,
	                                            printers[static_cast<size_t>(args.mode)]);
}

} // namespace

int main(int argc, char** argv)
{
	return velmorand::tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
