#pragma once
// The loaders that build a resource when its cache misses. Each returns a new
// shared resource or throws std::runtime_error; none of them touches a cache.

#include "3D/Lights.h"
#include "Level.h"
#include "Resources/ResourceId.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmorand
{
class Y3DAnim;
class FileLines;
namespace graphics
{
class Y3DMesh;
class Texture2D;
} // namespace graphics
namespace creature
{
struct CreatureMind;
}
namespace audio
{
struct Sound;
struct SampleFiles;
} // namespace audio
namespace pack
{
struct PackTexture;
struct AudioSampleHeader;
} // namespace pack
} // namespace velmorand

namespace velmorand::resources
{

struct MeshLoader
{
	// Entry `index` of the mesh pack: "Unable to load mesh {index} ({name}): {reason}"
	// when it does not parse.
	std::shared_ptr<graphics::Y3DMesh> operator()(FromBufferTag, std::size_t index, const std::string& debugName,
	                                              std::span<const uint8_t> bytes) const;
	// ".y3d" or compressed ".zzz" (any letter case); other extensions give an
	// empty mesh.
	std::shared_ptr<graphics::Y3DMesh> operator()(FromDiskTag, const std::filesystem::path& path) const;
};

struct AnimationLoader
{
	// A pack entry that does not parse is logged and still returned, empty.
	// `lines`, when given, counts the failures of the entries of one pack.
	std::shared_ptr<Y3DAnim> operator()(FromBufferTag, std::span<const uint8_t> bytes,
	                                    FileLines* lines = nullptr) const;
	std::shared_ptr<Y3DAnim> operator()(FromDiskTag, const std::filesystem::path& path) const;
};

struct TextureLoader
{
	// A raw square image whose size and format follow from its byte count.
	std::shared_ptr<graphics::Texture2D> operator()(FromDiskTag, const std::filesystem::path& path) const;
	// A block-compressed texture of the mesh pack.
	std::shared_ptr<graphics::Texture2D> operator()(FromBufferTag, const std::string& name,
	                                                const pack::PackTexture& texture) const;
};

struct LevelLoader
{
	std::shared_ptr<Level> operator()(FromDiskTag, const std::filesystem::path& path, Level::LevelType type) const;
};

struct CreatureMindLoader
{
	// The file is not read: every mind starts empty.
	std::shared_ptr<creature::CreatureMind> operator()(FromDiskTag, const std::filesystem::path& path) const;
};

struct SoundLoader
{
	// A sample of a sound pack: its header values and its encoded files.
	std::shared_ptr<audio::Sound> operator()(FromBufferTag, const pack::AudioSampleHeader& header,
	                                         const std::vector<std::vector<uint8_t>>& sampleData) const;
	// The files as they are shared with other sounds.
	std::shared_ptr<audio::Sound> operator()(FromBufferTag, const pack::AudioSampleHeader& header,
	                                         audio::SampleFiles files) const;
};

struct LightLoader
{
	std::shared_ptr<Lights> operator()(FromDiskTag, const std::filesystem::path& path) const;
};

} // namespace velmorand::resources
