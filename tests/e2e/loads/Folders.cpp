#include "e2e/HostileLoads.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/RealScaleGame.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <velmorand/cvvm/CVVMFile.h>
#include <velmorand/y3d/Y3DFile.h>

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

// The sample game's mesh pack with its first `count` meshes made `mesh`; with
// `plainOnly`, only those the level places nothing by (no door, footprint or extra
// metric).
fs::path WithPackMeshes(const fs::path& game, std::size_t count, const std::vector<uint8_t>& mesh,
                        bool plainOnly = false)
{
	const auto file = game / "Data/AllMeshes.g3d";
	ChangePackMeshes(file,
	                 [&](std::vector<std::vector<uint8_t>>& meshes)
	                 {
		                 for (std::size_t i = 0; i < std::min(count, meshes.size()); ++i)
		                 {
			                 y3d::Y3DFile original;
			                 const auto placing = static_cast<uint32_t>(y3d::Y3DMeshFlags::HasDoorPosition) |
			                                      static_cast<uint32_t>(y3d::Y3DMeshFlags::ContainsLandscapeFeature) |
			                                      static_cast<uint32_t>(y3d::Y3DMeshFlags::ContainsExtraMetrics);
			                 if (!plainOnly || (original.OpenFromBuffer(meshes[i]) == y3d::Y3DResult::Success &&
			                                    (static_cast<uint32_t>(original.GetFlags()) & placing) == 0))
			                 {
				                 meshes[i] = mesh;
			                 }
		                 }
	                 });
	return file;
}

// The sample game's mesh pack with its first `count` meshes made meshes of `submeshes`
// submeshes each.
fs::path WithManySubmeshMeshes(const fs::path& game, uint32_t count, uint32_t submeshes)
{
	return WithPackMeshes(game, count, NamingOneSubmesh(submeshes, 3));
}

// A mesh as the installation's own are made: `submeshes` of `vertices` vertices (as
// many triangles, the last ones levels of detail), a physics submesh (its hull's
// eight corners) and `skins` skins.
std::vector<uint8_t> InstalledMesh(uint32_t submeshes, uint32_t vertices, uint32_t skins)
{
	Y3DSpec spec;
	for (uint32_t k = 0; k < submeshes; ++k)
	{
		Y3DSubmeshSpec submesh;
		submesh.flags = 1u << (29 + std::min(k, 2u)); // its level of detail
		Y3DPrimitiveSpec primitive;
		primitive.skinId = skins != 0 ? k % skins : 0xFFFFFFFF;
		for (uint32_t i = 0; i < vertices; ++i)
		{
			const auto x = static_cast<float>(i % 37);
			const auto y = static_cast<float>(i / 37 % 29);
			primitive.vertices.push_back({ { x, y, static_cast<float>(k) }, { x / 37, y / 29 }, { 0, 1, 0 } });
		}
		for (uint32_t i = 0; i + 2 < vertices; ++i)
		{
			primitive.indices.insert(primitive.indices.end(), { static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1),
			                                                    static_cast<uint16_t>(i + 2) });
		}
		submesh.primitives.push_back(std::move(primitive));
		spec.submeshes.push_back(std::move(submesh));
	}
	Y3DSubmeshSpec physics;
	physics.flags = 1u << 13;
	Y3DPrimitiveSpec hull;
	for (uint32_t corner = 0; corner < 8; ++corner)
	{
		hull.vertices.push_back(
		    { { static_cast<float>(corner & 1), static_cast<float>(corner >> 1 & 1), static_cast<float>(corner >> 2) },
		      {},
		      { 0, 1, 0 } });
	}
	hull.indices = { 0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6 };
	physics.primitives.push_back(std::move(hull));
	spec.submeshes.push_back(std::move(physics));
	for (uint32_t k = 0; k < skins; ++k)
	{
		spec.skins.push_back({ k, static_cast<uint16_t>(0x0F0F + k) });
	}
	return BuildY3D(spec).bytes;
}

// The game's Data folder moved beside the game directory and linked from where it was,
// as an installation on another disk is: the game reads it through the link.
void LinkData(const fs::path& game)
{
	const auto real = game.parent_path() / "data-elsewhere";
	fs::rename(game / "Data", real);
	fs::create_directory_symlink(real, game / "Data");
}

// A challenge of 16M empty global names (16 MB): refused at its count for the account,
// before a name is made, the bound said in the line.
void ChallengePastTheAccount(const fs::path& game)
{
	CVVMImageBuilder image;
	image.globalCount = 16 << 20;
	image.Emit(Op(cvvm::Opcode::END));
	image.AddScript("LandControlAll", 0);
	auto bytes = image.Build();
	bytes.insert(bytes.begin() + 12, std::size_t { 16 } << 20, 0);
	WriteBytes(game / "Scripts/Quests/challenge.chl", bytes);
}

constexpr const char* kAccountRefusal = ": it would build more than a game's files may (512 MiB: 8 times the ";
constexpr const char* kAccountBound = " MiB of the files read, and at least 512 MiB)";

} // namespace

std::vector<HostileLoad> FolderLoads()
{
	std::vector<HostileLoad> rows;
	// 1,500 temple meshes of a few hundred bytes each, each inflating to a table of 4,096
	// entries naming one working submesh: more buffers than the rendering layer's tables
	// hold (15 meshes fill them), each refused, said once with the count.
	{
		HostileLoad row;
		row.name = "TempleMeshesOfManySubmeshes";
		row.write = [](const fs::path& game) {
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "many", ".zzz", 1500,
			               Compressed(NamingOneSubmesh(4096, 3)));
		};
		// The 65,000 submeshes built, each charged its 2.3 KiB.
		row.maxExtraKiB = 256 * 1024;
		// The files are walked in the folder's order, not their names'.
		row.logHolds = { ".zzz: it would make more vertex buffers than the 3770 of the 65535 it may still make\n",
			             "Data/Citadel/OutsideMeshes: 1484 more lines \"it would make more than the rendering layer's "
			             "tables hold\" were left out of the log" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// Nine temple meshes of 64 KB each, of 31 submeshes of 65535 vertices (62 MiB
	// inflated, 70 MB of vertex buffers each; 670 MiB more built if all were). They take
	// what the one account holds and the rest are refused, said once with the count; the
	// packs fit what is left, and the island stands on its own reserve, built and drawn
	// as without them.
	{
		HostileLoad row;
		row.name = "TempleMeshesPastTheAccount";
		row.write = [](const fs::path& game) {
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "full", ".zzz", 9,
			               Compressed(NamingOneSubmesh(31, 65535)));
		};
		// Within the account's bound (512 MiB), the file read beside what it builds (62 MiB)
		// and the sanitizers' own.
		row.maxExtraKiB = 640 * 1024;
		row.logHolds = { kAccountRefusal, kAccountBound,
			             "Data/Citadel/OutsideMeshes: 1 more line \"it would build more than a game's files may\" was "
			             "left out of the log" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 4,100 temple meshes of sixteen footprints each (a texture and a buffer each, more
	// than the rendering layer's tables hold): the tables fill, the rest are refused,
	// said once with the count; the mesh pack, read after them, then finds no room for
	// its meshes and start-up ends, as for any file refused, the table never met full
	// past the refusals.
	{
		HostileLoad row;
		row.name = "TempleMeshesTakingTheTextures";
		row.write = [](const fs::path& game)
		{
			// The quit comes as the walk begins: its first half alone takes seconds.
			FilesOf(game / "Data/Citadel/engine", "prints", ".zzz", 4100, Compressed(Footprints(16)));
			return game / "Data/Citadel/engine";
		};
		// The footprints, each charged its 3.8 KiB.
		row.maxExtraKiB = 384 * 1024;
		// The pack's first mesh finds no room, and start-up ends.
		const std::string refusal = "it would make more vertex buffers than the 0 of the 65535 it may still make";
		row.logHolds = { ".zzz: it would make more ", " of the 65535 it may still make\n",
			             "Data/Citadel/engine: 25 more lines \"it would make more than the rendering layer's tables "
			             "hold\" were left out of the log",
			             "Unable to load mesh 5 (AnimalDove1): " + refusal };
		row.logLacks = { "too many textures" };
		row.exitCode = 1;
		row.errHolds = refusal;
		rows.push_back(std::move(row));
	}
	// A creature mesh of a thousand submeshes (entries naming one) for each species and
	// look the sample game has none of: the first fill the buffer tables, the rest are
	// refused, and the packs' and the island's are all made.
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
		// 64,000 submeshes built, each charged its 2.3 KiB.
		row.maxExtraKiB = 256 * 1024;
		row.logHolds = { ".y3d: it would make more vertex buffers than the 560 of the 65535 it may still make\n",
			             "Data/CreatureMesh: 40 more lines \"it would make more than the rendering layer's tables "
			             "hold\" were left out of the log" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 66,000 raw textures of 6 x 6 texels (36 bytes each): the texture table fills, the
	// rest are refused, and the island's textures are made.
	{
		HostileLoad row;
		row.name = "RawTexturesTakingTheTextures";
		row.write = [](const fs::path& game)
		{
			FilesOf(game / "Data/Textures", "grey", ".raw", 66000, std::vector<uint8_t>(36, 0x80));
			return game / "Data/Textures";
		};
		// 65,000 textures, each charged its 4 KiB.
		row.maxExtraKiB = 384 * 1024;
		row.logHolds = { ".raw: it would make more textures than the 0 of the 65535 it may still make\n",
			             "Data/Textures: 800 more lines \"it would make more than the rendering layer's tables hold\" "
			             "were left out of the log" };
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
	// The mesh pack's first forty meshes made meshes of 2,000 submeshes each naming one:
	// the first fill the buffer tables, the next finds no room, and the pack is refused
	// as a damaged one.
	{
		HostileLoad row;
		row.name = "MeshPackOfMeshesTakingTheBuffers";
		row.write = [](const fs::path& game) { return WithManySubmeshMeshes(game, 40, 2000); };
		// 64,000 submeshes built, each charged its 2.3 KiB.
		row.maxExtraKiB = 256 * 1024;
		const std::string refusal = "it would make more vertex buffers than the";
		row.logHolds = { refusal, " of the 65535 it may still make\n" };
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
	// What an installation and the mods players add hold loads whole, whatever order its
	// files are read in: nothing of the account or the tables is kept for the files read
	// later. Every mesh of the pack of three levels of detail and a physics submesh (2,500
	// buffers of each kind, read before the creature folder).
	{
		HostileLoad row;
		row.name = "MeshPackOfFourSubmeshMeshes";
		row.write = [](const fs::path& game) { return WithPackMeshes(game, 10000, InstalledMesh(3, 300, 0), true); };
		row.maxExtraKiB = 64 * 1024;
		row.logLacks = { "it would", "Unable to load" };
		rows.push_back(std::move(row));
	}
	// Every mesh of the pack made one of a level of detail and a physics submesh, with no
	// extra metrics: the storage pits have no points for their pots, so each pit's line
	// is refused, naming the pack, the mesh and what it lacks, and the level goes on.
	{
		HostileLoad row;
		row.name = "MeshPackOfTwoSubmeshMeshes";
		row.write = [](const fs::path& game) { return WithPackMeshes(game, 626, InstalledMesh(1, 300, 0)); };
		row.maxExtraKiB = 64 * 1024;
		row.logHolds = {
			"] Scripts/Land1.txt:14: CREATE_ABODE: ",
			"/Data/AllMeshes.g3d: mesh 224 (BuildingEgyptianStoragePit) holds 0 extra metrics: a "
			"storage pit needs 6 to place its pots\n",
			"Scripts/Land1.txt: 1 more line \"extra metrics: a storage pit needs\" was left out of the log"
		};
		row.logLacks = { "invalid vector subscript" };
		rows.push_back(std::move(row));
	}
	// 90 temple meshes of a mod, of seven submeshes and 24 skins each (2,160 skins, 290
	// MiB built), in the folder read first: all of them, and every file after them.
	{
		HostileLoad row;
		row.name = "ModTempleMeshesOfAnInstallationsSize";
		row.write = [](const fs::path& game)
		{
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "mod_temple_", ".zzz", 90,
			               Compressed(InstalledMesh(6, 2000, 24)));
		};
		// What they build, charged.
		row.maxExtraKiB = 512 * 1024;
		row.logLacks = { "it would", "Unable to load" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// 300 interior meshes of a mod, of seven submeshes each (2,100 buffers of each kind)
	// beside the temple's rooms: all of them, and every file after them.
	{
		HostileLoad row;
		row.name = "ModInteriorMeshes";
		row.write = [](const fs::path& game) {
			return FilesOf(game / "Data/Citadel/engine", "mod_room_", ".zzz", 300,
			               Compressed(InstalledMesh(6, 300, 0)));
		};
		row.maxExtraKiB = 64 * 1024;
		row.logLacks = { "it would", "Unable to load" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// A mod past the account's floor in a real installation: 170 temple meshes of seven
	// submeshes and 24 skins each (4,080 textures, 600 MiB built), in the folder read
	// first, beside the installation's music (96 MB, played from its file, so that start-up
	// reads only its table). The bound follows what the files store, measured before the
	// first load; the tables hold more than a few thousand of each kind.
	{
		HostileLoad row;
		row.name = "ModPastTheFloorBesideTheMusic";
		row.write = [](const fs::path& game)
		{
			std::vector<SoundSampleSpec> tracks;
			for (uint32_t i = 0; i < 4; ++i)
			{
				tracks.push_back({ "Music\\track" + std::to_string(i) + ".mpg", 22050, 0, 0,
				                   std::vector<uint8_t>(std::size_t { 24 } << 20, static_cast<uint8_t>(0x55 + i)) });
			}
			WriteBytes(game / "Audio/Music/ModMusic.sad", BuildPack(SoundPackBlocks(tracks)));
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "mod_temple_", ".zzz", 170,
			               Compressed(InstalledMesh(6, 2000, 24)));
		};
		// What they build, charged (728 MiB at its peak under the sanitizers).
		row.maxExtraKiB = 1024 * 1024;
		row.logLacks = { "it would", "Unable to load" };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// The game's Data folder elsewhere, linked, with links back into it, to the game, to
	// the folder that holds both and to the root: the account's bound counts what the
	// folder stores, each file once, as it does where the folder is real (the sample's 4.1
	// MiB, the challenge's 16 MB and another level's island, which this level does not
	// read), and the measure opens the links' folder once, the quit coming as it does.
	{
		HostileLoad row;
		row.name = "ChallengePastTheAccountBesideALinkedData";
		row.write = [](const fs::path& game)
		{
			fs::copy_file(game / "Data/Landscape/Land1.lnd", game / "Data/Landscape/Land2.lnd");
			const auto links = game / "Data/Misc/links";
			fs::create_directories(links);
			fs::create_directory_symlink("../..", links / "data");
			fs::create_directory_symlink("../../..", links / "data-again");
			fs::create_directory_symlink(game, links / "game");
			fs::create_directory_symlink("/", links / "root");
			LinkData(game);
			ChallengePastTheAccount(game);
			return links;
		};
		row.loadedFile = "Data/Misc/links";
		row.mostLoads = 1;
		row.maxExtraKiB = 32 * 1024;
		row.logHolds = { "challenge.chl could not be loaded: the count 16777216 at byte 8, "
			             "in the global variable names: it would build more than a game's files may (512 MiB: 8 "
			             "times the 20.0 MiB of the files read" };
		rows.push_back(std::move(row));
	}
	// The meshes past the account beside a sky mesh with a 1 TB sparse tail (no disk
	// used): a file counts what it stores, so the tail raises no bound and they are
	// refused as without it.
	{
		HostileLoad row;
		row.name = "TempleMeshesPastTheAccountBesideASparseSky";
		row.write = [](const fs::path& game)
		{
			const auto sky = game / "Data/WeatherSystem/sky.y3d";
			fs::resize_file(sky, 1ull << 40);
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "full", ".zzz", 9,
			               Compressed(NamingOneSubmesh(31, 65535)));
		};
		row.maxExtraKiB = 640 * 1024;
		row.logHolds = { std::string(kAccountRefusal) + "4.1" + kAccountBound };
		row.drawsAsWithout = true;
		rows.push_back(std::move(row));
	}
	// After the folders took all the account holds, the level's own landscape, of 255
	// blocks spanning the grid (316 MiB at most), stands on the island's reserve.
	{
		HostileLoad row;
		row.name = "GridSpanningLandscapeAfterTheFoldersTookTheAccount";
		row.write = [](const fs::path& game)
		{
			WriteBytes(game / "Data/Landscape/Land1.lnd", GridSpanningIsland());
			return FilesOf(game / "Data/Citadel/OutsideMeshes", "full", ".zzz", 9,
			               Compressed(NamingOneSubmesh(31, 65535)));
		};
		// The account's bound, the island's reserve, and the sanitizers' own.
		row.maxExtraKiB = 1024 * 1024;
		// The bound counts the landscape, measured before the first folder is walked.
		row.logHolds = { std::string(kAccountRefusal) + "36.3" + kAccountBound };
		row.logLacks = { "LOAD_LANDSCAPE", "Failed to open lnd file" };
		rows.push_back(std::move(row));
	}
	return rows;
}

} // namespace velmorand::testing::e2e
