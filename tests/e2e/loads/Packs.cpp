#include "e2e/HostileLoads.h"
#include "fixtures/PackBuilder.h"

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{

// The sample game's pack at `file` with `bytes` of empty blocks after its own: each
// 36 bytes, a name and nothing else.
fs::path WithEmptyBlocks(const fs::path& file, std::size_t bytes)
{
	auto pack = ReadBytes(file);
	char name[16];
	for (std::size_t i = 0; i < bytes / 36; ++i)
	{
		std::snprintf(name, sizeof(name), "e%07zx", i);
		const auto block = BuildPackBlock({ name, {} });
		pack.insert(pack.end(), block.begin(), block.end());
	}
	WriteBytes(file, pack);
	return file;
}

HostileLoad EmptyBlocks(std::string name, fs::path file)
{
	return {
		.name = std::move(name),
		.write = [file](const fs::path& game) { return WithEmptyBlocks(game / file, std::size_t { 4 } << 20); },
		// 4 MiB of blocks: at most eight times that.
		.maxExtraKiB = 32 * 1024,
	};
}

// The sample game's mesh pack with four more textures, each an INFO entry and a
// texture block that declare a 16384 x 16384 DXT5 texture and hold no pixel bytes:
// 256 MiB each if the declared size were believed.
fs::path WithHugeTextures(const fs::path& game)
{
	const auto file = game / "Data/AllMeshes.g3d";
	const auto pack = ReadBytes(file);
	std::vector<PackBlockSpec> blocks;
	for (std::size_t position = 8; position + 36 <= pack.size();)
	{
		const auto size = ReadU32(pack, position + 32);
		const auto* name = reinterpret_cast<const char*>(pack.data() + position);
		blocks.push_back({ std::string(name, strnlen(name, 32)),
		                   { pack.begin() + static_cast<std::ptrdiff_t>(position + 36),
		                     pack.begin() + static_cast<std::ptrdiff_t>(position + 36 + size) } });
		position += 36 + size;
	}
	auto& info = blocks.front().data; // the mesh pack starts with "INFO"
	std::vector<uint32_t> ids;
	for (uint32_t i = 0; i < ReadU32(info, 0); ++i)
	{
		ids.push_back(ReadU32(info, 4 + 8 * i));
	}
	for (uint32_t id = 0x7000; id < 0x7004; ++id)
	{
		ids.push_back(id);
		PackTextureSpec texture { .id = id, .blockHeaderId = id, .fourCC = "DXT5", .width = 16384, .height = 16384 };
		blocks.insert(blocks.begin() + 1, { TextureBlockName(id), BuildTextureBlock(texture) });
	}
	info = BuildInfoBlock(ids);
	WriteBytes(file, BuildPack(blocks));
	return file;
}

} // namespace

std::vector<HostileLoad> PackLoads()
{
	return {
		EmptyBlocks("MeshPackEmptyBlocks", "Data/AllMeshes.g3d"),
		EmptyBlocks("SoundPackEmptyBlocks", "Audio/Sfx/Sfx.sad"),
		EmptyBlocks("InfoDatEmptyBlocks", "Scripts/info.dat"),
		{
		    .name = "MeshPackTexturesWithoutPixels",
		    .write = WithHugeTextures,
		    .maxExtraKiB = 8 * 1024,
		    .logHolds = { "Unable to load AllMeshes.g3d: Invalid DDS header sizes." },
		    .exitCode = 1,
		},
	};
}

} // namespace velmorand::testing::e2e
