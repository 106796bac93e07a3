#include "e2e/HostileLoads.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/PackBuilder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <velmorand/anm/ANMFile.h>
#include <velmorand/pack/PackFile.h>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{

// The sample game's pack at `file` with `bytes` of empty blocks after its own: each
// 36 bytes, a name and nothing else. Written a chunk at a time: a child's peak memory
// counts from what this process held when it started the child.
fs::path WithEmptyBlocks(const fs::path& file, std::size_t bytes)
{
	std::ofstream out(file, std::ios::binary | std::ios::app);
	std::vector<uint8_t> chunk;
	char name[32];
	for (std::size_t i = 0; i < bytes / 36; ++i)
	{
		std::snprintf(name, sizeof(name), "e%07zx", i);
		const auto block = BuildPackBlock({ name, {} });
		chunk.insert(chunk.end(), block.begin(), block.end());
		if (chunk.size() >= (1u << 20) || i + 1 == bytes / 36)
		{
			out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
			chunk.clear();
		}
	}
	return file;
}

// The sample game's pack at `file`, read.
void Open(pack::PackFile& pack, const fs::path& file)
{
	if (pack.Open(file) != pack::PackResult::Success)
	{
		throw std::runtime_error("cannot read the pack " + file.string());
	}
}

// The blocks of the pack at `file`, by name.
std::vector<PackBlockSpec> BlocksOf(const fs::path& file)
{
	pack::PackFile pack;
	Open(pack, file);
	std::vector<PackBlockSpec> blocks;
	for (const auto& block : pack.GetBlocks())
	{
		blocks.push_back({ std::string(block.name), { block.data.begin(), block.data.end() } });
	}
	return blocks;
}

std::vector<uint8_t>& Block(std::vector<PackBlockSpec>& blocks, const std::string& name)
{
	for (auto& block : blocks)
	{
		if (block.name == name)
		{
			return block.data;
		}
	}
	throw std::runtime_error("no block " + name);
}

// The sample game's animation pack with `count` more animations, each of `entries`
// frame table entries that all name one keyframe.
fs::path WithFrameTables(const fs::path& game, uint32_t count, uint32_t entries)
{
	const auto file = game / "Data/AllAnims.anm";
	pack::PackFile pack;
	Open(pack, file);
	auto animations = pack.GetAnimations();
	const auto crafted = BuildANMNamingOneKeyframe(entries);
	animations.insert(animations.end(), count, crafted);
	WriteBytes(file, BuildPack(AnimationPackBlocks(animations)));
	return file;
}

// The sample game's animation pack with `extra` more entries in its Body table, all
// naming its first animation's header, each with an empty Keldan block of its own: 44
// bytes an entry that would each make an animation.
fs::path WithBodyNamingOneHeader(const fs::path& game, uint32_t extra)
{
	const auto file = game / "Data/AllAnims.anm";
	auto blocks = BlocksOf(file);
	const auto& body = Block(blocks, "Body");
	const uint32_t count = ReadU32(body, 4);
	constexpr uint32_t kHeader = 84;
	const uint32_t headers = 8 + 8 * (count + extra);
	ByteWriter crafted;
	crafted.Text("MKJC", 4).U32(count + extra);
	for (uint32_t i = 0; i < count; ++i)
	{
		crafted.U32(headers + kHeader * i).U32(0);
	}
	for (uint32_t i = 0; i < extra; ++i)
	{
		crafted.U32(headers).U32(0);
	}
	for (uint32_t i = 0; i < count; ++i)
	{
		const uint32_t at = ReadU32(body, 8 + 8 * i);
		crafted.Bytes(std::span(body).subspan(at, kHeader));
	}
	Block(blocks, "Body") = crafted.Take();
	for (uint32_t i = 0; i < extra; ++i)
	{
		blocks.push_back({ "Keldan" + std::to_string(count + i), {} });
	}
	WriteBytes(file, BuildPack(blocks));
	return file;
}

// The sample game's mesh pack with its first mesh's submesh table made `entries`
// entries naming one header: refused from the count, as a mesh the pack cannot load
// ends start-up.
fs::path WithMeshTable(const fs::path& game, uint32_t entries)
{
	const auto file = game / "Data/AllMeshes.g3d";
	pack::PackFile pack;
	Open(pack, file);
	std::vector<std::vector<uint8_t>> meshes;
	for (const auto& mesh : pack.GetMeshes())
	{
		meshes.emplace_back(mesh.begin(), mesh.end());
	}
	meshes.front() = TableNamingOneHeader(std::move(meshes.front()), entries);
	auto blocks = BlocksOf(file);
	Block(blocks, "MESHES") = BuildMeshesBlock(meshes);
	WriteBytes(file, BuildPack(blocks));
	return file;
}

HostileLoad EmptyBlocks(std::string name, fs::path file)
{
	return {
		.name = std::move(name),
		// 64 MiB of blocks (1.9M): read, walked and sorted whole, uncharged, they hold
		// a quit for seconds. The file once and 68 bytes a block while they are
		// ordered: some 3.4 times the file, 4.5 as the game's peak shows it.
		.write = [file](const fs::path& game) { return WithEmptyBlocks(game / file, std::size_t { 64 } << 20); },
		.maxExtraKiB = 384 * 1024,
	};
}

// The sample game's mesh pack with more textures, each an INFO entry and a texture
// block, ids 7000 on.
fs::path WithTextures(const fs::path& game, const std::vector<PackTextureSpec>& textures)
{
	const auto file = game / "Data/AllMeshes.g3d";
	auto blocks = BlocksOf(file);
	const auto& info = Block(blocks, "INFO");
	std::vector<uint32_t> ids;
	for (uint32_t i = 0; i < ReadU32(info, 0); ++i)
	{
		ids.push_back(ReadU32(info, 4 + 8 * i));
	}
	uint32_t id = 0x7000;
	for (auto texture : textures)
	{
		texture.id = texture.blockHeaderId = id;
		ids.push_back(id);
		blocks.push_back({ TextureBlockName(id), BuildTextureBlock(texture) });
		++id;
	}
	Block(blocks, "INFO") = BuildInfoBlock(ids);
	WriteBytes(file, BuildPack(blocks));
	return file;
}

// Four textures that declare 16384 x 16384 DXT5 and hold no pixel bytes: 256 MiB each
// once zero-filled, more in all than the game's files may build.
fs::path WithHugeTextures(const fs::path& game)
{
	const PackTextureSpec texture { .fourCC = "DXT5", .width = 16384, .height = 16384 };
	return WithTextures(game, std::vector<PackTextureSpec>(4, texture));
}

// Two 64 x 64 DXT1 textures (2,048 bytes each) that hold none of their pixel bytes and
// 700 of them: zero-filled, as a stored pack may need.
fs::path WithShortTextures(const fs::path& game)
{
	const PackTextureSpec empty { .fourCC = "DXT1", .width = 64, .height = 64 };
	auto part = empty;
	part.pixels.assign(700, 0x5a);
	return WithTextures(game, { empty, part });
}

} // namespace

std::vector<HostileLoad> PackLoads()
{
	return {
		EmptyBlocks("MeshPackEmptyBlocks", "Data/AllMeshes.g3d"),
		EmptyBlocks("SoundPackEmptyBlocks", "Audio/Sfx/Sfx.sad"),
		EmptyBlocks("InfoDatEmptyBlocks", "Scripts/info.dat"),
		{
		    .name = "MeshPackEntryTableNamingOneSubmesh",
		    .write = [](const fs::path& game) { return WithMeshTable(game, 1u << 20); },
		    .maxExtraKiB = 24 * 1024,
		    .logHolds = { "Unable to load mesh 0 (Dummy): More submeshes than a mesh can have." },
		    .exitCode = 1,
		    .errHolds = "Unable to load mesh 0 (Dummy): More submeshes than a mesh can have.",
		},
		// The first two are zero-filled in memory not yet touched and charged; the third
		// passes the account, which refuses the pack and ends start-up.
		{
		    .name = "MeshPackTexturesWithoutPixels",
		    .write = WithHugeTextures,
		    .maxExtraKiB = 8 * 1024,
		    .logHolds = { "Unable to load AllMeshes.g3d: Invalid DDS header sizes. Texture 700",
		                  " of 268435456 pixel bytes, 0 of them in the pack: it would build more than a game's files "
		                  "may (512 MiB" },
		    .exitCode = 1,
		    .errHolds = "AllMeshes.g3d: Invalid DDS header sizes. Texture 700",
		},
		{
		    .name = "MeshPackShortTextures",
		    .write = WithShortTextures,
		    .maxExtraKiB = 8 * 1024,
		    .logLacks = { "Unable to load AllMeshes.g3d" },
		},
		// A frame table of 4M entries naming one keyframe (16 MB): read whole, each entry
		// a keyframe of 24 bytes while it is read, and made an animation of the two that
		// a time can sample.
		{
		    .name = "AnimationPackFrameTableNamingOneKeyframe",
		    .write = [](const fs::path& game) { return WithFrameTables(game, 1, 4u << 20); },
		    .maxExtraKiB = 128 * 1024,
		    .logLacks = { "Failed to open y3d animation" },
		},
		// A Body table of 64K entries more than it holds headers for (2.8 MB): refused
		// from its count, which ends start-up as an animation pack that does not read.
		{
		    .name = "AnimationPackBodyNamingOneHeader",
		    .write = [](const fs::path& game) { return WithBodyNamingOneHeader(game, 1u << 16); },
		    .maxExtraKiB = 16 * 1024,
		    .logHolds = { "Unable to load AllAnims.anm: Unrecognized Pack Block header." },
		    .exitCode = 1,
		    .errHolds = "Unrecognized Pack Block header.",
		},
		// Sixteen animations of 65,536 keyframes, all naming one (4 MB): each keyframe no
		// time can sample is left out, so each animation holds two.
		{
		    .name = "AnimationPackOfLongFrameTables",
		    .write = [](const fs::path& game) { return WithFrameTables(game, 16, 65536); },
		    .maxExtraKiB = 16 * 1024,
		},
		// The loose animation read at start-up, of 4M entries (16 MB): read as the pack's
		// are.
		{
		    .name = "LooseAnimationFrameTableNamingOneKeyframe",
		    .write =
		        [](const fs::path& game)
		    {
		        const auto file = game / "Data/Misc/coffre.anm";
		        WriteBytes(file, BuildANMNamingOneKeyframe(4u << 20));
		        return file;
		    },
		    .maxExtraKiB = 96 * 1024,
		    .logLacks = { "Failed to open y3d animation" },
		},
		// A sound pack of 6,000 samples of a byte each (4 MB of sample table): each a
		// sound of its own, its header read once.
		{
		    .name = "SoundPackOfManySamples",
		    .write =
		        [](const fs::path& game)
		    {
		        std::vector<SoundSampleSpec> samples;
		        for (uint32_t i = 0; i < 6000; ++i)
		        {
			        samples.push_back({ "s" + std::to_string(i) + ".wav", 22050, 0, 1000 + i, { 1 } });
		        }
		        const auto file = game / "Audio/Sfx/Sfx.sad";
		        WriteBytes(file, BuildPack(SoundPackBlocks(samples)));
		        return file;
		    },
		    .maxExtraKiB = 16 * 1024,
		},
		// A temple room's glows: 20,000 of them (4 MB), each made a light.
		{
		    .name = "TempleGlowsOfManyItems",
		    .write =
		        [](const fs::path& game)
		    {
		        const auto file = game / "Data/Citadel/engine/main.glw";
		        WriteBytes(file,
		                   BuildGLW(std::vector<GLWGlowSpec>(20000, GLWGlowSpec { "glow", 1, 1, 1, 0, 5, 0, 2 })));
		        return file;
		    },
		    .maxExtraKiB = 16 * 1024,
		},
	};
}

} // namespace velmorand::testing::e2e
