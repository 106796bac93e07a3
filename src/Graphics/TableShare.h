#pragma once
// What a file's load takes of the rendering layer's tables of textures, vertex buffers
// and index buffers (4096 entries each; one past them is refused, and what it was to
// draw is never drawn). As with the load account's bound (LoadAccount.h), the loads
// come in an order and the first must not take what the later ones need: a file of a
// folder the engine walks leaves TablesKeptForGame entries of each table to the game's
// own files and its level, one of the game's own files at start-up leaves
// TablesKeptForLevel to the level's island, and whatever loads later leaves
// TablesKeptForEngine to what the engine itself makes as it runs. A file that would
// take more is refused, naming the file and the table, before that part of it is made.

#include <cstdint>
#include <filesystem>
#include <velmorand/LoadAccount.h>

namespace velmorand::graphics
{

inline constexpr uint32_t TablesKeptForGame = 2048;
inline constexpr uint32_t TablesKeptForLevel = 512;
inline constexpr uint32_t TablesKeptForEngine = 64;

// Entries of each table: what a load makes, or what it may still make.
struct TableUse
{
	uint64_t textures = 0;
	uint64_t vertexBuffers = 0;
	uint64_t indexBuffers = 0;
};

// The entries of each table that the load under way leaves to the loads to come.
[[nodiscard]] uint32_t TablesKept();
// What the load under way may still make of each table.
[[nodiscard]] TableUse TablesRoom();

// Takes `use` from `room`, or throws load::Refused naming the file when it does not
// fit ("<file>: it would make more vertex buffers than the 2011 of the 4096 it may
// still make: a folder's files leave 2048 of each table to the game's own files and
// its level").
void TakeTables(const TableUse& use, TableUse& room, const std::filesystem::path& file);
// The same against what the tables have room for now.
void CheckTables(const TableUse& use, const std::filesystem::path& file);

} // namespace velmorand::graphics
