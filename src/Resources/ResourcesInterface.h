#pragma once
// The resource service with its caches (meshes, textures, animations, levels,
// creature minds, sounds, lights), keyed by the hashed resource name.

#include "Resources/Caches.h"

namespace velmorand::resources
{

class ResourcesInterface
{
public:
	virtual ~ResourcesInterface() = default;

	virtual MeshCache& GetMeshes() = 0;
	virtual TextureCache& GetTextures() = 0;
	virtual AnimationCache& GetAnimations() = 0;
	virtual LevelCache& GetLevels() = 0;
	virtual CreatureMindCache& GetCreatureMinds() = 0;
	virtual SoundCache& GetSounds() = 0;
	virtual LightCache& GetLights() = 0;
};

} // namespace velmorand::resources
