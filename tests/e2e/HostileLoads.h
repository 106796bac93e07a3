#pragma once
// Crafted files of every kind the game loads, each put into a copy of the sample
// game: many tiny items (empty names, zero-size entries, entries that name one record
// again, declared sizes the bytes do not hold) in a few MB. The load-bounds suite runs
// the real start-up and level load on each and checks what it costs in memory against
// the same game without it, that a quit during its load is obeyed within a second,
// that its log stays bounded and that it is played or refused as it must be.

#include "fixtures/TestSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmorand::testing::e2e
{

struct HostileLoad
{
	std::string name; // letters, digits and underscores: the test's name
	// Writes the crafted file into the game folder (a copy of the sample game) and
	// returns the file whose load the quit is sent during.
	std::function<std::filesystem::path(const std::filesystem::path& game)> write;
	// The load of that file is under way once this has happened to it so many times.
	FileWatch::Event under = FileWatch::Event::Opened;
	uint32_t times = 1;
	// What the file may cost above the same game without it: memory at its peak, and
	// bytes of log.
	long maxExtraKiB = 0;
	std::size_t maxExtraLogBytes = 64 * 1024;
	// Parts of lines the log must hold (the refusal, the counted lines ...).
	std::vector<std::string> logHolds;
	// A file of the game that each load opens once, and the most loads of it the run may
	// make: the run is ended as soon as it opens the file once more, and fails.
	std::string loadedFile;
	uint32_t mostLoads = 0;
	// Parts of lines the log must not hold.
	std::vector<std::string> logLacks;
	// Whether the first frame shows what it shows without the file: the island, the
	// packs' meshes and their textures all made.
	bool drawsAsWithout = false;
	// How the run ends: its exit code and a part of its standard error ("" for any).
	int exitCode = 0;
	std::string errHolds;
};

// A Y3D mesh made into one whose submesh table has `entries` entries, all naming one
// empty submesh header (no primitives, no bones) added at its end: a few bytes an
// entry that stood for a submesh made, and a line logged, each.
std::vector<uint8_t> TableNamingOneHeader(std::vector<uint8_t> mesh, uint32_t entries);

// The rows of each kind of file, from its own source file.
std::vector<HostileLoad> MeshLoads();      // Y3D meshes: temple, mesh pack, creatures, fixed, sky
std::vector<HostileLoad> PackLoads();      // packs, their textures, sounds and info.dat
std::vector<HostileLoad> ChallengeLoads(); // the challenge image
std::vector<HostileLoad> LevelLoads();     // level scripts, landscapes, footpaths, animations
std::vector<HostileLoad> FolderLoads();    // many files of the folders start-up walks, the game's account

} // namespace velmorand::testing::e2e
