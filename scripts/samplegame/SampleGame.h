#pragma once
// The sample game generator's parts: each writes one kind of file into the game
// folder with the project's own writers and records what it wrote in the manifest,
// so tests can compute what the engine must make of it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmorand::samplegame
{

using Bytes = std::vector<uint8_t>;

constexpr size_t kInfoImageSize = 582022; // the version 1.2 object information

// How far the start level is scaled up (for benchmarks).
struct Scale
{
	uint32_t villagers = 0; // added villagers; with them villagers / 4 trees and villagers / 10 huts
};

// Throws std::runtime_error when the file cannot be written whole.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Mesh-pack indices the levels and info.dat refer to (entries of the mesh-name table).
namespace mesh
{
constexpr int32_t kCelticStoragePit = 224;
constexpr int32_t kNorseStoragePit = 229;
constexpr int32_t kCelticHut = 74; // BuildingCeltic1, the mesh with a physics submesh
constexpr int32_t kBoulder = 254;  // Boulder1Chalk, the mesh with a footprint
} // namespace mesh

// The files start-up needs and nothing more (one small mesh in the pack, no levels,
// no challenge), for test harnesses that write their own world on top.
void WriteStartUpOnly(const std::filesystem::path& game, const Bytes& info);

// Mesh and animation packs, fixed meshes, creature and temple meshes, glows, sky and raw textures.
void WriteMeshes(const std::filesystem::path& game, nlohmann::json& manifest);
// The landscape, the sample levels' footpath files.
void WriteLand(const std::filesystem::path& game, nlohmann::json& manifest);
// info.dat: infodatgen's image with the records the levels name added.
void WriteInfo(const std::filesystem::path& game, Bytes image, nlohmann::json& manifest);
// The start level, a second level and a playground.
void WriteLevels(const std::filesystem::path& game, const Scale& scale, nlohmann::json& manifest);
// Scripts/Quests/challenge.chl.
void WriteChallenge(const std::filesystem::path& game, nlohmann::json& manifest);
// Sound and music packs under Audio.
void WriteSounds(const std::filesystem::path& game, nlohmann::json& manifest);
// A creature body's morph data segment and its spec file under Data/Morph, for morphinspect.
void WriteMorph(const std::filesystem::path& game, nlohmann::json& manifest);

// The ground height the engine computes for a world position of the sample island.
float IslandHeight(float x, float z);

} // namespace velmorand::samplegame
