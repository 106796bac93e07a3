#include "e2e/HostileLoads.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <velmorand/pack/PackFile.h>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{

// A mesh of `entries` 1 x 1 footprints of one triangle each: a texture, a buffer and
// a mesh each.
std::vector<uint8_t> Footprints(uint32_t entries)
{
	Y3DFootprintSpec footprint;
	footprint.width = 1;
	footprint.height = 1;
	Y3DFootprintEntrySpec entry;
	entry.triangles = { { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 } };
	entry.pixels = { 0xF00F };
	footprint.entries.assign(entries, entry);
	Y3DSpec spec;
	spec.footprint = footprint;
	return BuildY3D(spec).bytes;
}

// A mesh of `entries` 1 x 1 footprint entries without triangles, the entries written
// as the one the builder lays out, copied.
std::vector<uint8_t> ManyFootprints(uint32_t entries)
{
	Y3DFootprintSpec footprint;
	footprint.width = 1;
	footprint.height = 1;
	footprint.entries.push_back({ .pixels = { 0xF00F } });
	Y3DSpec spec;
	spec.footprint = footprint;
	const auto built = BuildY3D(spec);
	const auto& one = built.bytes;
	const std::size_t entriesAt = built.layout.footprint + 24;
	constexpr std::size_t kEntry = 26;
	std::vector<uint8_t> bytes(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(entriesAt));
	bytes.reserve(entriesAt + std::size_t { entries } * kEntry + 12);
	for (uint32_t i = 0; i < entries; ++i)
	{
		bytes.insert(bytes.end(), one.begin() + static_cast<std::ptrdiff_t>(entriesAt),
		             one.begin() + static_cast<std::ptrdiff_t>(entriesAt + kEntry));
	}
	// The footer follows the entries, which the size field states 16 bytes more of.
	bytes.insert(bytes.end(), one.end() - 12, one.end());
	PatchU32(bytes, built.layout.footprint, entries);
	PatchU32(bytes, built.layout.footprint + 8, static_cast<uint32_t>(std::size_t { entries } * kEntry + 16));
	PatchU32(bytes, 8, static_cast<uint32_t>(bytes.size()));
	return bytes;
}

// `count` more files in a folder of the game, each `bytes`, the middle one returned:
// the quit comes while the folder is walked.
fs::path FilesOf(const fs::path& folder, const std::string& stem, const std::string& extension, uint32_t count,
                 const std::vector<uint8_t>& bytes)
{
	fs::path middle;
	for (uint32_t i = 0; i < count; ++i)
	{
		const auto file = folder / (stem + std::to_string(i) + extension);
		WriteBytes(file, bytes);
		if (i == count / 2)
		{
			middle = file;
		}
	}
	return middle;
}

// The sample game's mesh pack with its first `count` meshes made meshes of `submeshes`
// submeshes each.
fs::path WithManySubmeshMeshes(const fs::path& game, uint32_t count, uint32_t submeshes)
{
	const auto file = game / "Data/AllMeshes.g3d";
	pack::PackFile pack;
	if (pack.Open(file) != pack::PackResult::Success)
	{
		throw std::runtime_error("cannot read the pack " + file.string());
	}
	std::vector<PackBlockSpec> blocks;
	for (const auto& block : pack.GetBlocks())
	{
		blocks.push_back({ std::string(block.name), { block.data.begin(), block.data.end() } });
	}
	std::vector<std::vector<uint8_t>> meshes;
	for (const auto& mesh : pack.GetMeshes())
	{
		meshes.emplace_back(mesh.begin(), mesh.end());
	}
	std::fill_n(meshes.begin(), std::min<std::size_t>(count, meshes.size()), NamingOneSubmesh(submeshes, 3));
	for (auto& block : blocks)
	{
		if (block.name == "MESHES")
		{
			block.data = BuildMeshesBlock(meshes);
		}
	}
	WriteBytes(file, BuildPack(blocks));
	return file;
}

constexpr const char* kAccountRefusal = ": it would build more than a game's files may (512 MiB: 8 times the ";
constexpr const char* kFolderShare =
    "MiB of the files read, and at least 512 MiB; a folder's files leave 256 MiB of it to the game's own files and "
    "its level)";

} // namespace

std::vector<HostileLoad> FolderLoads()
{
	std::vector<HostileLoad> rows;
	// 1,500 temple meshes of a few hundred bytes each, each inflating to a table of 4,096
	// entries naming one working submesh: more buffers than a folder's files may make,
	// each refused, said once with the count.
	{
		HostileLoad row;
		row.name = "TempleMeshesOfManySubmeshes";
		row.write = [](const fs::path& game) {
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "many", ".zzz", 1500,
			               Compressed(NamingOneSubmesh(4096, 3)));
		};
		row.maxExtraKiB = 64 * 1024;
		// The files are walked in the folder's order, not their names'.
		row.logHolds = { ".zzz: it would make more vertex buffers than the ",
			             " of the 4096 it may still make: a folder's files leave 2048 of each table to the game's own "
			             "files and its level",
			             "Data/Citadel/OutsideMeshes: 1499 more lines \"it would make more than the rendering layer's "
			             "tables hold\" were left out of the log" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// Nine temple meshes of 64 KB each, of 31 submeshes of 65535 vertices (62 MiB
	// inflated, 70 MB of vertex buffers each; 670 MiB more built if all were). A
	// folder's files take their share of the one account and the rest are refused, said
	// once with the count; the island and the packs are built and drawn as without them.
	{
		HostileLoad row;
		row.name = "TempleMeshesPastTheAccount";
		row.write = [](const fs::path& game) {
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "full", ".zzz", 9,
			               Compressed(NamingOneSubmesh(31, 65535)));
		};
		// Within the account's bound: the folder's share, the file read beside what it
		// builds, and the sanitizers' own.
		row.maxExtraKiB = 512 * 1024;
		row.logHolds = {
			kAccountRefusal, kFolderShare,
			"Data/Citadel/OutsideMeshes: 5 more lines \"it would build more than a game's files may\" were "
			"left out of the log"
		};
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 300 temple meshes of sixteen footprints each (4,800 textures, more than the
	// rendering layer's table holds): a folder's files take half of each table, the rest
	// are refused, and the packs' and the island's textures are all made.
	{
		HostileLoad row;
		row.name = "TempleMeshesTakingTheTextures";
		row.write = [](const fs::path& game)
		{ return FilesOf(game / "Data/Citadel/engine", "prints", ".zzz", 300, Compressed(Footprints(16))); };
		row.maxExtraKiB = 64 * 1024;
		row.logHolds = {
			"it would make more textures than the",
			"a folder's files leave 2048 of each table to the game's own files and its level",
			"more lines \"it would make more than the rendering layer's tables hold\" were left out of the "
			"log"
		};
		row.logLacks = { "too many textures" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// A creature mesh of a thousand submeshes (entries naming one) for each species and
	// look the sample game has none of: the first take a folder's share of the buffers,
	// the rest are refused, and the packs' and the island's are all made.
	{
		HostileLoad row;
		row.name = "CreatureMeshesTakingTheBuffers";
		row.write = [](const fs::path& game)
		{
			const char* species[] { "A_Tiger2",   "C_Leopard",       "C_Wolf",        "A_Horse",
				                    "C_Tortoise", "C_Zebra",         "A_Bear_Boned",  "C_Polar_Bear",
				                    "C_Sheep",    "C_Chimp",         "A_Greek_Boned", "C_Mandrill_Boned",
				                    "C_Rhino",    "C_Gorilla_Boned", "C_Ape_Boned" };
			const char* looks[] { "Base", "Good", "Evil", "Strong", "Weak", "Fat", "Thin" };
			const auto mesh = NamingOneSubmesh(1000, 3);
			fs::path middle;
			for (const char* one : species)
			{
				for (const char* look : looks)
				{
					const auto file = game / "Data/CreatureMesh" / (std::string(one) + "_" + look + ".y3d");
					WriteBytes(file, mesh);
					middle = middle.empty() && std::string(one) == "C_Sheep" ? file : middle;
				}
			}
			return middle;
		};
		row.maxExtraKiB = 64 * 1024;
		row.logHolds = { ".y3d: it would make more vertex buffers than the",
			             "a folder's files leave 2048 of each table to the game's own files and its level",
			             "Data/CreatureMesh: 103 more lines \"it would make more than the rendering layer's tables "
			             "hold\" were left out of the log" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 3,000 raw textures of 6 x 6 texels (36 bytes each): a folder's files take half of
	// the texture table, the rest are refused, and the island's textures are made.
	{
		HostileLoad row;
		row.name = "RawTexturesTakingTheTextures";
		row.write = [](const fs::path& game)
		{ return FilesOf(game / "Data/Textures", "grey", ".raw", 3000, std::vector<uint8_t>(36, 0x80)); };
		row.maxExtraKiB = 64 * 1024;
		row.logHolds = { ".raw: it would make more textures than the",
			             "a folder's files leave 2048 of each table to the game's own files and its level",
			             "Data/Textures: 967 more lines \"it would make more than the rendering layer's tables "
			             "hold\" were left out of the log" };
		row.logLacks = { "too many textures" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// One 65 KB temple mesh of 2.58M 1 x 1 footprint entries (26 bytes each, within
	// what a temple mesh may inflate to): more than a mesh has, refused before an entry
	// is read.
	{
		HostileLoad row;
		row.name = "TempleMeshOfMillionsOfFootprints";
		row.write = [](const fs::path& game)
		{
			const auto file = game / "Data/Citadel/OutsideMeshes/prints.zzz";
			WriteBytes(file, Compressed(ManyFootprints(2580000)));
			return file;
		};
		// The inflated bytes, at most the size a temple mesh may state.
		row.maxExtraKiB = 80 * 1024;
		row.logHolds = { "prints.zzz: More footprints than a mesh can have." };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// The mesh pack's first four meshes made meshes of 2,000 submeshes each naming one:
	// the first takes its buffers, the next would leave the level fewer than it needs,
	// and the pack is refused as a damaged one.
	{
		HostileLoad row;
		row.name = "MeshPackOfMeshesTakingTheBuffers";
		row.write = [](const fs::path& game) { return WithManySubmeshMeshes(game, 4, 2000); };
		row.maxExtraKiB = 32 * 1024;
		const std::string refusal = "it would make more vertex buffers than the";
		row.logHolds = { refusal, "the game's own files leave 512 of each table to the level" };
		row.exitCode = 1;
		row.errHolds = refusal;
		rows.push_back(std::move(row));
	}
	// Three landscape lines of a landscape spanning the grid: each replaces the one
	// before, so one footprint frame buffer of 256 MiB stands at a time.
	{
		HostileLoad row;
		row.name = "LevelOfGridSpanningLandscapes";
		row.write = [](const fs::path& game)
		{
			const auto landscape = game / "Data/Landscape/Land1.lnd";
			WriteBytes(landscape, GridSpanningIsland());
			const auto level = game / "Scripts/Land1.txt";
			const std::string line = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n";
			WriteText(level, line + line + line + ReadText(level));
			return landscape;
		};
		row.maxExtraKiB = 400 * 1024;
		rows.push_back(std::move(row));
	}
	// Folders of many small files of the other kinds the engine walks: each file is
	// built and charged, the game's memory stays within a few MB of what it holds
	// without them, and the quit comes while the folder is walked. 10,000 campaign
	// levels of one landscape line each.
	{
		HostileLoad row;
		row.name = "LevelsOfAFolder";
		row.write = [](const fs::path& game)
		{
			const std::string line = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n";
			return FilesOf(game / "Scripts", "level", ".txt", 10000, std::vector<uint8_t>(line.begin(), line.end()));
		};
		row.maxExtraKiB = 64 * 1024;
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 5,000 sound packs of one sample each, in a folder of their own below Audio.
	{
		HostileLoad row;
		row.name = "SoundPacksOfAFolder";
		row.write = [](const fs::path& game)
		{
			return FilesOf(game / "Audio/Many", "pack", ".sad", 5000,
			               BuildPack(SoundPackBlocks({ { "s.wav", 22050, 0, 1, { 1 } } })));
		};
		row.maxExtraKiB = 64 * 1024;
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 5,000 glow files of one glow each beside the temple's rooms.
	{
		HostileLoad row;
		row.name = "TempleGlowsOfAFolder";
		row.write = [](const fs::path& game)
		{
			return FilesOf(game / "Data/Citadel/engine", "room", ".glw", 5000,
			               BuildGLW({ GLWGlowSpec { "glow", 1, 1, 1, 0, 5, 0, 2 } }));
		};
		row.maxExtraKiB = 64 * 1024;
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	return rows;
}

} // namespace velmorand::testing::e2e
