#include "3D/LandIsland.h"

#include "Common/BuiltCosts.h"
#include "Common/Log.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/TableRoom.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "OutputPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <span>
#include <stdexcept>
#include <string_view>
#include <velmorand/FileInput.h>
#include <velmorand/LoadWork.h>
#include <velmorand/output/WholeFile.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{
namespace
{
constexpr uint32_t k_GridSide = 32;
constexpr uint16_t k_LastCell = 511;

lnd::LNDCell MakeDefaultCell()
{
	lnd::LNDCell cell {};
	const uint8_t fullWater = 0x40;
	std::memcpy(&cell.properties, &fullWater, 1);
	return cell;
}

// The cell coordinate of a world coordinate, or -1 off the island. Only values
// that truncate to 0..511 read a cell; NaN and infinities never narrow.
int32_t CellCoordinate(float world)
{
	const float v = world * 0.1f;
	if (!(v > -1.0f && v < 512.0f))
	{
		return -1;
	}
	return static_cast<int32_t>(v);
}
} // namespace

const lnd::LNDCell LandIsland::k_DefaultCell = MakeDefaultCell();

LandIsland::LandIsland(const std::filesystem::path& path) : LandIsland(path, Deferred {})
{
	Build();
}

LandIsland::LandIsland(const std::filesystem::path& path, Deferred)
{
	Read(path);
}

LandIsland::~LandIsland() = default;

void LandIsland::Read(const std::filesystem::path& path)
{
	_path = path;
	auto file = std::make_unique<lnd::LNDFile>();
	{
		std::string reason;
		const auto result = filesystem::ReadGameFile<lnd::LNDResult>(
		    Locator::fileSystem.value(), path, reason, [&](std::istream& stream) { return file->ReadFile(stream); });
		if (result == lnd::LNDResult::Interrupted)
		{
			throw load::Interrupted();
		}
		std::string failure;
		if (result != lnd::LNDResult::Success)
		{
			failure = WithReason(lnd::ResultToStr(result), reason);
		}
		else if (file->GetBlocks().empty())
		{
			// Without a block the extents would stay at their starting values.
			failure = "The landscape has no land block";
		}
		else
		{
			const auto& blocks = file->GetBlocks();
			for (size_t i = 0; i < blocks.size(); ++i)
			{
				if (blocks[i].blockX >= k_GridSide || blocks[i].blockZ >= k_GridSide)
				{
					failure = fmt::format("Land block {} lies outside the 32 x 32 grid", i);
					break;
				}
				// The corner places the block in the world, its extents and its body.
				if (!std::isfinite(blocks[i].mapX) || !std::isfinite(blocks[i].mapZ))
				{
					failure = fmt::format("Land block {} has a corner that is not a finite number ({}, {})", i,
					                      blocks[i].mapX, blocks[i].mapZ);
					break;
				}
			}
		}
		if (!failure.empty())
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open lnd file from filesystem {}: {}", path.string(), failure);
			throw std::runtime_error(failure);
		}
	}

	std::copy(file->GetLookUpTable().begin(), file->GetLookUpTable().end(), _blockIndex.begin());

	// Only the records the look-up table names are built: the island's cells are read
	// through the table, so a record it does not name shows nothing of its own. An
	// entry is one byte, so at most 255 records are ever built, whatever the file holds;
	// entries naming one record share its block.
	const auto& records = file->GetBlocks();
	std::vector<bool> named(records.size(), false);
	size_t pastRecords = 0;
	for (const uint32_t entry : _blockIndex)
	{
		if (entry > records.size())
		{
			++pastRecords;
		}
		else if (entry != 0)
		{
			named[entry - 1] = true;
		}
	}
	std::array<uint32_t, load::MaxLandscapeBlocks + 1> builtOf {}; // 1-based place in _blocks of each named record
	for (size_t i = 0; i < records.size(); ++i)
	{
		if (named[i])
		{
			_blocks.emplace_back().SetRecord(records[i]);
			builtOf[i + 1] = static_cast<uint32_t>(_blocks.size());
		}
	}
	for (size_t i = 0; i < _blockIndex.size(); ++i)
	{
		const uint32_t built = builtOf[_blockIndex[i]];
		_blockRecords[i] = built != 0 ? _blocks[built - 1].GetRecord() : nullptr;
	}
	// Such a table loads, but the island then shows less land than its blocks hold.
	if (pastRecords != 0)
	{
		SPDLOG_LOGGER_WARN(
		    Log("game"), "The block look-up table of {} names blocks past its {} block records in {} of its {} entries",
		    path.string(), records.size(), pastRecords, _blockIndex.size());
	}
	else if (_blocks.empty())
	{
		SPDLOG_LOGGER_WARN(Log("game"), "The block look-up table of {} names none of its {} block records",
		                   path.string(), records.size());
	}
	else if (_blocks.size() != records.size())
	{
		SPDLOG_LOGGER_WARN(Log("game"),
		                   "The block look-up table of {} names {} of its {} block records: the others are not built",
		                   path.string(), _blocks.size(), records.size());
	}

	// Extents: on ties the first block in file order sets the world value.
	_indexExtent = { 0xFFFF, 0xFFFF, 0, 0 };
	for (const auto& record : records)
	{
		const auto bx = static_cast<uint16_t>(record.blockX);
		const auto bz = static_cast<uint16_t>(record.blockZ);
		if (bx < _indexExtent[0])
		{
			_indexExtent[0] = bx;
			_extent.x = record.mapX;
		}
		if (bx > _indexExtent[2])
		{
			_indexExtent[2] = bx;
			_extent.z = record.mapX;
		}
		if (bz < _indexExtent[1])
		{
			_indexExtent[1] = bz;
			_extent.y = record.mapZ;
		}
		if (bz > _indexExtent[3])
		{
			_indexExtent[3] = bz;
			_extent.w = record.mapZ;
		}
	}
	_extent.z += k_BlockSize;
	_extent.w += k_BlockSize;

	const float left = _extent.x;
	const float right = _extent.z;
	const float bottom = _extent.y;
	const float top = _extent.w;
	_orthoProj = glm::mat4(0.0f);
	_orthoProj[0][0] = 2.0f / (right - left);
	_orthoProj[1][1] = 2.0f / (top - bottom);
	_orthoProj[2][2] = -1.0f;
	_orthoProj[3][0] = -(right + left) / (right - left);
	_orthoProj[3][1] = -(top + bottom) / (top - bottom);
	_orthoProj[3][3] = 1.0f;
	_orthoView = glm::rotate(glm::mat4(1.0f), -1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));

	// A cell names its country in four bits: the countries past the sixteenth are never used.
	const auto& countries = file->GetCountries();
	_countries.assign(countries.begin(), countries.begin() + std::min(countries.size(), load::MaxLandscapeCountries));
	_noise = file->GetNoiseMap();
	CheckCountries();
	_file = std::move(file);
}

void LandIsland::CheckCountries() const
{
	// What the blocks' meshes would refuse, found before anything is built: a corner
	// cell naming a country the island does not have.
	for (const auto& block : _blocks)
	{
		const auto [bx, bz] = block.GetBlockIndex();
		for (int32_t x = 0; x <= static_cast<int32_t>(LandBlock::k_CellsPerSide); ++x)
		{
			for (int32_t z = 0; z <= static_cast<int32_t>(LandBlock::k_CellsPerSide); ++z)
			{
				const auto& cell = GetCell({ static_cast<uint16_t>(bx * 16 + x), static_cast<uint16_t>(bz * 16 + z) });
				uint8_t properties = 0;
				std::memcpy(&properties, &cell.properties, 1);
				if ((properties & 0x0Fu) >= _countries.size())
				{
					throw std::out_of_range("invalid vector subscript");
				}
			}
		}
	}
}

namespace
{
// The most an island costs: the widest extent, every material, every block.
constexpr uint64_t MaxIslandBytes = cost::Island + 513 * 513 * cost::IslandMapTexel +
                                    8192ull * 8192 * cost::FootprintTarget +
                                    load::MaxLandscapeMaterials * 256 * 256 * cost::MaterialTexel +
                                    2 * 256 * 256 * cost::IslandMapTexel + load::MaxLandscapeBlocks * cost::LandBlock;
static_assert(MaxIslandBytes <= load::IslandReserve, "the island's reserve holds the largest island");
} // namespace

uint64_t LandIsland::BuiltBytes() const
{
	const uint64_t width = uint64_t { _indexExtent[2] } - _indexExtent[0];
	const uint64_t height = uint64_t { _indexExtent[3] } - _indexExtent[1];
	const uint64_t heightMap = (width * 16 + 17) * (height * 16 + 17);
	const uint64_t footprints = (width + 1) * 256 * (height + 1) * 256;
	const uint64_t materials =
	    _file ? std::max<uint64_t>(2, std::min(_file->GetMaterials().size(), load::MaxLandscapeMaterials)) : 0;
	constexpr uint64_t mapTexels = 256 * 256;
	return cost::Island + heightMap * cost::IslandMapTexel + footprints * cost::FootprintTarget +
	       materials * mapTexels * cost::MaterialTexel + 2 * mapTexels * cost::IslandMapTexel +
	       _blocks.size() * cost::LandBlock;
}

graphics::TableUse LandIsland::Tables() const
{
	// The height, material, noise and bump maps and the footprints' frame buffer; a
	// vertex buffer each block.
	return { .textures = 5, .vertexBuffers = _blocks.size() };
}

void LandIsland::Refuse(const load::Refused& refusal) const
{
	// As a damaged landscape; the caller names the file.
	SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open lnd file from filesystem {}", refusal.what());
	throw std::runtime_error(refusal.Reason());
}

void LandIsland::CheckRoom(const LandIslandInterface* replaced)
{
	// What it costs and takes of the tables, charged and checked before anything is
	// built: an island refused leaves the one it would replace standing.
	const auto* old = dynamic_cast<const LandIsland*>(replaced);
	auto room = graphics::TablesRoom(graphics::TableTaker::Island);
	if (old != nullptr)
	{
		const auto freed = old->Tables();
		room.textures += freed.textures;
		room.vertexBuffers += freed.vertexBuffers;
	}
	try
	{
		graphics::TakeTables(Tables(), room, _path);
		if (!_checked)
		{
			_cost.Add(BuiltBytes(), _path);
		}
	}
	catch (const load::Refused& refusal)
	{
		Refuse(refusal);
	}
	_checked = true;
}

void LandIsland::Build()
{
	if (!_file)
	{
		return;
	}
	if (!_checked)
	{
		CheckRoom(nullptr);
	}
	// Found to fit by CheckRoom, with the island it replaced gone since.
	_tables.Hold(Tables());
	const auto& file = _file;
	const auto widthInBlocks = static_cast<uint16_t>(_indexExtent[2] - _indexExtent[0]);
	const auto heightInBlocks = static_cast<uint16_t>(_indexExtent[3] - _indexExtent[1]);
	{
		const auto heightMapBytes = GetHeightMapBytes();
		_heightMap = std::make_unique<graphics::Texture2D>("Height Map");
		_heightMap->Create(static_cast<uint16_t>(widthInBlocks * 16 + 17),
		                   static_cast<uint16_t>(heightInBlocks * 16 + 17), 1, graphics::TextureFormat::R8,
		                   graphics::Wrapping::ClampEdge, true, heightMapBytes.data(),
		                   static_cast<uint32_t>(heightMapBytes.size()));
	}

	_footprintFrameBuffer = std::make_unique<graphics::FrameBuffer>(
	    "Footprints", static_cast<uint16_t>((widthInBlocks + 1) * 256),
	    static_cast<uint16_t>((heightInBlocks + 1) * 256), graphics::TextureFormat::RGBA8);

	{
		// The blocks name a material by the low byte of a country's entry: the materials
		// past the 256th are never drawn.
		const std::span materials(file->GetMaterials().data(),
		                          std::min(file->GetMaterials().size(), load::MaxLandscapeMaterials));
		constexpr size_t texelsPerMaterial = lnd::LNDMaterial::kWidth * lnd::LNDMaterial::kHeight;
		std::vector<uint16_t> texels;
		texels.reserve(materials.size() * texelsPerMaterial);
		for (const auto& material : materials)
		{
			load::ChargeOrStop(load::BytesWork(sizeof(material.texels)));
			texels.insert(texels.end(), material.texels.begin(), material.texels.end());
		}
		// The terrain shader samples an array, and the layer makes one only for more than one layer:
		// a single material is given a second, identical layer.
		uint16_t layers = static_cast<uint16_t>(materials.size());
		if (layers == 1)
		{
			texels.insert(texels.end(), materials.front().texels.begin(), materials.front().texels.end());
			layers = 2;
		}
		_materialArray = std::make_unique<graphics::Texture2D>("LandIslandMaterialArray");
		_materialArray->Create(256, 256, layers, graphics::TextureFormat::BGR5A1, graphics::Wrapping::ClampEdge, true,
		                       texels.data(), static_cast<uint32_t>(texels.size() * sizeof(uint16_t)));
	}

	_noiseMap = std::make_unique<graphics::Texture2D>("LandIslandNoiseMap");
	_noiseMap->Create(256, 256, 1, graphics::TextureFormat::R8, graphics::Wrapping::ClampEdge, true, _noise.data(),
	                  static_cast<uint32_t>(_noise.size()));

	_bumpMap = std::make_unique<graphics::Texture2D>("LandIslandBumpMap");
	_bumpMap->Create(256, 256, 1, graphics::TextureFormat::R8, graphics::Wrapping::Repeat, true,
	                 file->GetBumpMap().data(), static_cast<uint32_t>(file->GetBumpMap().size()));

	for (auto& block : _blocks)
	{
		load::ChargeOrStop(load::BytesWork(sizeof(LandBlock::Vertex) * LandBlock::k_VertexCount));
		block.BuildMesh(*this);
	}

	rhi::frame();
	_file.reset();
}

std::vector<uint8_t> LandIsland::GetHeightMapBytes() const
{
	const uint32_t width = static_cast<uint32_t>(_indexExtent[2] - _indexExtent[0]) * 16 + 17;
	const uint32_t height = static_cast<uint32_t>(_indexExtent[3] - _indexExtent[1]) * 16 + 17;
	std::vector<uint8_t> bytes(static_cast<size_t>(width) * height, 0);
	for (const auto& block : _blocks)
	{
		const auto [bx, bz] = block.GetBlockIndex();
		for (int32_t i = 0; i < 16; ++i)
		{
			for (int32_t j = 0; j < 16; ++j)
			{
				const auto& cell = GetCell({ static_cast<uint16_t>(bx * 16 + j), static_cast<uint16_t>(bz * 16 + i) });
				const size_t position = static_cast<size_t>((bz - _indexExtent[1]) * 16 + i) * width +
				                        static_cast<size_t>((bx - _indexExtent[0]) * 16 + j);
				if (position < bytes.size())
				{
					bytes[position] = cell.altitude;
				}
			}
		}
	}
	return bytes;
}

const lnd::LNDCell& LandIsland::GetCell(const std::pair<uint16_t, uint16_t>& coordinates) const
{
	const auto [x, z] = coordinates;
	if (x > k_LastCell || z > k_LastCell)
	{
		return k_DefaultCell;
	}
	return CellOfGrid(x, z);
}

const lnd::LNDCell& LandIsland::CellAtPosition(float x, float z) const
{
	const int32_t cx = CellCoordinate(x);
	const int32_t cz = CellCoordinate(z);
	if (cx < 0 || cz < 0)
	{
		return k_DefaultCell;
	}
	return CellOfGrid(static_cast<uint32_t>(cx), static_cast<uint32_t>(cz));
}

float LandIsland::GetHeightAt(glm::vec2 position) const
{
	// CellAtPosition with both range tests in one branch: this runs per walking step.
	const float vx = position.x * 0.1f;
	const float vz = position.y * 0.1f;
	const lnd::LNDCell& cell = vx > -1.0f && vx < 512.0f && vz > -1.0f && vz < 512.0f
	                               ? CellOfGrid(static_cast<uint32_t>(static_cast<int32_t>(vx)),
	                                            static_cast<uint32_t>(static_cast<int32_t>(vz)))
	                               : k_DefaultCell;
	return static_cast<float>(cell.altitude) * k_HeightUnit;
}

glm::vec3 LandIsland::GetNormalAt(glm::vec2 position) const
{
	const float dx = GetHeightAt({ position.x + 0.1f, position.y }) - GetHeightAt({ position.x - 0.1f, position.y });
	const float dz = GetHeightAt({ position.x, position.y + 0.1f }) - GetHeightAt({ position.x, position.y - 0.1f });
	return glm::normalize(glm::vec3(-0.2f * dx, 0.04f, -0.2f * dz));
}

void LandIsland::DumpTextures() const
{
	_materialArray->DumpTexture();
}

void LandIsland::DumpMaps() const
{
	const auto bytes = GetHeightMapBytes();
	const std::filesystem::path path = "dump.raw";
	// Whole or not at all: an earlier dump stays until this one is complete. Never over
	// the log or a file the game reads.
	auto failure = OutputProblem(path);
	failure =
	    failure.empty()
	        ? output::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
	        : failure;
	if (!failure.empty())
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Could not write {}: {}", path.string(), failure);
	}
}

} // namespace velmorand
