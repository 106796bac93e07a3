#pragma once
// The printers of the read subcommand, one a view: each prints its section of
// the mesh on standard output and returns its part of the exit code.

#include "velmorand/y3d/Y3DFile.h"

namespace velmorand::y3dinspect
{

int PrintHeader(const y3d::Y3DFile& file);
int PrintMeshHeaders(const y3d::Y3DFile& file);
int PrintSkins(const y3d::Y3DFile& file);
int PrintExtraPoints(const y3d::Y3DFile& file);
int PrintPrimitiveHeaders(const y3d::Y3DFile& file);
int PrintBones(const y3d::Y3DFile& file);
int PrintVertices(const y3d::Y3DFile& file);
int PrintIndices(const y3d::Y3DFile& file);
int PrintLookUpTables(const y3d::Y3DFile& file);
int PrintVertexBlendValues(const y3d::Y3DFile& file);
int PrintFootprint(const y3d::Y3DFile& file);
int PrintUV2Data(const y3d::Y3DFile& file);
int PrintNameData(const y3d::Y3DFile& file);
int PrintExtraMetrics(const y3d::Y3DFile& file);

} // namespace velmorand::y3dinspect
