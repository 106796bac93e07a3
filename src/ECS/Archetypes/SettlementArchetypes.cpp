#include "ECS/Archetypes/SettlementArchetypes.h"

#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "Common/Subscript.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Abode.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Town.h"
#include "ECS/Registry.h"
#include "ECS/Systems/TownSystemInterface.h"
#include "FileSystem/FileSystemInterface.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "Parsers/InfoLookups.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <tuple>

namespace velmorand::ecs::archetypes
{

using namespace components;

namespace
{

constexpr int32_t k_StoragePitCategory = 36;
constexpr int32_t k_NoPot = 19;
constexpr std::size_t k_ExtraPotMetric = 5;

// Categories of abode drawn bent to the landscape; 256 only for some tribes.
constexpr std::array<int32_t, 8> k_TerrainFollowingCategories { 36, 68, 132, 516, 1028, 2052, 4100, 16388 };
constexpr int32_t k_TribalTerrainCategory = 256;
constexpr std::array<Tribe, 5> k_TerrainFollowingTribes { Tribe::CELTIC, Tribe::JAPANESE, Tribe::INDIAN, Tribe::NORSE,
	                                                      Tribe::TIBETAN };

bool FollowsTerrain(int32_t category, int32_t tribe)
{
	if (std::find(k_TerrainFollowingCategories.begin(), k_TerrainFollowingCategories.end(), category) !=
	    k_TerrainFollowingCategories.end())
	{
		return true;
	}
	return category == k_TribalTerrainCategory &&
	       std::find(k_TerrainFollowingTribes.begin(), k_TerrainFollowingTribes.end(), static_cast<Tribe>(tribe)) !=
	           k_TerrainFollowingTribes.end();
}

// The town of an id, null when the map has none; never adds an entry.
registry::Entity TownOfId(Registry& registry, int32_t id)
{
	const auto& towns = registry.Context().towns;
	const auto found = towns.find(id);
	return found == towns.end() ? registry::null : found->second;
}

void LogNoClosestTown()
{
	if (const auto logger = Log("scripting");
	    FirstInLoad(logger, spdlog::level::err, "Function Create has could not find closest town."))
	{
		SPDLOG_LOGGER_ERROR(logger, "Function {} has could not find closest town.", "Create");
	}
}

// Chained pots take the wood, the extra pot on the sixth point the food. A mesh
// that is not loaded (already reported for the abode) has no points: the pit stays
// empty.
void PlaceStoragePitPots(Registry& registry, registry::Entity abode, const v120::AbodeInfo record,
                         const glm::vec3& position, float angle, uint32_t food, uint32_t wood)
{
	const auto* mesh = FindMeshQuietly(record.MeshId());
	auto& pit = registry.Emplace<StoragePit>(abode);
	if (mesh == nullptr)
	{
		return;
	}
	const auto& metrics = mesh->GetExtraMetrics();
	const auto yaw = Yaw(angle);
	const auto pointOf = [&](std::size_t k)
	{
		if (k >= metrics.size())
		{
			ThrowVectorSubscript();
		}
		return position + yaw * glm::vec3(metrics[k][3]);
	};

	const auto& info = Locator::infoConstants.value();
	auto type = record.FirstPot();
	std::size_t made = 0; // the chained pots made so far
	// A pot refused (past the account, no entity index left) refuses the pit's line:
	// the pots made before it go. A chain the pit's records break keeps them.
	const auto undo = [&]
	{
		for (std::size_t k = 0; k < made; ++k)
		{
			registry.Destroy(pit.pots[k]);
		}
	};
	try
	{
		for (std::size_t k = 0; type != k_NoPot; ++k)
		{
			const auto pot =
			    PotArchetype::Create(pointOf(k), angle, static_cast<PotInfo>(type), static_cast<int32_t>(wood));
			CheckedAt(pit.pots, k) = pot;
			made = k + 1;
			type = info.Pot(type).NextPot();
		}
		pit.extraPot = PotArchetype::Create(pointOf(k_ExtraPotMetric), angle, static_cast<PotInfo>(record.ExtraPot()),
		                                    static_cast<int32_t>(food));
	}
	catch (const ObjectRefused&)
	{
		undo();
		throw;
	}
	catch (const registry::NoEntityIndexLeft&)
	{
		undo();
		throw;
	}
}

// The points of its mesh a storage pit places its pots on: one for each pot of the
// chain, and the extra pot's. A pack's mesh may hold fewer; such a pit is refused, as an
// object past the account is, before anything of it is made, and the level goes on.
void CheckStoragePitPoints(const v120::AbodeInfo record, int32_t meshIndex)
{
	const auto* mesh = FindMeshQuietly(meshIndex);
	if (mesh == nullptr)
	{
		return;
	}
	const auto& info = Locator::infoConstants.value();
	std::size_t needed = k_ExtraPotMetric + 1;
	// A chain past the pit's pots or out of the pot table is said where the pots are placed.
	auto type = record.FirstPot();
	for (std::size_t k = 0; type != k_NoPot && k < std::tuple_size_v<decltype(StoragePit::pots)>; ++k)
	{
		needed = std::max(needed, k + 1);
		if (type < 0 || static_cast<uint32_t>(type) >= v120::PotInfo::kCount)
		{
			break;
		}
		type = info.Pot(type).NextPot();
	}
	const auto held = mesh->GetExtraMetrics().size();
	if (held < needed)
	{
		const auto pack = Locator::fileSystem ? Locator::fileSystem.value().GetDataPath(true) / "AllMeshes.g3d"
		                                      : std::filesystem::path("AllMeshes.g3d");
		throw ObjectRefused(fmt::format("{}: mesh {} ({}) holds {} {} {} to place its pots", pack.string(), meshIndex,
		                                mesh->GetDebugName(), held, k_PitPointsText, needed));
	}
}

} // namespace

registry::Entity TownArchetype::Create(int32_t id, const glm::vec3& position, uint8_t /*player*/, Tribe tribe)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	ChargeNew(registry, entity, cost::Town);
	registry.SetDirty();
	registry.Emplace<Town>(entity, Town { static_cast<uint32_t>(id) });
	registry.Emplace<Tribe>(entity, tribe);
	registry.Emplace<Transform>(entity, Transform { position });
	registry.Context().towns.emplace(id, entity); // an id already there keeps its town
	return entity;
}

registry::Entity AbodeArchetype::Create(uint32_t townId, const glm::vec3& position, uint32_t info, float angle,
                                        float scale, uint32_t food, uint32_t wood)
{
	auto& registry = Locator::ecsRegistry.value();
	if (TownOfId(registry, static_cast<int32_t>(townId)) == registry::null)
	{
		if (const auto logger = Log("scripting");
		    FirstInLoad(logger, spdlog::level::warn, "Function Create has invalid Town (...)."))
		{
			SPDLOG_LOGGER_WARN(logger, "Function {} has invalid Town ({}).", "Create", townId);
		}
		const auto closest = Locator::townSystem.value().FindClosestTown(position);
		if (closest == registry::null)
		{
			LogNoClosestTown();
			return registry::null;
		}
		townId = registry.Get<Town>(closest).id;
	}

	const auto entity = registry.Create();
	const auto record = Locator::infoConstants.value().Abode(info);
	if (record.CategoryCode() == k_StoragePitCategory)
	{
		try
		{
			CheckStoragePitPoints(record, record.MeshId());
		}
		catch (const ObjectRefused&)
		{
			registry.Destroy(entity);
			throw;
		}
	}
	ChargeNew(registry, entity, cost::Abode);
	registry.SetDirty();
	const auto& transform = registry.Emplace<Transform>(entity, Transform { position, Yaw(angle), glm::vec3(scale) });
	registry.Emplace<Abode>(entity, Abode { static_cast<int32_t>(info), townId, food, wood, {} });
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 0 });
	if (FollowsTerrain(record.CategoryCode(), record.Tribe()))
	{
		registry.Emplace<MorphWithTerrain>(entity);
	}
	registry.Emplace<Fixed>(entity, MakeFixedFromMesh(record.MeshId(), transform));
	if (record.CategoryCode() == k_StoragePitCategory)
	{
		try
		{
			PlaceStoragePitPots(registry, entity, record, position, angle, food, wood);
		}
		catch (const ObjectRefused&)
		{
			registry.Destroy(entity); // its pots went already
			throw;
		}
		catch (const registry::NoEntityIndexLeft&)
		{
			registry.Destroy(entity);
			throw;
		}
	}
	return entity;
}

registry::Entity PotArchetype::Create(const glm::vec3& position, float angle, PotInfo type, int32_t amount)
{
	const auto index = static_cast<uint32_t>(type);
	if (index >= v120::PotInfo::kCount || amount <= 0)
	{
		return registry::null;
	}
	const auto record = Locator::infoConstants.value().Pot(index);
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	ChargeNew(registry, entity, cost::DrawnObject);
	registry.SetDirty();
	registry.Emplace<Transform>(entity, Transform { position, Yaw(angle), glm::vec3(1.0f) });
	registry.Emplace<Pot>(entity, Pot { static_cast<uint16_t>(amount), record.Value268() });
	registry.Emplace<Mesh>(entity, MeshIdOf(record.MeshId()), int8_t { 0 }, uint8_t { 1 });
	if (record.Flag() == 1)
	{
		registry.Emplace<MorphWithTerrain>(entity);
	}
	return entity;
}

registry::Entity FieldArchetype::Create(int32_t townId, const glm::vec3& position, FieldTypeInfo type, float angle)
{
	constexpr int32_t k_FieldTypes = 6;
	if (static_cast<int32_t>(type) < 0 || static_cast<int32_t>(type) >= k_FieldTypes)
	{
		ThrowArraySubscript("field type", static_cast<int32_t>(type), k_FieldTypes);
	}
	auto& registry = Locator::ecsRegistry.value();
	auto town = TownOfId(registry, townId);
	if (town == registry::null)
	{
		// The level's field commands name no town: the field follows the nearest one.
		town = Locator::townSystem.value().FindClosestTown(position);
		if (town == registry::null)
		{
			LogNoClosestTown();
			return registry::null;
		}
	}
	const auto info = FindAbodeInfoForTribe(registry.Get<Tribe>(town), AbodeType::FIELD);
	const auto abode = AbodeArchetype::Create(static_cast<uint32_t>(townId), position, info, angle, 1.0f, 0, 0);
	if (abode != registry::null)
	{
		registry.Emplace<Field>(abode, Field { static_cast<uint32_t>(townId) });
	}
	return abode;
}

} // namespace velmorand::ecs::archetypes
