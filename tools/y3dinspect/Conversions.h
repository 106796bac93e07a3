#pragma once
// The conversions of y3dinspect: a Y3D mesh extracted to a glTF 2.0 scene, and a
// glTF 2.0 scene written as a Y3D mesh. Each returns the tool's exit code, after
// printing why on standard error when it fails.

#include "Arguments.h"

namespace velmorand::y3dinspect
{

int ExtractFile(const Arguments::Extract& args);
int WriteFile(const Arguments::Write& args);

} // namespace velmorand::y3dinspect
