#pragma once
// Features, animated statics, mobile objects and mobile statics: each holds the
// index of its object-information record.

#include "ECS/Components/ObjectInfo.h"

#include <cstdint>

namespace velmorand::ecs::components
{

struct Feature
{
	FeatureInfo type {};
};

struct AnimatedStatic
{
	int32_t type = 0; // index of the animated-static record
};

struct MobileObject
{
	MobileObjectInfo type {};
};

struct MobileStatic
{
	MobileStaticInfo type {};
};

} // namespace velmorand::ecs::components
