#pragma once
// Trees and the forest markers.

#include "ECS/Components/ObjectInfo.h"

namespace velmorand::ecs::components
{

struct Tree
{
	TreeInfo type {};
	float size = 0.0f; // the size value given by the script
};

struct Forest
{
};

struct BigForest
{
};

} // namespace velmorand::ecs::components
