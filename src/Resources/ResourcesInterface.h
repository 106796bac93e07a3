#pragma once
// The resource service with its caches (meshes, textures, animations, levels,
// creature minds, sounds, lights), keyed by the FNV-1a hash of the resource name.

namespace velmorand::resources
{

class ResourcesInterface
{
public:
	virtual ~ResourcesInterface() = default;
};

} // namespace velmorand::resources
