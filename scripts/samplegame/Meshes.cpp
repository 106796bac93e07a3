// The meshes, animations, glows and textures start-up loads: every one a small
// box or dome made here, coloured through a handful of pack textures.

#include "3D/MeshNames.h"
#include "SampleGame.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <velmorand/anm/ANMFile.h>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace velmorand::testing;

namespace velmorand::samplegame
{
namespace
{

// Submesh flags: bit 29 marks the first level of detail, the one drawn; bit 13 a
// physics hull, never drawn.
constexpr uint32_t kFirstDetailLevel = 0x20000000;
constexpr uint32_t kPhysics = 0x2000;

// Pack texture ids: one solid colour per kind of mesh, and the ocean's own two.
enum TextureId : uint32_t
{
	kBuildingTexture = 1,
	kTreeTexture = 2,
	kPersonTexture = 3,
	kRockTexture = 4,
	kObjectTexture = 5,
	kWaterDiffuse = 0xd891269b,
	kWaterAlpha = 0xe6805b8e,
};

uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b)
{
	return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A 4 x 4 DXT1 texture of one colour: both end points the colour, every index 0.
PackTextureSpec SolidTexture(uint32_t id, uint8_t r, uint8_t g, uint8_t b)
{
	PackTextureSpec texture;
	texture.id = id;
	texture.blockHeaderId = id;
	const uint16_t colour = Rgb565(r, g, b);
	texture.pixels = { static_cast<uint8_t>(colour),
		               static_cast<uint8_t>(colour >> 8),
		               static_cast<uint8_t>(colour),
		               static_cast<uint8_t>(colour >> 8),
		               0,
		               0,
		               0,
		               0 };
	return texture;
}

// A closed box standing on the ground (y from 0 to the height), 24 vertices with
// face normals, every triangle in both windings so no culling hides it.
Y3DPrimitiveSpec Box(std::array<float, 3> size, uint32_t skin)
{
	struct Face
	{
		std::array<float, 3> normal;
		std::array<std::array<float, 3>, 4> corners; // of the unit cube, around the face
	};
	static constexpr std::array<Face, 6> kFaces { {
		{ { 1, 0, 0 }, { { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 }, { 1, 0, 1 } } } },
		{ { -1, 0, 0 }, { { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 0, 1, 0 } } } },
		{ { 0, 1, 0 }, { { { 0, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 1, 0 } } } },
		{ { 0, -1, 0 }, { { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } } } },
		{ { 0, 0, 1 }, { { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } } } },
		{ { 0, 0, -1 }, { { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } } } },
	} };
	static constexpr std::array<std::array<float, 2>, 4> kUv { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } } };
	Y3DPrimitiveSpec box;
	box.skinId = skin;
	for (const auto& face : kFaces)
	{
		const auto base = static_cast<uint16_t>(box.vertices.size());
		for (size_t k = 0; k < 4; ++k)
		{
			const auto& c = face.corners[k];
			box.vertices.push_back(
			    { { (c[0] - 0.5f) * size[0], c[1] * size[1], (c[2] - 0.5f) * size[2] }, kUv[k], face.normal });
		}
		for (const uint16_t i : { 0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2 })
		{
			box.indices.push_back(static_cast<uint16_t>(base + i));
		}
	}
	return box;
}

Y3DSpec BoxSpec(std::array<float, 3> size, uint32_t skin)
{
	Y3DSpec spec;
	spec.submeshes.push_back({ kFirstDetailLevel, { Box(size, skin) }, {} });
	spec.boxCenter = { 0, size[1] / 2, 0 };
	spec.boxSize = size;
	spec.boxDiagonal = std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
	return spec;
}

// Size and colour of a pack mesh from the kind its name tells.
Y3DSpec PackMeshSpec(size_t index, std::string_view name)
{
	const auto starts = [&](std::string_view prefix) { return name.starts_with(prefix); };
	const auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
	if (starts("Building"))
	{
		if (has("VillageCentre"))
		{
			return BoxSpec({ 10, 9, 10 }, kBuildingTexture);
		}
		if (has("StoragePit"))
		{
			return BoxSpec({ 7, 3, 7 }, kBuildingTexture);
		}
		return BoxSpec({ 7, 6, 7 }, kBuildingTexture);
	}
	if (starts("Tree"))
	{
		return BoxSpec({ 3, 12, 3 }, kTreeTexture);
	}
	if (starts("Person"))
	{
		return BoxSpec({ 0.8f, 2.0f, 0.8f }, kPersonTexture);
	}
	if (starts("Animal"))
	{
		return BoxSpec({ 1.5f, 1.5f, 2.5f }, kObjectTexture);
	}
	if (starts("Feature") || starts("Boulder") || has("Pilar") || starts("Puzzle"))
	{
		return BoxSpec({ 6, 8, 6 }, kRockTexture);
	}
	(void)index;
	return BoxSpec({ 1.5f, 1.5f, 1.5f }, kObjectTexture);
}

Bytes PackMesh(size_t index, std::string_view name)
{
	Y3DSpec spec = PackMeshSpec(index, name);
	if (index == mesh::kCelticHut)
	{
		// The hut's collision hull: a physics submesh the renderer leaves out.
		Y3DPrimitiveSpec hull = Box({ 7, 6, 7 }, kBuildingTexture);
		spec.submeshes.push_back({ kPhysics, { hull }, {} });
	}
	if (index == mesh::kCelticStoragePit || index == mesh::kNorseStoragePit)
	{
		// Six pot places: five for the chain, the sixth for the extra pot.
		std::vector<std::array<float, 12>> metrics;
		for (int k = 0; k < 6; ++k)
		{
			const float angle = static_cast<float>(k) * 1.0471976f;
			metrics.push_back({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 4.5f * std::cos(angle), 0, 4.5f * std::sin(angle) });
		}
		spec.extraMetrics = metrics;
	}
	if (index == mesh::kBoulder)
	{
		// A landscape feature: one footprint image drawn on the ground beneath it.
		Y3DFootprintSpec footprint;
		footprint.width = 16;
		footprint.height = 16;
		Y3DFootprintEntrySpec entry;
		entry.triangles = { { -4, -4, 4, -4, 4, 4, 0, 0, 1, 0, 1, 1 }, { -4, -4, 4, 4, -4, 4, 0, 0, 1, 1, 0, 1 } };
		entry.pixels.assign(16 * 16, 0x7BEF);
		footprint.entries.push_back(entry);
		spec.footprint = footprint;
	}
	return BuildY3D(spec).bytes;
}

// ".zzz": the inflated size, then the zlib stream.
Bytes Compressed(const Bytes& mesh)
{
	uLongf size = compressBound(static_cast<uLong>(mesh.size()));
	Bytes out(4 + size);
	const auto length = static_cast<uint32_t>(mesh.size());
	std::memcpy(out.data(), &length, 4);
	if (compress(out.data() + 4, &size, mesh.data(), static_cast<uLong>(mesh.size())) != Z_OK)
	{
		throw std::runtime_error("could not compress a temple mesh");
	}
	out.resize(4 + size);
	return out;
}

// A dome around the whole island: a sphere of latitude and longitude bands, seen
// from inside and out, its texture coordinates running up the sky image.
Bytes SkyDome()
{
	constexpr float kRadius = 20000;
	constexpr int kBands = 12;
	constexpr int kSegments = 24;
	Y3DPrimitiveSpec dome;
	for (int band = 0; band <= kBands; ++band)
	{
		const float latitude = -0.3f + 1.8708f * static_cast<float>(band) / kBands;
		for (int segment = 0; segment <= kSegments; ++segment)
		{
			const float longitude = 6.2831853f * static_cast<float>(segment) / kSegments;
			const std::array<float, 3> n { std::cos(latitude) * std::cos(longitude), std::sin(latitude),
				                           std::cos(latitude) * std::sin(longitude) };
			dome.vertices.push_back({ { n[0] * kRadius, n[1] * kRadius, n[2] * kRadius },
			                          { static_cast<float>(segment) / kSegments, static_cast<float>(band) / kBands },
			                          { -n[0], -n[1], -n[2] } });
		}
	}
	for (int band = 0; band < kBands; ++band)
	{
		for (int segment = 0; segment < kSegments; ++segment)
		{
			const auto a = static_cast<uint16_t>(band * (kSegments + 1) + segment);
			const auto b = static_cast<uint16_t>(a + kSegments + 1);
			for (const uint16_t i : { a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1), a, uint16_t(a + 1), b,
			                          uint16_t(a + 1), uint16_t(b + 1), b })
			{
				dome.indices.push_back(i);
			}
		}
	}
	Y3DSpec spec;
	spec.submeshes.push_back({ kFirstDetailLevel, { dome }, {} });
	return BuildY3D(spec).bytes;
}

uint16_t Bgr5a1(uint8_t r, uint8_t g, uint8_t b)
{
	return static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

} // namespace

void WriteMeshes(const fs::path& game, nlohmann::json& manifest)
{
	for (const char* folder : { "Data/Citadel/OutsideMeshes", "Data/Citadel/engine", "Data/CreatureMesh", "Data/Misc",
	                            "Data/Textures", "Data/WeatherSystem", "Data/Landscape" })
	{
		fs::create_directories(game / folder);
	}

	// The mesh pack: every entry of the mesh-name table, with the textures they use.
	std::vector<Bytes> meshes;
	for (size_t i = 0; i < MeshNames.size(); ++i)
	{
		meshes.push_back(PackMesh(i, MeshNames[i]));
	}
	const std::vector<PackTextureSpec> textures {
		SolidTexture(kBuildingTexture, 168, 112, 72), SolidTexture(kTreeTexture, 40, 120, 40),
		SolidTexture(kPersonTexture, 230, 190, 150),  SolidTexture(kRockTexture, 150, 150, 150),
		SolidTexture(kObjectTexture, 200, 60, 60),    SolidTexture(kWaterDiffuse, 30, 80, 160),
		SolidTexture(kWaterAlpha, 200, 200, 200)
	};
	WriteFile(game / "Data/AllMeshes.g3d", BuildPack(MeshPackBlocks(textures, meshes)));

	// The animation pack: two one-bone animations of two keyframes (a pack block
	// never ends empty, so every animation carries keyframes).
	std::vector<Bytes> animations;
	for (const char* name : { "walk", "idle" })
	{
		ANMSpec spec;
		spec.name = name;
		spec.duration = 1000;
		for (const uint32_t time : { 0u, 1000u })
		{
			spec.keyframes.push_back({ time, { { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, time / 1000.0f, 0 } } });
		}
		animations.push_back(BuildANM(spec).bytes);
	}
	WriteFile(game / "Data/AllAnims.anm", BuildPack(AnimationPackBlocks(animations)));

	// The fixed meshes and animation.
	for (const char* file : { "Data/CreatureMesh/Hand_Boned_Base2.y3d", "Data/Misc/coffre.y3d", "Data/cone.y3d",
	                          "Data/marker.y3d", "Data/river.y3d", "Data/river2.y3d", "Data/metre_sphere.y3d" })
	{
		WriteFile(game / file, BuildY3D(BoxSpec({ 1, 1, 1 }, kObjectTexture)).bytes);
	}
	anm::ANMFile coffre;
	std::memcpy(coffre.GetHeader().name.data(), "coffre", 6);
	coffre.GetHeader().framesBase = sizeof(anm::ANMHeader);
	if (coffre.Write(game / "Data/Misc/coffre.anm"))
	{
		throw std::runtime_error("could not write coffre.anm");
	}

	// Creature bodies: the cow in three appearances and the lion.
	const std::vector<std::string> creatures { "C_Cow_Base2", "C_Cow_Good2", "C_Cow_Evil2", "C_Lion_Base2" };
	for (const auto& name : creatures)
	{
		WriteFile(game / "Data/CreatureMesh" / (name + ".y3d"), BuildY3D(BoxSpec({ 4, 8, 6 }, kObjectTexture)).bytes);
	}

	// The temple outside and its interior: room meshes compressed, one glow set per room.
	WriteFile(game / "Data/Citadel/OutsideMeshes/b_first_temple_y3d.zzz",
	          Compressed(BuildY3D(BoxSpec({ 24, 30, 24 }, kRockTexture)).bytes));
	const std::vector<std::string> rooms { "challenge", "creature", "credits", "main", "multi", "options", "savegame" };
	const std::vector<std::string> roomMeshes {
		"challenge_y3d",   "challengedome_y3d", "challengefloor_y3d", "creature_y3d",     "creaturewater_y3d",
		"credits_y3d",     "creditsdome_y3d",   "creditsfloor_y3d",   "main_y3d",         "mainfloor_y3d",
		"mainwater_y3d",   "multi_y3d",         "multidome_y3d",      "multifloor_y3d",   "options_y3d",
		"optionsdome_y3d", "optionsfloor_y3d",  "savegame_y3d",       "savegamedome_y3d", "savegamefloor_y3d"
	};
	for (const auto& name : roomMeshes)
	{
		WriteFile(game / "Data/Citadel/engine" / (name + ".zzz"),
		          Compressed(BuildY3D(BoxSpec({ 40, 20, 40 }, kRockTexture)).bytes));
	}
	for (const auto& room : rooms)
	{
		WriteFile(game / "Data/Citadel/engine" / (room + ".glw"),
		          BuildGLW({ { room + "_glow_left", 1.0f, 0.8f, 0.4f, -10, 5, 0, 2 },
		                     { room + "_glow_right", 0.4f, 0.6f, 1.0f, 10, 5, 0, 2 } }));
	}

	// The sky: the dome and its nine images (alignment evil, neutral, good by night, dusk and day).
	WriteFile(game / "Data/WeatherSystem/sky.y3d", SkyDome());
	const std::array<std::string, 3> alignments { "evil", "Ntrl", "good" };
	const std::array<std::string, 3> times { "night", "dusk", "day" };
	const std::array<uint16_t, 3> colours { Bgr5a1(20, 24, 60), Bgr5a1(230, 140, 90), Bgr5a1(110, 170, 240) };
	for (const auto& alignment : alignments)
	{
		for (size_t t = 0; t < times.size(); ++t)
		{
			std::string time = times[t];
			if (alignment == "Ntrl")
			{
				time[0] = static_cast<char>(time[0] - 'a' + 'A');
			}
			const std::string prefix = alignment == "Ntrl" ? "Sky" : "sky";
			WriteFile(game / "Data/WeatherSystem" / (prefix + "_" + alignment + "_" + time + ".555"),
			          Build555(256, 256, colours[t]));
		}
	}
	// The bookmark markers' and the temple glows' raw textures (256 x 256 RGB8).
	WriteFile(game / "Data/Textures/misc0a.raw", Bytes(256 * 256 * 3, 0x40));
	WriteFile(game / "Data/Textures/ATMOS.raw", Bytes(256 * 256 * 3, 0xC0));

	manifest["caches"]["meshes"] = {
		{ "pack", MeshNames.size() },     { "temple", 1 }, { "templeInterior", roomMeshes.size() },
		{ "creature", creatures.size() }, { "fixed", 7 },
	};
	manifest["caches"]["textures"] = { { "pack", textures.size() }, { "raw", 2 } };
	manifest["caches"]["animations"] = { { "pack", animations.size() }, { "fixed", 1 } };
	manifest["caches"]["lights"] = rooms.size();
	manifest["meshes"] = { { "physics", mesh::kCelticHut },
		                   { "footprint", mesh::kBoulder },
		                   { "extraMetrics", { mesh::kCelticStoragePit, mesh::kNorseStoragePit } } };
}

} // namespace velmorand::samplegame
