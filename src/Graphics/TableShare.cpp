/*
 * Works out how many textures, vertex buffers and index buffers the load under way may still make,
 * and refuses a file that wants more. The kind of load decides the reserve: TablesKept turns it
 * into a count, TablesRoom subtracts that from what is free, and TakeTables draws a load's needs
 * down from the result. The kind is read afresh at each call, so room worked out under one kind
 * belongs to a load of that kind.
 */
#include "Graphics/TableShare.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

uint32_t TablesKept()
{
	// The reserve shrinks from 2048 to 512 to 64 as fewer loads remain to come; a Level load falls
	// through to the last.
	switch (load::LoadingShare())
	{
	case load::Share::Folder:
		return TablesKeptForGame;
	case load::Share::Game:
		return TablesKeptForLevel;
	case load::Share::Level:
		break;
	}
	return TablesKeptForEngine;
}

TableUse TablesRoom()
{
	const auto* caps = rhi::getCaps();
	if (caps == nullptr)
	{
		// Nothing is made without the layer.
		constexpr auto any = std::numeric_limits<uint64_t>::max();
		return { any, any, any };
	}
	const auto* stats = rhi::getStats();
	const uint64_t kept = TablesKept();
	const auto room = [kept](uint64_t size, uint64_t made)
	{
		// Both min calls stop the unsigned subtractions at 0. With 4096 entries and 37 made, 4059
		// are free; a folder's file leaves 2048 of them and may make 2011.
		const uint64_t free = size - std::min(size, made);
		return free - std::min(free, kept);
	};
	return { room(caps->limits.maxTextures, stats->numTextures),
		     room(caps->limits.maxVertexBuffers, stats->numVertexBuffers),
		     room(caps->limits.maxIndexBuffers, stats->numIndexBuffers) };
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
		if (table.wanted > table.room)
		{
			const auto share = load::LoadingShare();
			const char* leaves = share == load::Share::Folder ? "a folder's files leave"
			                     : share == load::Share::Game ? "the game's own files leave"
			                                                  : "a load leaves";
			const char* to = share == load::Share::Folder ? "the game's own files and its level"
			                 : share == load::Share::Game ? "the level"
			                                              : "the engine";
			throw load::Refused(file, fmt::format("it would make more {} than the {} of the {} it may still make: {} "
			                                      "{} of each table to {}",
			                                      table.name, table.room, table.size, leaves, TablesKept(), to));
		}
	}
	for (const auto& table : tables)
	{
		table.room -= table.wanted;
	}
}

void CheckTables(const TableUse& use, const std::filesystem::path& file)
{
	// This room is a throwaway snapshot: nothing is reserved by the check, and a second one before
	// anything is made sees the same counts.
	auto room = TablesRoom();
	TakeTables(use, room, file);
}

} // namespace velmorand::graphics
