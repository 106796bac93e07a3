/*
 * Owns one cache per resource type and hands out mutable references to them, so callers load into
 * and search the same entries. A reference is valid only while this object lives.
 */
#pragma once
// The resource service: the seven caches, empty until start-up fills them.

#include "3D/CreatureMind.h"
#include "3D/Lights.h"
#include "3D/Y3DAnim.h"
#include "Audio/Sound.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Level.h"
#include "Resources/ResourcesInterface.h"

namespace velmorand::resources
{

class Resources final : public ResourcesInterface
{
public:
	MeshCache& GetMeshes() override { return _meshes; }
	TextureCache& GetTextures() override { return _textures; }
	AnimationCache& GetAnimations() override { return _animations; }
	LevelCache& GetLevels() override { return _levels; }
	CreatureMindCache& GetCreatureMinds() override { return _creatureMinds; }
	SoundCache& GetSounds() override { return _sounds; }
	LightCache& GetLights() override { return _lights; }

private:
	// Held by value and destroyed in reverse order, lights first and meshes last; reordering these
	// lines changes that.
	MeshCache _meshes;
	TextureCache _textures;
	AnimationCache _animations;
	LevelCache _levels;
	CreatureMindCache _creatureMinds;
	SoundCache _sounds;
	LightCache _lights;
};

} // namespace velmorand::resources
