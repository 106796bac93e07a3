#include "ECS/Archetypes/FootpathArchetype.h"

#include "3D/LandIslandInterface.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Registry.h"
#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"
#include "Serializer/GameThingSerializer.h"

#include <algorithm>

namespace velmorand::ecs::archetypes
{

void FootpathArchetype::CreateFromFile(const std::filesystem::path& path)
{
	using serializer::GameThingSerializer;

	const auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
	GameThingSerializer serializer(*stream);
	const auto linkSaves = serializer.ReadFootpathLinkSaves();
	const auto footpaths = serializer.ReadFootpaths();

	auto& registry = Locator::ecsRegistry.value();
	const auto& island = Locator::landIsland.value();

	// Entity i belongs to footpath record i.
	std::vector<registry::Entity> entities;
	entities.reserve(footpaths.size());
	for (const auto& record : footpaths)
	{
		const auto entity = registry.Create();
		auto& footpath = registry.Emplace<components::Footpath>(entity);
		footpath.nodes.reserve(record.nodes.size());
		for (const auto& node : record.nodes)
		{
			const float x = GameThingSerializer::FixedToWorld(node.x);
			const float z = GameThingSerializer::FixedToWorld(node.z);
			footpath.nodes.emplace_back(x, island.GetHeightAt({ x, z }) + node.y, z);
		}
		entities.push_back(entity);
	}

	for (const auto& save : linkSaves)
	{
		std::vector<registry::Entity> linked;
		linked.reserve(save.link.footpaths.size());
		for (const auto& footpath : save.link.footpaths)
		{
			// A footpath equal to none of the file's has no entity to name; it is left out.
			const auto found = std::find(footpaths.begin(), footpaths.end(), footpath);
			if (found != footpaths.end())
			{
				linked.push_back(entities[static_cast<std::size_t>(found - footpaths.begin())]);
			}
		}
		const glm::vec3 position(GameThingSerializer::FixedToWorld(save.x), save.y,
		                         GameThingSerializer::FixedToWorld(save.z));
		const auto entity = registry.Create();
		registry.Emplace<components::FootpathLink>(entity, components::FootpathLink { position, std::move(linked) });
	}
}

} // namespace velmorand::ecs::archetypes
