// y3dinspect: prints the sections of Y3D mesh files, and converts a Y3D mesh to
// a glTF 2.0 scene and a glTF 2.0 scene to a Y3D mesh.

#include "Arguments.h"
#include "Conversions.h"
#include "Printers.h"
#include "velmorand/tools/Options.h"
#include "velmorand/y3d/Y3DFile.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
	using namespace velmorand::y3dinspect;
	using velmorand::y3d::Y3DFile;
	using velmorand::y3d::Y3DResult;
	Arguments args;
	int exitCode = 0;
	if (!ParseArguments(argc, argv, args, exitCode))
	{
		return exitCode;
	}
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
	for (const auto& path : args.read.filenames)
	{
		// A skin alone is 128 KiB: keep the mesh off the stack.
		auto file = std::make_unique<Y3DFile>();
		if (const auto result = file->Open(path); result != Y3DResult::Success)
		{
			exitCode |= velmorand::tools::ReportFailure(ResultToStr(result));
			break;
		}
		std::printf("file: %s\n", path.string().c_str());
		exitCode |= printers[static_cast<size_t>(args.mode)](*file);
	}
	return exitCode;
}
