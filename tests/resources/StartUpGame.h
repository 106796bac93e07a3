/*
 * Writes a small game folder to disk for the start-up tests and keeps the mesh pack's content in
 * memory, where a test can change it. The owner sets root first, then calls Build, which runs the
 * generator and writes its own files after it. The pack lists are read only during Build, so a
 * change to them needs another Build to reach the disk. Write replaces or adds a single file,
 * which is how tests damage a folder already built.
 */
#pragma once
// A game folder with one file of every kind start-up loads, and one broken file of
// most kinds, on top of what the sample-game generator writes.

#include "fixtures/ANMBuilder.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace velmorand::testing
{

// Moving the triangle along x makes meshes that differ: TriangleY3D(2) spans x from 2 to 3.
inline std::vector<uint8_t> TriangleY3D(float x = 0)
{
	Y3DSpec spec;
	Y3DSubmeshSpec submesh;
	Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { x, 0, 0 } }, { { x + 1, 0, 0 } }, { { x, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	submesh.primitives = { primitive };
	spec.submeshes = { submesh };
	return BuildY3D(spec).bytes;
}

// The result is the inflated length in four bytes, in the machine's byte order, followed by the
// zlib stream.
inline std::vector<uint8_t> CompressedY3D(const std::vector<uint8_t>& mesh)
{
	// compressBound gives the worst case. compress then sets size to the length it really wrote,
	// so the buffer can be cut only after that call.
	uLongf size = compressBound(static_cast<uLong>(mesh.size()));
	std::vector<uint8_t> out(4 + size);
	const auto stated = static_cast<uint32_t>(mesh.size());
	std::memcpy(out.data(), &stated, 4);
	EXPECT_EQ(compress(out.data() + 4, &size, mesh.data(), static_cast<uLong>(mesh.size())), Z_OK);
	out.resize(4 + size);
	return out;
}

inline std::vector<uint8_t> TextBytes(const std::string& text)
{
	return { text.begin(), text.end() };
}

struct StartUpGame
{
	// The mesh pack's content: meshes and textures.
	std::vector<std::vector<uint8_t>> packMeshes { TriangleY3D(), TriangleY3D(2) };
	std::vector<PackTextureSpec> packTextures { PackTextureSpec {
		.id = 0x2a, .blockHeaderId = 0x2a, .pixels = std::vector<uint8_t>(8, 1) } };

	// Parent folders are made first, so a path may lie in a folder that does not exist yet.
	void Write(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) const
	{
		std::filesystem::create_directories((root / relative).parent_path());
		WriteBytes(root / relative, bytes);
	}

	void Build()
	{
		// A failed ASSERT returns from Build alone, which is why Build returns void; the caller
		// carries on.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", root.string() }).exitCode, 0);
		WriteWeatherSystem(root);
		std::filesystem::create_directories(root / "Scripts/Quests");
		WriteText(root / "Scripts/Land1.txt", "");
		WriteText(root / "Scripts/Quests/challenge.chl", "");
		const auto compressed = CompressedY3D(TriangleY3D());

		Write("Data/AllMeshes.g3d", BuildPack(MeshPackBlocks(packTextures, packMeshes)));
		ANMSpec animation;
		animation.keyframes = { { 0, { {} } } };
		Write("Data/AllAnims.anm",
		      BuildPack(AnimationPackBlocks({ BuildANM(animation).bytes, BuildANM(animation).bytes })));

		Write("Data/Citadel/OutsideMeshes/gate.zzz", compressed);
		Write("Data/Citadel/OutsideMeshes/upper.ZZZ", compressed);
		// The first four bytes stand where the length goes: 1, 2, 3, 4 read as little-endian give
		// 67305985, which is refused as too large to inflate.
		Write("Data/Citadel/OutsideMeshes/broken.zzz", { 1, 2, 3, 4, 5, 6 });
		Write("Data/Citadel/engine/hall.zzz", compressed);
		Write("Data/Citadel/engine/halllo_y3d.zzz", compressed);
		Write("Data/Citadel/engine/hall.glw", BuildGLW({ {}, {} }));
		// One item under a stated count of 3, which is logged as fewer than expected.
		Write("Data/Citadel/engine/broken.glw", BuildGLW({ {} }, 3));

		Write("Data/CreatureMesh/C_Cow_Base.y3d", TriangleY3D());
		Write("Data/CreatureMesh/c_lion_evil.y3d", { 1, 2, 3 });

		Write("Scripts/Land2.txt", TextBytes("LOAD_LANDSCAPE(\"Data\\\\Landscape\\\\Land2.lnd\")\n"));
		Write("Scripts/InfoScript2.txt", TextBytes("LOAD_LANDSCAPE(\"x\")\n"));
		Write("Scripts/notes.txt", TextBytes("just words\n"));
		Write("Scripts/Playgrounds/Play1.txt", TextBytes("START_GAME_MESSAGE(\"Play\")\nLOAD_LANDSCAPE(\"x\")\n"));

		SoundSampleSpec hit { .name = "sfx\\hit.wav", .unknown260 = 11, .data = { 1, 2 } };
		SoundSampleSpec miss { .name = "sfx\\miss.wav", .unknown260 = 12, .data = { 3 } };
		// Without data this sample stops the reading of its pack, so the late one behind it is not
		// loaded.
		SoundSampleSpec empty { .name = "sfx\\empty.wav", .unknown260 = 13 };
		SoundSampleSpec late { .name = "sfx\\late.wav", .unknown260 = 14, .data = { 4 } };
		Write("Audio/Sfx/effects.sad", BuildPack(SoundPackBlocks({ hit, miss, empty, late })));
		Write("Audio/Music/theme.sad", BuildPack(SoundPackBlocks({ { .name = "music\\theme.mpg", .data = { 9 } } })));
		Write("Audio/silent.sad", BuildPack({ { "Other", { 1 } } }));
		Write("Audio/broken.sad", { 'n', 'o' });

		Write("Data/Textures/sky.RAW", std::vector<uint8_t>(65536, 1));
		Write("Data/Textures/odd.raw", std::vector<uint8_t>(1000, 1));
		Write("Data/Textures/readme.txt", { 1 });
	}

	// Empty until the owner sets it.
	std::filesystem::path root;
};

} // namespace velmorand::testing
