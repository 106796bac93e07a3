// The start-up set alone: what start-up needs and nothing more, for the test
// harnesses that add their own levels, packs and challenge on top: the mesh and
// animation packs with one small mesh, the fixed meshes and animation, the sky's
// dome and nine images, the bookmark and glow textures, and info.dat around the
// given object-information image.

#include "SampleGame.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <velmorand/anm/ANMFile.h>
#include <velmorand/y3d/Y3DFile.h>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{
namespace
{
void PutU32(Bytes& out, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
	{
		out.push_back(static_cast<uint8_t>(value >> (8 * i)));
	}
}

// The "CoRvAlIs" container: the magic, then each block's 32-byte name, size and data.
Bytes Pack(const std::vector<std::pair<std::string, Bytes>>& blocks)
{
	Bytes out { 'C', 'o', 'R', 'v', 'A', 'l', 'I', 's' };
	for (const auto& [name, data] : blocks)
	{
		std::array<char, 32> field {};
		std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
		out.insert(out.end(), field.begin(), field.end());
		PutU32(out, static_cast<uint32_t>(data.size()));
		out.insert(out.end(), data.begin(), data.end());
	}
	return out;
}

// A table block: magic, count and one offset per entry, then the entries.
Bytes Table(const std::vector<Bytes>& entries)
{
	Bytes out { 'M', 'K', 'J', 'C' };
	PutU32(out, static_cast<uint32_t>(entries.size()));
	uint32_t offset = static_cast<uint32_t>(8 + 4 * entries.size());
	for (const auto& entry : entries)
	{
		PutU32(out, offset);
		offset += static_cast<uint32_t>(entry.size());
	}
	for (const auto& entry : entries)
	{
		out.insert(out.end(), entry.begin(), entry.end());
	}
	return out;
}

Bytes ReadFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// One textured triangle in one submesh.
bool WriteTriangleMesh(const fs::path& path)
{
	y3d::Y3DFile mesh;
	y3d::Y3DSubmeshHeader submesh {};
	submesh.numPrimitives = 1;
	mesh.AddSubmesh(submesh);
	y3d::Y3DPrimitiveHeader primitive {};
	primitive.materialType = y3d::Y3DMaterialType::Smooth;
	primitive.skinId = 0xFFFFFFFF;
	primitive.numVertices = 3;
	primitive.numTriangles = 1;
	mesh.AddPrimitives(std::span(&primitive, 1));
	const std::array<y3d::Y3DVertex, 3> vertices { {
		{ { 0, 0, 0 }, { 0, 0 }, { 0, 1, 0 } },
		{ { 1, 0, 0 }, { 1, 0 }, { 0, 1, 0 } },
		{ { 0, 0, 1 }, { 0, 1 }, { 0, 1, 0 } },
	} };
	mesh.AddVertices(vertices);
	const std::array<uint16_t, 3> indices { 0, 1, 2 };
	mesh.AddIndices(indices);
	return mesh.Write(path) == y3d::Y3DResult::Success;
}
// A 16-bit sky image: a 16-byte header with the width at byte 4 and the height at
// byte 8, then the texels, here all one shade.
Bytes Image555(uint32_t width, uint32_t height, uint16_t texel)
{
	Bytes out(16, 0);
	std::memcpy(out.data() + 4, &width, sizeof(width));
	std::memcpy(out.data() + 8, &height, sizeof(height));
	for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
	{
		out.push_back(static_cast<uint8_t>(texel));
		out.push_back(static_cast<uint8_t>(texel >> 8));
	}
	return out;
}
} // namespace

void WriteStartUpOnly(const fs::path& game, const Bytes& info)
{
	for (const char* folder : { "Data/Citadel/OutsideMeshes", "Data/Citadel/engine", "Data/CreatureMesh", "Data/Misc",
	                            "Data/Textures", "Data/WeatherSystem", "Scripts/Playgrounds", "Audio" })
	{
		fs::create_directories(game / folder);
	}

	for (const char* file :
	     { "Data/CreatureMesh/Hand_Boned_Base2.y3d", "Data/Misc/coffre.y3d", "Data/cone.y3d", "Data/marker.y3d",
	       "Data/river.y3d", "Data/river2.y3d", "Data/metre_sphere.y3d", "Data/WeatherSystem/sky.y3d" })
	{
		if (!WriteTriangleMesh(game / file))
		{
			throw std::runtime_error("could not write " + (game / file).string());
		}
	}
	uint16_t shade = 1;
	for (const char* name : { "sky_evil_night", "sky_evil_dusk", "sky_evil_day", "Sky_Ntrl_Night", "Sky_Ntrl_Dusk",
	                          "Sky_Ntrl_Day", "sky_good_night", "sky_good_dusk", "sky_good_day" })
	{
		WriteFile(game / "Data/WeatherSystem" / (std::string(name) + ".555"), Image555(256, 256, shade++));
	}
	// The bookmark markers' and the temple glows' raw textures: 256 x 256 RGB8.
	WriteFile(game / "Data/Textures/misc0a.raw", Bytes(256 * 256 * 3, 0x40));
	WriteFile(game / "Data/Textures/ATMOS.raw", Bytes(256 * 256 * 3, 0xC0));
	// An animation without keyframes: its header alone.
	anm::ANMFile animation;
	std::memcpy(animation.GetHeader().name.data(), "coffre", 6);
	animation.GetHeader().framesBase = sizeof(anm::ANMHeader);
	if (animation.Write(game / "Data/Misc/coffre.anm"))
	{
		throw std::runtime_error("could not write coffre.anm");
	}

	const Bytes mesh = ReadFile(game / "Data/cone.y3d");
	WriteFile(game / "Data/AllMeshes.g3d", Pack({ { "INFO", Bytes(4, 0) }, { "MESHES", Table({ mesh }) } }));
	WriteFile(game / "Data/AllAnims.anm", Pack({ { "Body", Table({}) } }));

	if (info.size() != kInfoImageSize)
	{
		throw std::runtime_error("the object-information image is not " + std::to_string(kInfoImageSize) + " bytes");
	}
	WriteFile(game / "Scripts/info.dat", Pack({ { "Info", info } }));
}

} // namespace velmorand::samplegame
