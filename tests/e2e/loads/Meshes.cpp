#include "e2e/HostileLoads.h"

#include <cstring>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{

void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
	std::memcpy(bytes.data() + at, &value, sizeof(value));
}

fs::path WithTableNamingOneHeader(const fs::path& file, uint32_t entries)
{
	WriteBytes(file, TableNamingOneHeader(ReadBytes(file), entries));
	return file;
}

} // namespace

std::vector<uint8_t> TableNamingOneHeader(std::vector<uint8_t> bytes, uint32_t entries)
{
	const auto header = static_cast<uint32_t>(bytes.size());
	bytes.resize(bytes.size() + 20, 0);
	const auto table = static_cast<uint32_t>(bytes.size());
	bytes.resize(bytes.size() + std::size_t { entries } * 4);
	for (uint32_t i = 0; i < entries; ++i)
	{
		PutU32(bytes, table + std::size_t { i } * 4, header);
	}
	PutU32(bytes, 12, entries); // submesh count
	PutU32(bytes, 16, table);   // submesh table
	return bytes;
}

std::vector<HostileLoad> MeshLoads()
{
	std::vector<HostileLoad> rows;
	// 1M entries (4 MB): refused from the count, not built and logged entry by entry.
	// The sky is read while the services are made, before start-up asks for a quit
	// between files.
	const std::pair<const char*, const char*> tables[] {
		{ "CreatureMeshTableNamingOneSubmesh", "Data/CreatureMesh/C_Cow_Base2.y3d" },
		{ "SkyMeshTableNamingOneSubmesh", "Data/WeatherSystem/sky.y3d" },
	};
	for (const auto& [name, mesh] : tables)
	{
		HostileLoad row;
		row.name = name;
		row.write = [mesh](const fs::path& game) { return WithTableNamingOneHeader(game / mesh, 1u << 20); };
		row.maxExtraKiB = 32 * 1024;
		row.logHolds = { fs::path(mesh).filename().string() + ": More submeshes than a mesh can have." };
		rows.push_back(std::move(row));
	}
	// Within the bound each entry is built and fails: one line, then a count naming the file.
	{
		HostileLoad row;
		row.name = "FixedMeshOfFailingSubmeshes";
		row.write = [](const fs::path& game) { return WithTableNamingOneHeader(game / "Data/cone.y3d", 4096); };
		row.maxExtraKiB = 8 * 1024;
		row.maxExtraLogBytes = 4 * 1024;
		row.logHolds = { "] Failed to open Y3DSubMesh\n",
			             "cone.y3d: 4095 more lines \"Failed to open Y3DSubMesh\" were left out of the log" };
		rows.push_back(std::move(row));
	}
	// A temple mesh stating 256 MiB with 260 KB of stream (the mesh inside is a few KB):
	// past the ceiling of what a real temple mesh inflates to, refused before inflating.
	{
		HostileLoad row;
		row.name = "TempleMeshStatingAHugeSize";
		row.write = [](const fs::path& game)
		{
			const auto file = game / "Data/Citadel/engine/creditsfloor_y3d.zzz";
			auto bytes = ReadBytes(file);
			const uint32_t stated = 256u << 20;
			PutU32(bytes, 0, stated);
			bytes.resize(stated / 1000, 0x5a); // bytes past the stream's end are not inflated
			WriteBytes(file, bytes);
			return file;
		};
		row.maxExtraKiB = 16 * 1024;
		row.logHolds = { "creditsfloor_y3d.zzz: Data is too large to inflate" };
		rows.push_back(std::move(row));
	}
	return rows;
}

} // namespace velmorand::testing::e2e
