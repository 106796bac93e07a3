#pragma once
// What a file's load takes of the rendering layer's tables of textures, vertex buffers
// and index buffers (65535 entries each, as many as its 16-bit handles name; one past
// them is refused, and what it was to draw is never drawn). A real installation and
// its mods make a few thousand of each: what bounds them is the load account. Files
// that make many entries of few bytes each could still fill a table, so each keeps
// TablesKeptFromFiles entries that no game file takes, whatever order they load in:
// the level's island (at most 5 textures and MaxLandscapeBlocks vertex buffers, one
// island at a time) and the few the engine itself makes as it runs. A file that would
// take more is refused, naming the file and the table, before that part of it is made.

#include <cstdint>
#include <filesystem>
#include <velmorand/LoadAccount.h>

namespace velmorand::graphics
{

inline constexpr uint32_t TablesKeptFromFiles = 320;

// Entries of each table: what a load makes, or what it may still make.
struct TableUse
{
	uint64_t textures = 0;
	uint64_t vertexBuffers = 0;
	uint64_t indexBuffers = 0;
};

// Whose load takes the entries: a game file's, or the level's island's.
enum class TableTaker : uint8_t
{
	File,
	Island,
};

// What a load may still make of each table.
[[nodiscard]] TableUse TablesRoom(TableTaker taker = TableTaker::File);

// The entries the island that stands holds, from its build until it goes: its part of
// what the tables keep from files.
class IslandTables
{
public:
	IslandTables() = default;
	IslandTables(const IslandTables&) = delete;
	IslandTables& operator=(const IslandTables&) = delete;
	~IslandTables();
	void Hold(const TableUse& use);

private:
	TableUse _held;
};

// Takes `use` from `room`, or throws load::Refused naming the file when it does not
// fit ("<file>: it would make more vertex buffers than the 2011 of the 65535 it may
// still make").
void TakeTables(const TableUse& use, TableUse& room, const std::filesystem::path& file);
// The same against what the tables have room for now.
void CheckTables(const TableUse& use, const std::filesystem::path& file);

} // namespace velmorand::graphics
