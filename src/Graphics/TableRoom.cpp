/*
 * Works out how many more textures, vertex buffers and index buffers a load may make, and refuses
 * a file that wants more. TablesRoom reads the layer's limits and live counts, and TakeTables
 * draws a load's needs down from that snapshot. IslandTables objects add to one total shared by
 * the whole program, which TablesRoom sets against the reserve kept from files.
 */
#include "Graphics/TableRoom.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
TableUse& StandingIsland()
{
	static TableUse held;
	return held;
}
} // namespace

IslandTables::~IslandTables()
{
	// Gives back exactly what this object added through Hold, so the unsigned totals cannot wrap
	// below zero.
	auto& standing = StandingIsland();
	standing.textures -= _held.textures;
	standing.vertexBuffers -= _held.vertexBuffers;
	standing.indexBuffers -= _held.indexBuffers;
}

void IslandTables::Hold(const TableUse& use)
{
	auto& standing = StandingIsland();
	standing.textures += use.textures;
	standing.vertexBuffers += use.vertexBuffers;
	standing.indexBuffers += use.indexBuffers;
	_held.textures += use.textures;
	_held.vertexBuffers += use.vertexBuffers;
	_held.indexBuffers += use.indexBuffers;
}

TableUse TablesRoom(TableTaker taker)
{
	const auto* caps = rhi::getCaps();
	if (caps == nullptr)
	{
		// Nothing is made without the layer.
		constexpr auto any = std::numeric_limits<uint64_t>::max();
		return { any, any, any };
	}
	const auto* stats = rhi::getStats();
	const bool file = taker == TableTaker::File;
	// What the island that stands holds is of the entries kept from files already.
	const auto room = [file](uint64_t size, uint64_t made, uint64_t island)
	{
		// The min keeps the unsigned subtraction from wrapping and gives 0 once made reaches size.
		// With 65535 entries, 100 made and 5 of them the island's, a file finds 65435 free, 315
		// still reserved and 65120 to take; the island's own load may take the 65435.
		const uint64_t free = size - std::min(size, made);
		const uint64_t kept = file ? TablesKeptFromFiles - std::min<uint64_t>(TablesKeptFromFiles, island) : 0;
		return free - std::min(free, kept);
	};
	const auto& island = StandingIsland();
	return { room(caps->limits.maxTextures, stats->numTextures, island.textures),
		     room(caps->limits.maxVertexBuffers, stats->numVertexBuffers, island.vertexBuffers),
		     room(caps->limits.maxIndexBuffers, stats->numIndexBuffers, island.indexBuffers) };
}

void TakeTables(const TableUse& use, TableUse& room, const std::filesystem::path& file)
{
	const auto* caps = rhi::getCaps();
	struct Table
	{
		const char* name;
		uint64_t wanted;
		uint64_t& room;
		uint32_t size;
	};
	const Table tables[] {
		{ "textures", use.textures, room.textures, caps != nullptr ? caps->limits.maxTextures : 0 },
		{ "vertex buffers", use.vertexBuffers, room.vertexBuffers,
		  caps != nullptr ? caps->limits.maxVertexBuffers : 0 },
		{ "index buffers", use.indexBuffers, room.indexBuffers, caps != nullptr ? caps->limits.maxIndexBuffers : 0 },
	};
	for (const auto& table : tables)
	{
		// The three tables are checked before the loop below takes from any of them, so a refusal
		// leaves room as it was.
		if (table.wanted > table.room)
		{
			throw load::Refused(file, fmt::format("it would make more {} than the {} of the {} it may still make",
			                                      table.name, table.room, table.size));
		}
	}
	for (const auto& table : tables)
	{
		table.room -= table.wanted;
	}
}

void CheckTables(const TableUse& use, const std::filesystem::path& file)
{
	auto room = TablesRoom();
	TakeTables(use, room, file);
}

} // namespace velmorand::graphics
