// The resource loaders under arbitrary bytes, one target per input kind; the
// target is chosen at build time. Every target runs on the Noop device, over an
// in-memory file system, and only the documented exceptions may leave a loader.

#include "3D/Y3DAnim.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Level.h"
#include "Locator.h"
#include "MemoryFileSystem.h"
#include "Parsers/InfoFile.h"
#include "Parsers/InfoLookups.h"
#include "Resources/Loaders.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <velmorand/pack/PackFile.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;

namespace
{
fuzz::MemoryFileSystem& Setup()
{
	static fuzz::MemoryFileSystem* fileSystem = []
	{
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		rhi::init(init);
		auto& fs = Locator::fileSystem.emplace<fuzz::MemoryFileSystem>();
		return &fs;
	}();
	return *fileSystem;
}

std::vector<uint8_t> Bytes(std::span<const uint8_t> data)
{
	return { data.begin(), data.end() };
}

// Loader failures are runtime errors; anything else escapes and is a finding.
template <typename F> void Guarded(F&& function)
{
	try
	{
		function();
	}
	catch (const std::runtime_error&)
	{
	}
}

// Byte 0 chooses: a raw texture file, or a pack texture record (its DDS header,
// then the pixel data).
[[maybe_unused]] void Texture(std::span<const uint8_t> data)
{
	if (data.empty())
	{
		return;
	}
	const resources::TextureLoader loader;
	if (data[0] % 2 == 0)
	{
		Setup().files["t.raw"] = Bytes(data.subspan(1));
		Guarded([&] { (void)loader(resources::FromDiskTag {}, "t.raw"); });
		return;
	}
	pack::PackTexture texture {};
	const auto header = data.subspan(1, std::min(data.size() - 1, sizeof(pack::DdsHeader)));
	std::memcpy(&texture.ddsHeader, header.data(), header.size());
	texture.ddsData = Bytes(data.subspan(1 + header.size()));
	Guarded([&] { (void)loader(resources::FromBufferTag {}, "t", texture); });
}

[[maybe_unused]] void CompressedMesh(std::span<const uint8_t> data)
{
	Setup().files["m.zzz"] = Bytes(data);
	Guarded([&] { (void)resources::MeshLoader {}(resources::FromDiskTag {}, "m.zzz"); });
}

[[maybe_unused]] void Mesh(std::span<const uint8_t> data)
{
	Setup();
	graphics::Y3DMesh mesh("fuzz");
	if (mesh.LoadFromBuffer(data) && mesh.GetPhysicsShape() != nullptr)
	{
		(void)mesh.GetPhysicsShape()->getNumPoints();
	}
}

// The first four bytes are the time to sample.
[[maybe_unused]] void Animation(std::span<const uint8_t> data)
{
	if (data.size() < 4)
	{
		return;
	}
	uint32_t time = 0;
	std::memcpy(&time, data.data(), 4);
	Y3DAnim animation;
	animation.LoadFromBuffer(data.subspan(4));
	for (const uint32_t t : { time, time / 2, 0u, 0xFFFFFFFFu })
	{
		(void)animation.GetBoneMatrices(t);
	}
}

// Byte 0 is the length of a name to look up; the rest is the file.
[[maybe_unused]] void Info(std::span<const uint8_t> data)
{
	if (data.empty())
	{
		return;
	}
	const size_t length = std::min<size_t>(data[0], data.size() - 1);
	const std::string name(reinterpret_cast<const char*>(data.data() + 1), length);
	Setup().files["info.dat"] = Bytes(data.subspan(1 + length));
	const auto info = InfoFile::LoadFromFile("info.dat");
	if (!info)
	{
		return;
	}
	Guarded([&] { (void)FindAbodeInfo(*info, name); });
	Guarded([&] { (void)FindFeatureInfo(*info, name); });
	Guarded([&] { (void)FindAnimatedStaticInfo(*info, name); });
	const int32_t a = length > 0 ? static_cast<uint8_t>(name[0]) % 10 : 0;
	const int32_t b = length > 1 ? static_cast<uint8_t>(name[1]) % 16 : 0;
	Guarded([&] { (void)FindAbodeInfoForTribe(*info, Tribe { a }, AbodeType { b }); });
	Guarded([&] { (void)FindVillagerInfo(*info, Tribe { a }, cvscriptx::VillagerNumber { b % 7 }); });
	for (size_t i = 0; i < v120::AbodeInfo::kCount; ++i)
	{
		(void)info->Abode(i).Name();
	}
}

// Laid out as start-up finds it: the level by its full path under the game
// directory, and one landscape there. A level's landscape is looked for under the
// game directory alone, so without one every path it names is refused unread.
[[maybe_unused]] void LevelText(std::span<const uint8_t> data)
{
	static const std::filesystem::path gamePath = "/game";
	static const auto level = gamePath / "Scripts" / "Land.txt";
	auto& fileSystem = Setup();
	if (fileSystem.GetGamePath().empty())
	{
		fileSystem.SetGamePath(gamePath);
		fileSystem.files[gamePath / "Data" / "Landscape" / "Land1.lnd"] = { 0 };
	}
	fileSystem.files[level] = Bytes(data);
	if (Level::IsLevelFile(level))
	{
		(void)Level::ParseLevel(level, Level::LevelType::Campaign);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	VELMORAND_RESOURCES_TARGET(std::span(data, size));
	return 0;
}
