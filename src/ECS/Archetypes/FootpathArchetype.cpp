#include "ECS/Archetypes/FootpathArchetype.h"

#include "3D/LandIslandInterface.h"
#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Registry.h"
#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"
#include "Serializer/GameThingSerializer.h"

#include <algorithm>
#include <bit>
#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <velmorand/LoadWork.h>

namespace velmorand::ecs::archetypes
{
namespace
{
using Footpath = serializer::GameThingSerializer::Footpath;

// A hash that agrees with Footpath::operator== (equal footpaths hash alike).
struct FootpathHasher
{
	// Node lists are shared by every record that names a footpath again: each is
	// hashed once.
	std::unordered_map<const void*, size_t> nodeHashes;

	static size_t Mix(size_t seed, uint64_t value)
	{
		return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
	}

	size_t operator()(const Footpath& footpath)
	{
		size_t hash = Mix(Mix(Mix(footpath.nodes.size(), footpath.word), footpath.byte), footpath.trailing);
		if (footpath.nodes.empty())
		{
			return hash;
		}
		auto [found, added] = nodeHashes.try_emplace(footpath.nodes.data(), 0);
		if (added)
		{
			size_t nodes = 0;
			for (const auto& node : footpath.nodes)
			{
				// 0.0 and -0.0 compare equal; NaN equals nothing, so its bits may go in.
				const float y = node.y == 0.0f ? 0.0f : node.y;
				nodes = Mix(nodes, node.word);
				nodes = Mix(nodes, node.byte | uint64_t { node.flag } << 8);
				nodes = Mix(nodes, node.x | uint64_t { node.z } << 32);
				nodes = Mix(nodes, std::bit_cast<uint32_t>(y));
			}
			found->second = nodes;
		}
		return Mix(hash, found->second);
	}
};

// Position of the first footpath record equal to a footpath, found through a hash
// of the records instead of comparing each one, and remembered per node list and
// own fields: a file naming one footpath many times costs one comparison.
class FirstEqualRecord
{
public:
	explicit FirstEqualRecord(const std::vector<Footpath>& records) : _records(records)
	{
		for (size_t i = 0; i < records.size(); ++i)
		{
			const auto key = KeyOf(records[i]);
			if (_found.contains(key))
			{
				continue; // equal to an earlier record (or, holding NaN, to none)
			}
			auto& candidates = _byHash[_hasher(records[i])];
			std::optional<size_t> first;
			for (const size_t candidate : candidates)
			{
				if (records[candidate] == records[i])
				{
					first = candidate;
					break;
				}
			}
			// A node holding NaN makes a footpath equal to nothing, itself included.
			if (!first && records[i] == records[i])
			{
				candidates.push_back(i);
				first = i;
			}
			_found.emplace(key, first);
		}
	}

	// The record's position, or none.
	std::optional<size_t> Find(const Footpath& footpath)
	{
		const auto key = KeyOf(footpath);
		if (const auto known = _found.find(key); known != _found.end())
		{
			return known->second;
		}
		std::optional<size_t> result;
		if (const auto candidates = _byHash.find(_hasher(footpath)); candidates != _byHash.end())
		{
			for (const size_t candidate : candidates->second)
			{
				if (_records[candidate] == footpath)
				{
					result = candidate;
					break;
				}
			}
		}
		_found.emplace(key, result);
		return result;
	}

private:
	// Footpaths with one node list and the same own fields compare alike with every record.
	struct Key
	{
		const void* nodes;
		size_t count;
		uint32_t word;
		uint32_t trailing;
		uint8_t byte;
		bool operator==(const Key&) const = default;
	};
	struct KeyHash
	{
		size_t operator()(const Key& key) const
		{
			using H = FootpathHasher;
			return H::Mix(H::Mix(H::Mix(std::hash<const void*>()(key.nodes), key.count), key.word),
			              key.trailing | uint64_t { key.byte } << 32);
		}
	};
	static Key KeyOf(const Footpath& footpath)
	{
		return { footpath.nodes.empty() ? nullptr : footpath.nodes.data(), footpath.nodes.size(), footpath.word,
			     footpath.trailing, footpath.byte };
	}

	const std::vector<Footpath>& _records;
	FootpathHasher _hasher;
	std::unordered_map<size_t, std::vector<size_t>> _byHash;
	std::unordered_map<Key, std::optional<size_t>, KeyHash> _found;
};
} // namespace

void FootpathArchetype::CreateFromFile(const std::filesystem::path& path)
{
	using serializer::GameThingSerializer;

	const auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
	const auto fileSize = static_cast<uint64_t>(std::max<int64_t>(stream->Size(), 0));
	// A file of a million bad checksums says so once, with the count.
	FileLines lines(path);
	GameThingSerializer serializer(*stream, &lines);
	const auto linkSaves = serializer.ReadFootpathLinkSaves();
	const auto footpaths = serializer.ReadFootpaths();

	// The reader shares what a file names again, but each entity holds its own nodes
	// and link list: a file whose back-references would make more of them than it
	// has bytes, or than a real file's entities hold, is refused before any entity is
	// made.
	uint64_t nodes = 0;
	uint64_t links = 0;
	for (const auto& record : footpaths)
	{
		nodes += record.nodes.size();
	}
	for (const auto& save : linkSaves)
	{
		links += save.link.footpaths.size();
	}
	if (nodes > std::min(fileSize, load::MaxFootpathNodes) || links > std::min(fileSize, load::MaxFootpathLinkEntries))
	{
		throw std::runtime_error(fmt::format("Footpath file {} names its footpaths too often: {} nodes and {} link "
		                                     "entries from {} bytes",
		                                     path.string(), nodes, links, fileSize));
	}

	auto& registry = Locator::ecsRegistry.value();
	const auto& island = Locator::landIsland.value();
	// A level that took every entity index leaves none for its footpaths: the file is
	// refused whole, before any of them is made, rather than half made.
	if (footpaths.size() + linkSaves.size() > registry::k_EntityIndexMask - registry.Raw().Alive())
	{
		throw registry::NoEntityIndexLeft();
	}
	// The level's load names the file.
	if (!registry.Context().footpathFile.TryAdd(footpaths.size() * cost::FootpathEntity + nodes * cost::FootpathNode +
	                                            linkSaves.size() * cost::FootpathLinkEntity +
	                                            links * cost::FootpathLinkEntry))
	{
		throw std::runtime_error(load::OverBudget(path).Reason());
	}

	// Entity i belongs to footpath record i.
	std::vector<registry::Entity> entities;
	entities.reserve(footpaths.size());
	for (const auto& record : footpaths)
	{
		load::ChargeOrStop(1 + record.nodes.size() / 16);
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

	FirstEqualRecord firstEqual(footpaths);
	for (const auto& save : linkSaves)
	{
		load::ChargeOrStop(1 + save.link.footpaths.size() / 16);
		std::vector<registry::Entity> linked;
		linked.reserve(save.link.footpaths.size());
		for (const auto& footpath : save.link.footpaths)
		{
			// A footpath equal to none of the file's has no entity to name; it is left out.
			if (const auto found = firstEqual.Find(footpath))
			{
				linked.push_back(entities[*found]);
			}
		}
		const glm::vec3 position(GameThingSerializer::FixedToWorld(save.x), save.y,
		                         GameThingSerializer::FixedToWorld(save.z));
		const auto entity = registry.Create();
		registry.Emplace<components::FootpathLink>(entity, components::FootpathLink { position, std::move(linked) });
	}
}

} // namespace velmorand::ecs::archetypes
