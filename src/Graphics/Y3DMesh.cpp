/*
 * Turns a parsed y3d file into a drawable mesh with skins, footprints, bones, submeshes and a
 * physics hull. The LoadFrom methods parse and then call Load, which first charges the load
 * account and claims table entries for everything it will build, and only then makes GPU objects.
 * Broken submeshes are left out while the rest of the mesh loads. A file that asks for too much is
 * refused by exception, and an interrupted load also leaves by exception, so neither is mistaken
 * for a damaged file.
 */
#include "Graphics/Y3DMesh.h"

#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Graphics/TableRoom.h"
#include "Locator.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <velmorand/FileInput.h>
#include <velmorand/HeapHeld.h>
#include <velmorand/LoadWork.h>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/y3d/Y3DFile.h>

namespace velmorand::graphics
{
namespace
{
constexpr uint16_t k_SkinSide = 256;
constexpr uint32_t k_MaxTextureSide = 65535;

// Position at byte 0 and texture coordinates at byte 8, 16 bytes in all: the layout of the
// glm::vec4 vertices that LoadFootprints fills. The two must change together.
const VertexDecl& FootprintVertexDecl()
{
	static const VertexDecl decl {
		{ VertexAttrib::Attribute::Position, 2, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::TexCoord0, 2, VertexAttrib::Type::Float },
	};
	return decl;
}

// Twelve floats: three axes, then the translation.
glm::mat4 AffineMatrix(const float* f)
{
	// glm stores matrices by column, so each vec4 here is a column. The fourth component is 0 for
	// the axes and 1 for the translation.
	return { glm::vec4(f[0], f[1], f[2], 0.0f), glm::vec4(f[3], f[4], f[5], 0.0f), glm::vec4(f[6], f[7], f[8], 0.0f),
		     glm::vec4(f[9], f[10], f[11], 1.0f) };
}

bool Has(uint32_t flags, y3d::Y3DMeshFlags flag)
{
	return (flags & static_cast<uint32_t>(flag)) != 0;
}

bool HasFootprints(const y3d::Y3DFile& file)
{
	// Needs both the flag and the data. ChargeFor and Load ask this same question, so footprints
	// are charged exactly when they are about to be loaded.
	return Has(static_cast<uint32_t>(file.GetFlags()), y3d::Y3DMeshFlags::ContainsLandscapeFeature) &&
	       file.HasFootprint();
}

// Texture sizes are 16-bit, and the width divides the texel coordinates.
bool FootprintSizeFits(const y3d::Y3DFile& file)
{
	// Zero is refused because LoadFootprints divides by both sides. The upper bound keeps its
	// casts to uint16_t from cutting the size.
	const auto& header = file.GetFootprint().header;
	return header.width != 0 && header.height != 0 && header.width <= k_MaxTextureSide &&
	       header.height <= k_MaxTextureSide;
}

uint64_t SubmeshCost(const y3d::Y3DFile& file, uint32_t j)
{
	// Leaves out the points of a physics hull, which Load adds once Check has shown what kind of
	// submesh it is.
	return cost::Submesh + file.GetSubmeshVertices(j).size() * cost::SubmeshVertex +
	       file.GetSubmeshIndices(j).size() * cost::SubmeshIndex +
	       file.GetSubmeshPrimitives(j).size() * cost::Primitive;
}
} // namespace

void Y3DMesh::HullDeleter::operator()(btConvexHullShape* shape) const
{
	// Deleted here, where Bullet's full type is included, since deleting an incomplete type would
	// not run its destructor properly.
	delete shape;
}

Y3DMesh::Y3DMesh(std::string debugName) : _debugName(std::move(debugName)) {}

Y3DMesh::~Y3DMesh() = default;

bool Y3DMesh::Load(const y3d::Y3DFile& file, std::string_view source)
{
	const std::string named(source.empty() ? std::string_view(_debugName) : source);
	// One snapshot serves both claims. ChargeFor takes the skins and footprints from it and the
	// submeshes are taken from what is left: with room for 5 vertex buffers, 3 footprints leave 2,
	// and a mesh of 3 submeshes is refused.
	auto tables = TablesRoom();
	ChargeFor(file, named, tables);
	// A mesh of thousands of broken submeshes says so once, with the count, and so do
	// the layers beneath it.
	FileLines lines(named);
	const FileLinesScope linesScope(lines);

	// The submeshes that build, found and charged with their buffers before any GPU
	// object is made: a file refused makes none, and one of thousands of entries is
	// refused before it builds one.
	bool result = true;
	// Keeps each submesh with its index in the file, because broken ones are skipped and Build
	// must read the same entry that Check saw.
	std::vector<std::pair<uint32_t, std::unique_ptr<Y3DSubMesh>>> checked;
	uint64_t submeshBytes = 0;
	for (uint32_t j = 0; j < file.GetSubmeshHeaders().size(); ++j)
	{
		// A submesh is checked by walking its vertices and indices.
		load::ChargeOrStop(load::BytesWork(file.GetSubmeshVertices(j).size_bytes() +
		                                   file.GetSubmeshIndices(j).size_bytes() +
		                                   file.GetSubmeshPrimitives(j).size_bytes()));
		auto submesh = std::make_unique<Y3DSubMesh>(*this);
		if (!submesh->Check(file, j))
		{
			if (lines.First(spdlog::level::err, "Failed to open Y3DSubMesh"))
			{
				SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open Y3DSubMesh");
			}
			// One broken submesh makes the result false but does not end the load.
			result = false;
			continue;
		}
		// A physics submesh also pays for the points its hull will hold.
		submeshBytes +=
		    SubmeshCost(file, j) + (submesh->IsPhysics() ? file.GetSubmeshVertices(j).size() * cost::HullPoint : 0);
		checked.emplace_back(j, std::move(submesh));
	}
	// One vertex buffer and one index buffer for each submesh that passed. The claim comes before
	// the first texture below, so a refusal here leaves nothing to undo on the GPU.
	TakeTables({ .vertexBuffers = checked.size(), .indexBuffers = checked.size() }, tables, named);
	_cost.Add(submeshBytes, named);

	_flags = static_cast<uint32_t>(file.GetFlags());
	_nameData = file.GetNameData();

	for (const auto& skin : file.GetSkins())
	{
		load::ChargeOrStop(load::BytesWork(sizeof(skin.texels)));
		auto texture = std::make_unique<Texture2D>(_debugName);
		texture->Create(k_SkinSide, k_SkinSide, 1, TextureFormat::BGRA4, Wrapping::Repeat, true, skin.texels.data(),
		                static_cast<uint32_t>(sizeof(skin.texels)));
		// A later skin with the same id replaces the earlier one, although ChargeFor counted both.
		_skins[skin.id] = std::move(texture);
	}

	if (Has(_flags, y3d::Y3DMeshFlags::HasDoorPosition) && !file.GetExtraPoints().empty())
	{
		// The door is the first extra point; further points are not read here.
		const auto& point = file.GetExtraPoints().front();
		_doorPosition = glm::vec3(point.x, point.y, point.z);
	}

	if (HasFootprints(file))
	{
		LoadFootprints(file, lines);
	}

	if (Has(_flags, y3d::Y3DMeshFlags::ContainsExtraMetrics))
	{
		for (const auto& metric : file.GetExtraMetrics())
		{
			float values[12];
			// AffineMatrix wants twelve floats in a row, so the rows are copied as 48 raw bytes;
			// they must hold at least that much.
			std::memcpy(values, metric.rows.data(), sizeof(values));
			_extraMetrics.push_back(AffineMatrix(values));
		}
	}

	LoadBones(file);

	// The second pass builds what the first one checked, in file order. Work is charged again
	// because the same data is walked again.
	for (auto& [j, submesh] : checked)
	{
		// A submesh is built by walking its vertices and indices again.
		load::ChargeOrStop(load::BytesWork(file.GetSubmeshVertices(j).size_bytes() +
		                                   file.GetSubmeshIndices(j).size_bytes() +
		                                   file.GetSubmeshPrimitives(j).size_bytes()));
		submesh->Build(file, j);
		if (submesh->IsPhysics())
		{
			// Bullet's hull builder does not finish on points that are not finite.
			std::unique_ptr<btConvexHullShape, HullDeleter> hull(new btConvexHullShape());
			for (const auto& vertex : file.GetSubmeshVertices(j))
			{
				const auto& p = vertex.position;
				if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
				{
					// The false puts off recomputing the bounds, which is done once after the loop
					// instead of after each point.
					hull->addPoint(btVector3(p.x, p.y, p.z), false);
				}
			}
			hull->recalcLocalAabb();
			hull->optimizeConvexHull();
			_physicsShape = std::move(hull);
		}
		// Grows the mesh's box to enclose this submesh; submeshes that failed Check do not count.
		_boundingBoxMin = glm::min(_boundingBoxMin, submesh->GetBoundingBoxMin());
		_boundingBoxMax = glm::max(_boundingBoxMax, submesh->GetBoundingBoxMax());
		_submeshes.push_back(std::move(submesh));
	}

	rhi::frame();
	return result;
}

void Y3DMesh::ChargeFor(const y3d::Y3DFile& file, const std::string& source, TableUse& tables)
{
	const auto skins = file.GetSkins().size();
	uint64_t footprints = 0;
	// Each skin is charged for 256 x 256 = 65536 texels, widened to 64 bits before multiplying.
	// Extra metrics count only when the flag is set, as Load reads them under the same condition.
	uint64_t bytes = cost::Mesh + skins * (cost::Skin + uint64_t { k_SkinSide } * k_SkinSide * cost::SkinTexel) +
	                 file.GetBones().size() * cost::Bone + load::StringHeld(file.GetNameData().size()) +
	                 (Has(static_cast<uint32_t>(file.GetFlags()), y3d::Y3DMeshFlags::ContainsExtraMetrics)
	                      ? file.GetExtraMetrics().size() * cost::ExtraMetric
	                      : 0);
	// Footprints of an unsupported size are skipped by LoadFootprints, so they cost nothing and
	// claim no entries here.
	if (HasFootprints(file) && FootprintSizeFits(file))
	{
		const auto& footprint = file.GetFootprint();
		// Computed in 64 bits: the largest size, 65535 x 65535, is 4294836225 texels, just under
		// the 32-bit limit before any cost is multiplied in.
		const uint64_t texels = uint64_t { footprint.header.width } * footprint.header.height;
		footprints = footprint.entries.size();
		for (const auto& entry : footprint.entries)
		{
			// Every entry has its own texture of the shared size, and three vertices for each
			// triangle.
			bytes +=
			    cost::Footprint + texels * cost::FootprintTexel + entry.triangles.size() * 3 * cost::FootprintVertex;
		}
	}
	// Its skins and footprints are made only once all of them are known to fit, as
	// its submeshes are.
	TakeTables({ .textures = skins + footprints, .vertexBuffers = footprints }, tables, source);
	_cost.Add(bytes, source);
}

void Y3DMesh::LoadFootprints(const y3d::Y3DFile& file, FileLines& lines)
{
	const auto& footprint = file.GetFootprint();
	const uint32_t width = footprint.header.width;
	const uint32_t height = footprint.header.height;
	uint32_t k = 0;
	for (const auto& entry : footprint.entries)
	{
		// Counts from 1 and moves on for skipped entries too, so the number in a message or
		// texture name is the entry's place in the file.
		++k;
		// Charged before the size test, so skipped entries also count as work and a long list of
		// them can still be stopped.
		load::ChargeOrStop(load::BytesWork(entry.triangles.size() * sizeof(y3d::Y3DFootprintTriangle) +
		                                   entry.pixels.size() * sizeof(uint16_t)));
		if (!FootprintSizeFits(file))
		{
			// The first skip is logged with its details; later ones are left to the shared
			// FileLines count.
			if (!lines.First(spdlog::level::warn, "Skipping footprint"))
			{
				continue;
			}
			SPDLOG_LOGGER_WARN(Log("game"), "Skipping footprint {} of {}: unsupported size {}x{}", k, _debugName, width,
			                   height);
			continue;
		}
		auto texture = std::make_unique<Texture2D>(fmt::format("footprints/texture/{}/{}", _debugName, k));
		texture->Create(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 1, TextureFormat::BGRA4,
		                Wrapping::ClampEdge, true, entry.pixels.data(),
		                static_cast<uint32_t>(entry.pixels.size() * sizeof(uint16_t)));

		std::vector<glm::vec4> vertices;
		vertices.reserve(entry.triangles.size() * 3);
		for (const auto& triangle : entry.triangles)
		{
			for (size_t v = 0; v < 3; ++v)
			{
				// Packs x and y with texture coordinates turned from texels into fractions: texel
				// 32 of a width of 64 becomes 0.5.
				vertices.emplace_back(triangle.positions[v].x, triangle.positions[v].y,
				                      triangle.uvs[v].x / static_cast<float>(width),
				                      triangle.uvs[v].y / static_cast<float>(height));
			}
		}
		auto vertexBuffer =
		    std::make_unique<VertexBuffer>(fmt::format("footprints/quad/{}/{}", _debugName, k + 1), vertices.data(),
		                                   static_cast<uint32_t>(vertices.size()), FootprintVertexDecl());
		// Without an index buffer, the vertices are used in order, three to a triangle.
		auto mesh = std::make_unique<Mesh>(std::move(vertexBuffer), nullptr, Mesh::Topology::TriangleList);
		_footprints.emplace_back(std::move(texture), std::move(mesh));
	}
}

void Y3DMesh::LoadBones(const y3d::Y3DFile& file)
{
	// One forward pass turns each bone's local transform into one relative to the mesh, by
	// multiplying it onto its parent's finished matrix. This relies on parents standing before
	// their children.
	const auto& bones = file.GetBones();
	_boneParents.reserve(bones.size());
	_boneMatrices.reserve(bones.size());
	for (size_t i = 0; i < bones.size(); ++i)
	{
		const auto& bone = bones[i];
		const auto& r = bone.rotation;
		const glm::mat4 local { glm::vec4(r[0], r[1], r[2], 0.0f), glm::vec4(r[3], r[4], r[5], 0.0f),
			                    glm::vec4(r[6], r[7], r[8], 0.0f),
			                    glm::vec4(bone.position.x, bone.position.y, bone.position.z, 1.0f) };
		_boneParents.push_back(bone.parent);
		// A root has no parent, so its local matrix is already the final one.
		if (bone.parent == y3d::Y3DBone::kNone)
		{
			_boneMatrices.push_back(local);
		}
		else
		{
			// A parent not built yet counts as the zero matrix.
			const glm::mat4 parent = bone.parent < i ? _boneMatrices[bone.parent] : glm::mat4(0.0f);
			_boneMatrices.push_back(parent * local);
		}
	}
}

bool Y3DMesh::LoadFromBuffer(std::span<const uint8_t> bytes, std::string* failure, std::string_view source)
{
	y3d::Y3DFile file;
	// Load runs only after a successful parse. The caller keeps its bytes, unlike in the overload
	// below.
	return Parse(file, bytes, failure) && LoadParsed(file, source);
}

bool Y3DMesh::LoadFromBuffer(std::vector<uint8_t>&& bytes, std::string* failure, std::string_view source)
{
	y3d::Y3DFile file;
	if (!Parse(file, bytes, failure))
	{
		return false;
	}
	// The reader holds its own copy: the bytes go before the mesh is built beside it.
	std::vector<uint8_t>().swap(bytes);
	return LoadParsed(file, source);
}

bool Y3DMesh::Parse(y3d::Y3DFile& file, std::span<const uint8_t> bytes, std::string* failure)
{
	const auto result = file.OpenFromBuffer(bytes);
	// An interrupted parse says nothing about the file, so it leaves as an exception instead of
	// being reported as a broken mesh.
	if (result == y3d::Y3DResult::Interrupted)
	{
		throw load::Interrupted();
	}
	if (result != y3d::Y3DResult::Success)
	{
		// The reason goes either to the caller or to the log, so it is not reported twice.
		if (failure != nullptr)
		{
			*failure = y3d::ResultToStr(result);
		}
		else
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d mesh from buffer: {}", y3d::ResultToStr(result));
		}
		return false;
	}
	return true;
}

bool Y3DMesh::LoadParsed(const y3d::Y3DFile& file, std::string_view source)
{
	// Remembered so that the warning counts only submeshes added by this call: with 5 in the file
	// and 3 added, it reports 2 of 5.
	const size_t before = _submeshes.size();
	if (!Load(file, source))
	{
		const size_t total = file.GetSubmeshHeaders().size();
		SPDLOG_LOGGER_WARN(Log("game"),
		                   "Some issues were seen while loading y3d mesh from buffer. {}: {} of its {} submeshes did "
		                   "not load.",
		                   source.empty() ? std::string_view(_debugName) : source, total - (_submeshes.size() - before),
		                   total);
	}
	// A mesh with missing submeshes still counts as loaded; the warning above is the sole sign of
	// it.
	return true;
}

bool Y3DMesh::LoadFromFilesystem(const std::filesystem::path& path, std::string* failure)
{
	std::string reason;
	try
	{
		const bool loaded = load::NamingFile(path,
		                                     [&]
		                                     {
			                                     y3d::Y3DFile file;
			                                     std::string openFailure;
			                                     const auto result = filesystem::ReadGameFile<y3d::Y3DResult>(
			                                         Locator::fileSystem.value(), path, openFailure,
			                                         [&](std::istream& stream) { return file.ReadFile(stream); });
			                                     if (result == y3d::Y3DResult::Interrupted)
			                                     {
				                                     // Leaves the lambda as an exception, past the false
				                                     // result that stands for an unreadable file.
				                                     throw load::Interrupted();
			                                     }
			                                     if (result != y3d::Y3DResult::Success)
			                                     {
				                                     reason = WithReason(y3d::ResultToStr(result), openFailure);
				                                     return false;
			                                     }
			                                     // The result is dropped on purpose of the flow here:
			                                     // missing submeshes are logged inside Load and the
			                                     // mesh still counts as loaded.
			                                     Load(file, path.string());
			                                     return true;
		                                     });
		if (loaded)
		{
			return true;
		}
	}
	catch (const load::Ended&)
	{
		// Caught ahead of std::exception so that the end of a load passes through unchanged and is
		// not logged as a fault of this file.
		throw;
	}
	catch (const load::Refused&)
	{
		// Said by the caller, which refuses the file as it refuses the others of its kind.
		throw;
	}
	catch (const std::exception& error)
	{
		// Other exceptions become an ordinary failure with their text as the reason.
		reason = error.what();
	}
	SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d mesh from filesystem {}: {}", path.string(), reason);
	// Handed over after the log line, because the move empties reason. Unlike Parse, this method
	// logs the failure even when the caller asks for the text.
	if (failure != nullptr)
	{
		*failure = std::move(reason);
	}
	return false;
}

} // namespace velmorand::graphics
