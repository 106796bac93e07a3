#pragma once
// The seven resource caches. Each Load derives the id from its key, returns the
// entry and whether it was loaded now, and calls the loader only on a miss; a
// loader's exception passes through and stores nothing.

#include "Audio/Sound.h"
#include "Resources/Loaders.h"
#include "Resources/ResourceId.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorand::resources
{

template <typename T, typename Loader> class Cache : public registry::ResourceCache<T, Loader>
{
public:
	using Base = registry::ResourceCache<T, Loader>;
	using typename Base::iterator;
	using LoadResult = std::pair<iterator, bool>;

	// Lookups by key as well as by id.
	using Base::Contains;
	using Base::Handle;
	[[nodiscard]] bool Contains(std::string_view key) const { return Base::Contains(MakeResourceId(key)); }
	[[nodiscard]] registry::ResourceHandle<T> Handle(std::string_view key) const
	{
		return Base::Handle(MakeResourceId(key));
	}

protected:
	template <typename... Args> LoadResult LoadId(ResourceId id, Args&&... args)
	{
		return Base::Load(id, std::forward<Args>(args)...);
	}
};

class MeshCache : public Cache<graphics::Y3DMesh, MeshLoader>
{
public:
	// A mesh file, under a name or an id computed before.
	LoadResult Load(std::string_view name, const std::filesystem::path& path)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path);
	}
	LoadResult Load(ResourceId id, const std::filesystem::path& path) { return LoadId(id, FromDiskTag {}, path); }
	// Entry `index` of the mesh pack, under the decimal text of the index.
	LoadResult Load(std::size_t index, const std::string& debugName, std::span<const uint8_t> bytes)
	{
		return LoadId(MakeResourceId(index), FromBufferTag {}, index, debugName, bytes);
	}
};

class TextureCache : public Cache<graphics::Texture2D, TextureLoader>
{
public:
	// A raw texture file.
	LoadResult Load(std::string_view name, const std::filesystem::path& path)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path);
	}
	// A texture of the mesh pack: its numeric id is the resource id, unhashed.
	LoadResult Load(ResourceId packTextureId, const std::string& name, const pack::PackTexture& texture)
	{
		return LoadId(packTextureId, FromBufferTag {}, name, texture);
	}
};

class AnimationCache : public Cache<Y3DAnim, AnimationLoader>
{
public:
	LoadResult Load(std::string_view name, const std::filesystem::path& path)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path);
	}
	// Entry `index` of the animation pack, under the decimal text of the index.
	LoadResult Load(std::size_t index, std::span<const uint8_t> bytes, FileLines* lines = nullptr)
	{
		return LoadId(MakeResourceId(index), FromBufferTag {}, bytes, lines);
	}
};

class LevelCache : public Cache<Level, LevelLoader>
{
public:
	LoadResult Load(std::string_view name, const std::filesystem::path& path, Level::LevelType type)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path, type);
	}
};

class CreatureMindCache : public Cache<creature::CreatureMind, CreatureMindLoader>
{
public:
	LoadResult Load(std::string_view name, const std::filesystem::path& path)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path);
	}
};

class SoundCache : public Cache<audio::Sound, SoundLoader>
{
public:
	LoadResult Load(std::string_view key, const pack::AudioSampleHeader& header,
	                const std::vector<std::vector<uint8_t>>& sampleData)
	{
		return LoadId(MakeResourceId(key), FromBufferTag {}, header, sampleData);
	}
	LoadResult Load(ResourceId id, const pack::AudioSampleHeader& header,
	                const std::vector<std::vector<uint8_t>>& sampleData)
	{
		return LoadId(id, FromBufferTag {}, header, sampleData);
	}
	// Files shared with other sounds, as the sounds of one pack share its wave data.
	LoadResult LoadShared(ResourceId id, const pack::AudioSampleHeader& header, audio::SampleFiles files)
	{
		return LoadId(id, FromBufferTag {}, header, std::move(files));
	}
};

class LightCache : public Cache<Lights, LightLoader>
{
public:
	LoadResult Load(std::string_view name, const std::filesystem::path& path)
	{
		return LoadId(MakeResourceId(name), FromDiskTag {}, path);
	}
};

// Whether the cache holds the id of the "{}"-formatted name.
template <typename CacheType, typename Name>
[[nodiscard]] bool ResourceCacheContains(const CacheType& cache, const Name& name)
{
	return cache.Contains(MakeResourceId(name));
}

} // namespace velmorand::resources
