// Any text as a level: the game's LoadMap over it with the real command table and
// handlers, errors caught, then three game turns and a physics step. Files come only
// from memory, so no level can reach outside the tiny game built here once.
#include "3D/UnloadedIsland.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystem.h"
#include "ECS/Systems/PlayerSystem.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "Game.h"
#include "Locator.h"
#include "MemoryFileSystem.h"
#include "Graphics/Texture2D.h"
#include "Parsers/InfoConstants.h"
#include "Parsers/InfoLookups.h"
#include "Resources/Resources.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <spdlog/spdlog.h>

namespace
{
using namespace velmorand;

constexpr size_t k_MaxInput = 4096;
constexpr const char* k_GamePath = "/game";

// A triangle over the box, with the box as a physics hull when asked.
std::vector<uint8_t> BoxMesh(glm::vec3 low, glm::vec3 high, bool hull)
{
	testing::Y3DPrimitiveSpec triangle;
	triangle.vertices = { { { low.x, low.y, low.z } }, { { high.x, high.y, high.z } }, { { low.x, high.y, high.z } } };
	triangle.indices = { 0, 1, 2 };
	testing::Y3DSpec spec;
	spec.submeshes.push_back(testing::Y3DSubmeshSpec { 0, { triangle }, {} });
	if (hull)
	{
		testing::Y3DPrimitiveSpec box;
		for (int i = 0; i < 8; ++i)
		{
			box.vertices.push_back({ { i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z } });
		}
		box.indices = { 0, 1, 2 };
		spec.submeshes.push_back(testing::Y3DSubmeshSpec { 0x2000, { box }, {} });
	}
	return testing::BuildY3D(spec).bytes;
}

std::shared_ptr<const v120::InfoConstants> SmallInfo()
{
	auto info = std::make_shared<v120::InfoConstants>();
	const auto put = [&](size_t table, size_t size, size_t index, size_t field, const void* value, size_t n) {
		std::memcpy(info->bytes.data() + table + index * size + field, value, n);
	};
	const int32_t norse = 7, leader = 5, field = static_cast<int32_t>(AbodeType::FIELD), hullMesh = 1;
	const uint32_t room = 4;
	using v120::AbodeInfo;
	put(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 280, "HUT", 3);
	put(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 328, &norse, 4);
	put(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 356, &room, 4);
	put(AbodeInfo::kOffset, AbodeInfo::kSize, 1, 276, &field, 4);
	put(AbodeInfo::kOffset, AbodeInfo::kSize, 1, 328, &norse, 4);
	put(v120::VillagerInfo::kOffset, v120::VillagerInfo::kSize, 2, 484, &norse, 4);
	put(v120::VillagerInfo::kOffset, v120::VillagerInfo::kSize, 2, 492, &leader, 4);
	put(v120::FeatureInfo::kOffset, v120::FeatureInfo::kSize, 1, 8, "ROCK", 4);
	put(v120::FeatureInfo::kOffset, v120::FeatureInfo::kSize, 1, 272, &hullMesh, 4);
	put(v120::AnimatedStaticInfo::kOffset, v120::AnimatedStaticInfo::kSize, 3, 8, "MILL", 4);
	return info;
}

struct Setup
{
	Setup()
	{
		Arguments args;
		args.rendererType = rhi::RendererType::Noop;
		args.logFile = "stdout";
		args.logLevels.fill(spdlog::level::off);
		game = std::make_unique<Game>(std::move(args));
		spdlog::set_level(spdlog::level::off);
		InitializeEngine(rhi::RendererType::Noop, false);
		InitializeNoOpAudio();
		fileSystem = &Locator::fileSystem.emplace<fuzz::MemoryFileSystem>();
		// The game services a level uses; sky, ocean and drawing stay out.
		Locator::landIsland.emplace<UnloadedIsland>();
		Locator::resources.emplace<resources::Resources>();
		Locator::playerSystem.emplace<ecs::systems::PlayerSystem>();
		Locator::ecsRegistry.emplace();
		Locator::handSystem.emplace<ecs::systems::HandSystem>();

		testing::IslandSpec island;
		for (uint32_t bz = 0; bz < 2; ++bz)
		{
			for (uint32_t bx = 0; bx < 2; ++bx)
			{
				island.blocks.push_back(testing::MakeIslandBlock(bx, bz, static_cast<uint8_t>(20 + 30 * (bx + bz))));
			}
		}
		island.countries.push_back(testing::MakeIslandCountry());
		const auto landscape = testing::BuildIsland(island);
		// A level's paths are found under the game directory alone, so the target
		// needs one to get past its first LOAD_LANDSCAPE.
		fileSystem->SetGamePath(k_GamePath);
		for (const char* path : { "Data/Landscape/Land1.lnd", "Land1.lnd" })
		{
			fileSystem->files[std::filesystem::path(k_GamePath) / path] = landscape;
		}

		Locator::infoConstants.set(SmallInfo());
		auto& meshes = Locator::resources.value().GetMeshes();
		meshes.Load(std::size_t { 0 }, "box", BoxMesh({ 0, 0, 0 }, { 1, 1, 1 }, false));
		meshes.Load(std::size_t { 1 }, "rock", BoxMesh({ -2, 0, -2 }, { 2, 10, 2 }, true));
		// The bookmarks' sprite atlas, without a GPU texture behind it.
		auto atlas = std::make_shared<graphics::Texture2D>("raw/misc0a");
		atlas->AttachFrameBufferTexture(rhi::TextureHandle { 1 }, 256, 256, rhi::TextureFormat::BGR5A1, false);
		Locator::resources.value().GetTextures().Insert(resources::MakeResourceId("raw/misc0a"), atlas);
	}
	std::unique_ptr<Game> game;
	fuzz::MemoryFileSystem* fileSystem;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static Setup setup;
	if (size > k_MaxInput)
	{
		return 0;
	}
	setup.fileSystem->files["Level.txt"].assign(data, data + size);
	try
	{
		(void)setup.game->LoadMap("Level.txt");
	}
	catch (const std::exception&)
	{
		// A broken level stops where it broke; what it built stays and runs.
	}
	for (int turn = 0; turn < 3; ++turn)
	{
		if (Locator::ecsMap)
		{
			Locator::ecsMap.value().Rebuild();
		}
		if (Locator::pathfindingSystem)
		{
			Locator::pathfindingSystem.value().Update();
		}
		if (Locator::livingActionSystem)
		{
			Locator::livingActionSystem.value().Update();
		}
	}
	if (Locator::dynamicsSystem)
	{
		Locator::dynamicsSystem.value().Update(std::chrono::microseconds(16667));
		Locator::dynamicsSystem.value().UpdatePhysicsTransforms();
	}
	return 0;
}
