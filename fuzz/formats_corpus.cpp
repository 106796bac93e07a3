// Writes the seed files of the pack, y3d, lnd, anm, glw and footpath corpora from
// the test fixture builders: formats_corpus <fuzz/corpus folder>. Besides the
// valid files, each reader's corpus gets one file for every result code that a
// single change to a valid file reaches (a word set to a telling value, or the
// file cut short), so the fuzzer starts next to every check.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "velmorand/anm/ANMFile.h"
#include "velmorand/glw/GLWFile.h"
#include "velmorand/lnd/LNDFile.h"
#include "velmorand/pack/PackFile.h"
#include "velmorand/y3d/Y3DFile.h"

#include "fixtures/ANMBuilder.h"
#include "fixtures/AmplificationBuilder.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/LNDBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

using namespace velmorand::testing;

namespace
{

void Write(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
	std::filesystem::create_directories(folder);
	std::ofstream out(folder / name, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> SmallAnm(uint32_t time)
{
	ANMSpec spec;
	spec.name = "seed";
	spec.keyframes = {{time, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}}};
	return BuildANM(spec).bytes;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

using Reader = std::function<int(std::span<const uint8_t>)>;

// Tries single changes of each valid file and writes the first file found for every
// result code not yet seen, as "result-<code>.bin".
void SeedEveryResult(const std::filesystem::path& folder, const std::vector<std::vector<uint8_t>>& valid,
                     const Reader& read)
{
	std::map<int, std::vector<uint8_t>> found;
	const auto keep = [&](const std::vector<uint8_t>& bytes)
	{
		const int result = read(bytes);
		if (!found.contains(result))
		{
			found.emplace(result, bytes);
		}
	};
	for (const auto& file : valid)
	{
		keep(file);
		const auto size = static_cast<uint32_t>(file.size());
		for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 8)
		{
			keep(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
		}
		const uint32_t values[] = { 0, 1, 2, 3, 0x10, 0x7F, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, size / 2, size - 4, size - 1,
			                        size, size + 1 };
		// Large files (landscapes) hold their counts and offsets near the start and
		// their sections' sizes near the end; the bytes between are texels.
		const auto probed = [&](size_t at) { return file.size() <= 8192 || at < 4096 || at + 1024 >= file.size(); };
		for (size_t at = 0; at + 4 <= file.size(); at += 4)
		{
			if (!probed(at))
			{
				continue;
			}
			for (const uint32_t value : values)
			{
				auto changed = file;
				std::memcpy(changed.data() + at, &value, 4);
				keep(changed);
			}
		}
		for (size_t at = 0; at < file.size() && file.size() <= 8192; ++at)
		{
			auto changed = file;
			changed[at] ^= 0x20;
			keep(changed);
		}
	}
	found.erase(0); // the valid files are there already
	for (const auto& [result, bytes] : found)
	{
		Write(folder, "result-" + std::to_string(result) + ".bin", bytes);
	}
}

template <typename File> int ReadWith(std::span<const uint8_t> bytes)
{
	auto file = std::make_unique<File>();
	return static_cast<int>(file->OpenFromBuffer(bytes));
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: formats_corpus <fuzz/corpus folder>\n");
		return 1;
	}
	const std::filesystem::path root = argv[1];

	// Pack: empty, named blocks, a mesh pack, an animation pack and a sound pack.
	Write(root / "pack", "empty.pack", BuildPack({{"", {}}}));
	Write(root / "pack", "info.dat", BuildPack({{"Info", {1, 2, 3, 4}}, {"Other", {}}}));
	PackTextureSpec texture;
	texture.id = 0x1f;
	texture.blockHeaderId = 0x1f;
	texture.pixels.assign(8, 0x55);
	Write(root / "pack", "meshes.g3d",
	      BuildPack(MeshPackBlocks({texture}, {BuildY3D({}).bytes, std::vector<uint8_t>(8, 1)})));
	Write(root / "pack", "anims.anm", BuildPack(AnimationPackBlocks({SmallAnm(0), SmallAnm(40)})));
	Write(root / "pack", "sounds.sad", BuildPack(SoundPackBlocks({{"a.wav", 22050, 1, 0, {1, 2, 3}},
	                                                              {"b.mp3", 44100, 0, 0, {4, 5}}})));

	// Y3D: minimal, the sample mesh, a footprint with trailing blocks.
	Write(root / "y3d", "minimal.y3d", BuildY3D({}).bytes);
	auto sample = SampleY3DSpec();
	sample.skins.clear(); // skins make seeds of 128 KiB each
	Write(root / "y3d", "sample.y3d", BuildY3D(sample).bytes);
	Y3DSpec trailing;
	Y3DFootprintSpec footprint;
	footprint.width = 2;
	footprint.height = 1;
	footprint.entries = {{1, 2, {{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}}, {0x1234, 0x5678}, 3, 4, 5}};
	trailing.footprint = footprint;
	trailing.uv2 = std::vector<uint8_t> {1, 2, 3, 4};
	trailing.name = "name";
	trailing.extraMetrics = std::vector<std::array<float, 12>> {{}};
	Write(root / "y3d", "trailing.y3d", BuildY3D(trailing).bytes);

	// LND: the minimal file and one with every section.
	Write(root / "lnd", "minimal.lnd", BuildLND({}));
	Write(root / "lnd", "sections.lnd",
	      BuildLND({.blockRecords = 1, .countries = 1, .materials = 0, .lowResolutionTexelBytes = {4}, .trailingBytes = 3}));

	// ANM: header only and two keyframes.
	Write(root / "anm", "minimal.anm", BuildANM({}).bytes);
	ANMSpec two;
	two.keyframes = {{0, {{}, {}}}, {40, {{}}}};
	Write(root / "anm", "keyframes.anm", BuildANM(two).bytes);

	// GLW: empty and two glows.
	Write(root / "glw", "empty.glw", BuildGLW({}));
	Write(root / "glw", "two.glw", BuildGLW({{.name = "a"}, {.name = "b"}}));

	// Footpath: empty lists and the example with a shared back-reference.
	Write(root / "footpath", "empty.fot", FootpathWriter().U32(0).U32(0).Bytes());
	Write(root / "footpath", "example.fot", BuildFootpathExample());

	// Every result code a single change reaches, from the valid files above and a
	// mesh pack whose texture reads through each path.
	PackTextureSpec computed;
	computed.id = 2;
	computed.blockHeaderId = 2;
	computed.fourCC = "DXT5";
	computed.width = 8;
	computed.height = 4;
	computed.pixels.assign(32, 0x11);
	SeedEveryResult(root / "pack",
	                { ReadBytes(root / "pack" / "meshes.g3d"), BuildPack(MeshPackBlocks({ computed }, { { 1, 2 } })),
	                  ReadBytes(root / "pack" / "anims.anm"), ReadBytes(root / "pack" / "sounds.sad") },
	                ReadWith<velmorand::pack::PackFile>);
	SeedEveryResult(root / "y3d", { ReadBytes(root / "y3d" / "sample.y3d"), ReadBytes(root / "y3d" / "trailing.y3d") },
	                ReadWith<velmorand::y3d::Y3DFile>);
	SeedEveryResult(root / "lnd", { ReadBytes(root / "lnd" / "sections.lnd") }, ReadWith<velmorand::lnd::LNDFile>);
	SeedEveryResult(root / "anm", { ReadBytes(root / "anm" / "keyframes.anm") }, ReadWith<velmorand::anm::ANMFile>);
	SeedEveryResult(root / "glw", { ReadBytes(root / "glw" / "two.glw") }, ReadWith<velmorand::glw::GLWFile>);

	// Footpath files end in an exception or a logged checksum rather than a code:
	// one file for each way, and one footpath named again by back-references.
	Write(root / "footpath", "type-mismatch.fot", FootpathWriter().U32(1).NewThing(1, 2).Bytes());
	auto cut = BuildFootpathExample();
	cut.resize(cut.size() - 2);
	Write(root / "footpath", "cut-short.fot", cut);
	Write(root / "footpath", "wrong-checksum.fot",
	      FootpathWriter().U32(0).U32(1).U32(1).U32(1).U32(0).Checksum(5).U32(0).U8(0).U32(0).U32(0).Bytes());
	Write(root / "footpath", "index-beyond.fot", FootpathWriter().U32(0).U32(2).U32(7).U32(0).Bytes());
	FootpathWriter shared;
	shared.U32(0).U32(21).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(8);
	for (uint32_t i = 0; i < 8; ++i)
	{
		shared.Node(2 + i, i, i, 1.0f);
	}
	shared.U32(0);
	for (int i = 0; i < 20; ++i)
	{
		shared.U32(1);
	}
	Write(root / "footpath", "named-again.fot", shared.Bytes());

	// Files that name one stretch of their bytes many times: a keyframe body, a
	// skin, a sound range, a footpath and a link.
	Write(root / "anm", "shared-body.anm", BuildSharedBodyANM(64, 16));
	Write(root / "y3d", "repeated-skin.y3d", BuildRepeatedSkinY3D(16));
	Write(root / "pack", "overlapping.sad", BuildOverlappingSoundPack(8, std::vector<uint8_t>(64, 0x5A), 4));
	Write(root / "footpath", "back-references.fot", BuildBackReferenceFootpaths(8, 32, 4, 8));
	return 0;
}
