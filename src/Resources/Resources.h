#pragma once
// The resource service. Its caches land with the resource loaders.

#include "Resources/ResourcesInterface.h"

namespace velmorand::resources
{

class Resources final : public ResourcesInterface
{
};

} // namespace velmorand::resources
