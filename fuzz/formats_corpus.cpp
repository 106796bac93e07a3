// Writes the seed files of the pack, y3d, lnd, anm, glw and footpath corpora from
// the test fixture builders: formats_corpus <fuzz/corpus folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/ANMBuilder.h"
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
	return 0;
}
