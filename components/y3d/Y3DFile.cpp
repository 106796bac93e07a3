#include "velmorand/y3d/Y3DFile.h"

#include "velmorand/FileInput.h"
#include "velmorand/LoadWork.h"
#include "velmorand/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_set>

namespace velmorand::y3d
{

namespace
{

constexpr std::array<char, 4> kMagic { 'Y', '3', 'D', '0' };

// Reads count records at a position. The destination starts zeroed, so a short
// read leaves zeros behind.
template <typename T> void ReadAt(std::istream& stream, uint64_t position, T* destination, uint64_t count)
{
	if (count == 0)
	{
		return;
	}
	stream.seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
	stream.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count * sizeof(T)));
}

// Charges the work of so many bytes read or looked at; true once a quit was asked for.
bool ChargeAndAskQuit(uint64_t bytes)
{
	return load::Charge(load::BytesWork(bytes));
}

// Whether count records of a size starting at a position lie inside the file.
constexpr bool Fits(uint64_t position, uint64_t count, uint64_t recordSize, uint64_t size)
{
	return position <= size && count <= (size - position) / recordSize;
}

// One run of records per primitive (or per submesh for bones), as the reader
// gathers vertices, indices, vertex groups, blends and bones: every run is
// tested against the file before anything is reserved, and the runs together
// must account for the total the headers declare.
struct Run
{
	uint64_t count;  // records in this run
	uint32_t offset; // position of the run
};

template <typename T>
Y3DResult ReadRuns(std::istream& stream, uint64_t size, const std::vector<Run>& runs, std::vector<T>& out,
                   Y3DResult beyondFile, Y3DResult notAccounted)
{
	uint64_t total = 0;
	uint64_t present = 0;
	for (const auto& run : runs)
	{
		total += run.count;
		if (run.count == 0 || run.offset == kAbsentOffset)
		{
			continue;
		}
		if (!Fits(run.offset, run.count, sizeof(T), size))
		{
			return beyondFile;
		}
		present += run.count;
	}
	if (total == 0)
	{
		return Y3DResult::Success;
	}
	if (present != total)
	{
		return notAccounted;
	}
	// Runs of a well-formed file do not overlap, so together they fit in the file;
	// anything larger would only make the reader reserve memory the file cannot fill.
	if (total > size / sizeof(T))
	{
		return beyondFile;
	}
	out.resize(total);
	uint64_t next = 0;
	for (const auto& run : runs)
	{
		if (run.count == 0 || run.offset == kAbsentOffset)
		{
			continue;
		}
		if (ChargeAndAskQuit(run.count * sizeof(T)))
		{
			return Y3DResult::Interrupted;
		}
		ReadAt(stream, run.offset, out.data() + next, run.count);
		next += run.count;
	}
	return Y3DResult::Success;
}

// Bytes left in a buffer from a position on.
constexpr uint64_t Left(uint64_t bufferSize, uint64_t position)
{
	return position < bufferSize ? bufferSize - position : 0;
}

} // namespace

std::string_view ResultToStr(Y3DResult result)
{
	static constexpr std::array<std::string_view, 30> kTexts {
		"Success",
		"Could not open file.",
		"File too small to be a valid Y3D file.",
		"Unrecognized Y3D header.",
		"Submesh data is beyond the size of the file.",
		"Submesh header is beyond the end of the file.",
		"Skin data is beyond the size of the file.",
		"Skin texture data is beyond the end of the file.",
		"Point data is beyond the size of the file.",
		"Could not account for all primitives.",
		"Primitive data is beyond the size of the file.",
		"Primitive headers are beyond the end of the file.",
		"Vertex data is beyond the size of the file.",
		"Could not account for all vertices.",
		"Triangle data go beyond file.",
		"Could not account for all triangles.",
		"Vertex group data go beyond file.",
		"Could not account for all vertex groups.",
		"Blend data go beyond file.",
		"Could not account for all blend values.",
		"Bone data go beyond file.",
		"Could not account for all bone values.",
		"Footprint data go beyond file.",
		"Footprint mesh data go beyond file.",
		"Footprint texture data go beyond footprint data.",
		"Footprint pixel data go beyond footprint data.",
		"a quit was asked for",
		"More submeshes than a mesh can have.",
		"More primitives than a mesh can have.",
		"More footprints than a mesh can have.",
	};
	const auto index = static_cast<size_t>(result);
	return index < kTexts.size() ? kTexts[index] : std::string_view {};
}

Y3DFile::Y3DFile() = default;
Y3DFile::~Y3DFile() = default;

Y3DResult Y3DFile::Open(const std::filesystem::path& path)
{
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return Y3DResult::OpenFailed;
	}
	return ReadFile(stream);
}

Y3DResult Y3DFile::OpenFromBuffer(std::span<const uint8_t> buffer)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream);
}

Y3DResult Y3DFile::ReadFile(std::istream& stream)
{
	stream.seekg(0, std::ios_base::end);
	if (stream.fail())
	{
		return Y3DResult::FileTooSmall;
	}
	const auto measured = static_cast<int64_t>(stream.tellg());
	stream.seekg(0, std::ios_base::beg);
	if (measured < static_cast<int64_t>(sizeof(Y3DHeader)) || stream.fail())
	{
		return Y3DResult::FileTooSmall;
	}
	const auto size = static_cast<uint64_t>(measured);

	_header = {};
	stream.read(reinterpret_cast<char*>(&_header), sizeof(_header));
	if (_header.magic != kMagic)
	{
		return Y3DResult::UnrecognizedHeader;
	}

	// Offset tables. Even without a position a table of that many entries could not
	// come from a file of this size, so the count is bounded by the size as well.
	const auto readTable = [&](uint32_t count, uint32_t offset, uint64_t recordSize, auto& table) -> bool
	{
		if (count > size / recordSize)
		{
			return false;
		}
		table.resize(count);
		if (count != 0 && offset != kAbsentOffset)
		{
			if (!Fits(offset, count, recordSize, size))
			{
				return false;
			}
			ReadAt(stream, offset, table.data(), count);
		}
		return true;
	};

	std::vector<uint32_t> submeshOffsets;
	if (!readTable(_header.submeshCount, _header.submeshOffsetsOffset, sizeof(uint32_t), submeshOffsets))
	{
		return Y3DResult::SubmeshDataBeyondFile;
	}
	if (submeshOffsets.size() > kMaxSubmeshes)
	{
		return Y3DResult::TooManySubmeshes;
	}
	std::vector<uint32_t> skinOffsets;
	if (!readTable(_header.skinCount, _header.skinOffsetsOffset, sizeof(uint32_t), skinOffsets))
	{
		return Y3DResult::SkinDataBeyondFile;
	}
	if (!readTable(_header.extraDataCount, _header.extraDataOffset, sizeof(Y3DVec3), _extraPoints))
	{
		return Y3DResult::PointDataBeyondFile;
	}

	// Submesh headers.
	uint64_t primitiveTotal = 0;
	_submeshHeaders.reserve(submeshOffsets.size());
	for (const uint32_t offset : submeshOffsets)
	{
		if (static_cast<uint64_t>(offset) + sizeof(Y3DSubmeshHeader) > size)
		{
			return Y3DResult::SubmeshHeaderBeyondFile;
		}
		if (ChargeAndAskQuit(sizeof(Y3DSubmeshHeader)))
		{
			return Y3DResult::Interrupted;
		}
		Y3DSubmeshHeader header {};
		ReadAt(stream, offset, &header, 1);
		_submeshHeaders.push_back(header);
		primitiveTotal += header.numPrimitives;
	}

	// Skins; an entry equal to the size marks no skin. An entry naming a skin read
	// already refers to it rather than adding a copy, and the distinct skins must
	// fit in the file together, as skins of a real mesh do: a small file cannot
	// stand for many 128 KiB skins.
	std::unordered_set<uint32_t> skinsRead;
	for (const uint32_t offset : skinOffsets)
	{
		if (offset == size || skinsRead.contains(offset))
		{
			continue;
		}
		if (static_cast<uint64_t>(offset) + sizeof(Y3DSkin) > size ||
		    (skinsRead.size() + 1) * uint64_t { sizeof(Y3DSkin) } > size)
		{
			return Y3DResult::SkinTextureBeyondFile;
		}
		if (ChargeAndAskQuit(sizeof(Y3DSkin)))
		{
			return Y3DResult::Interrupted;
		}
		skinsRead.insert(offset);
		ReadAt(stream, offset, &_skins.emplace_back(), 1);
	}

	// Primitive offsets, one table per submesh.
	for (const auto& submesh : _submeshHeaders)
	{
		if (submesh.numPrimitives != 0 && !Fits(submesh.primitivesOffset, submesh.numPrimitives, 4, size))
		{
			return Y3DResult::PrimitiveDataBeyondFile;
		}
	}
	// Tables of a well-formed file do not overlap; a larger total cannot be real.
	if (primitiveTotal > size / sizeof(uint32_t))
	{
		return Y3DResult::PrimitiveDataBeyondFile;
	}
	if (primitiveTotal > kMaxPrimitives)
	{
		return Y3DResult::TooManyPrimitives;
	}
	std::vector<uint32_t> primitiveOffsets(primitiveTotal);
	{
		uint64_t next = 0;
		for (const auto& submesh : _submeshHeaders)
		{
			ReadAt(stream, submesh.primitivesOffset, primitiveOffsets.data() + next, submesh.numPrimitives);
			next += submesh.numPrimitives;
		}
	}

	// Primitive headers.
	_primitiveHeaders.reserve(primitiveOffsets.size());
	for (const uint32_t offset : primitiveOffsets)
	{
		if (static_cast<uint64_t>(offset) + sizeof(Y3DPrimitiveHeader) > size)
		{
			return Y3DResult::PrimitiveHeadersBeyondFile;
		}
		if (ChargeAndAskQuit(sizeof(Y3DPrimitiveHeader)))
		{
			return Y3DResult::Interrupted;
		}
		Y3DPrimitiveHeader header {};
		ReadAt(stream, offset, &header, 1);
		_primitiveHeaders.push_back(header);
	}

	// The runs of each primitive: vertices, triangles, vertex groups, blends.
	std::vector<Run> runs(_primitiveHeaders.size());
	const auto gather = [&](auto count, auto offset)
	{
		for (size_t i = 0; i < _primitiveHeaders.size(); ++i)
		{
			runs[i] = { count(_primitiveHeaders[i]), offset(_primitiveHeaders[i]) };
		}
	};

	gather([](const auto& p) { return uint64_t { p.numVertices }; }, [](const auto& p) { return p.verticesOffset; });
	if (auto r =
	        ReadRuns(stream, size, runs, _vertices, Y3DResult::VertexDataBeyondFile, Y3DResult::VerticesNotAccounted);
	    r != Y3DResult::Success)
	{
		return r;
	}
	// Indices: three to a triangle, so a run tests 6 bytes per triangle.
	gather([](const auto& p) { return uint64_t { p.numTriangles } * 3; },
	       [](const auto& p) { return p.trianglesOffset; });
	if (auto r =
	        ReadRuns(stream, size, runs, _indices, Y3DResult::TriangleDataBeyondFile, Y3DResult::TrianglesNotAccounted);
	    r != Y3DResult::Success)
	{
		return r;
	}
	gather([](const auto& p) { return uint64_t { p.numVertexGroups }; },
	       [](const auto& p) { return p.vertexGroupsOffset; });
	if (auto r = ReadRuns(stream, size, runs, _lookUpTables, Y3DResult::VertexGroupDataBeyondFile,
	                      Y3DResult::VertexGroupsNotAccounted);
	    r != Y3DResult::Success)
	{
		return r;
	}
	gather([](const auto& p) { return uint64_t { p.numVertexBlends }; },
	       [](const auto& p) { return p.vertexBlendsOffset; });
	if (auto r = ReadRuns(stream, size, runs, _vertexBlends, Y3DResult::BlendDataBeyondFile,
	                      Y3DResult::BlendValuesNotAccounted);
	    r != Y3DResult::Success)
	{
		return r;
	}

	// Bones, one run per submesh.
	runs.resize(_submeshHeaders.size());
	for (size_t i = 0; i < _submeshHeaders.size(); ++i)
	{
		runs[i] = { _submeshHeaders[i].numBones, _submeshHeaders[i].bonesOffset };
	}
	if (auto r = ReadRuns(stream, size, runs, _bones, Y3DResult::BoneDataBeyondFile, Y3DResult::BoneValuesNotAccounted);
	    r != Y3DResult::Success)
	{
		return r;
	}

	if (auto r = ReadTrailingBlocks(stream, size); r != Y3DResult::Success)
	{
		return r;
	}

	BuildSubmeshSpans();
	_isLoaded = true;
	return Y3DResult::Success;
}

Y3DResult Y3DFile::ReadTrailingBlocks(std::istream& stream, uint64_t size)
{
	const uint32_t footprintOffset = _header.footprintDataOffset;

	if (HasFlag(_header.flags, Y3DMeshFlags::ContainsLandscapeFeature))
	{
		Y3DFootprint footprint {};
		// The header, the entries (size - 16 bytes) and the footer must all be in the file.
		if (!Fits(footprintOffset, 1, sizeof(Y3DFootprintHeader), size))
		{
			return Y3DResult::FootprintDataBeyondFile;
		}
		ReadAt(stream, footprintOffset, &footprint.header, 1);
		if (footprint.header.count > kMaxFootprints)
		{
			return Y3DResult::TooManyFootprints;
		}
		const uint64_t entriesStart = uint64_t { footprintOffset } + sizeof(Y3DFootprintHeader);
		if (footprint.header.size < 16 ||
		    !Fits(entriesStart, uint64_t { footprint.header.size } - 16 + sizeof(Y3DFootprintFooter), 1, size))
		{
			return Y3DResult::FootprintDataBeyondFile;
		}
		// The last 16 bytes of the buffer are not in the file and stay zero.
		std::vector<uint8_t> buffer(footprint.header.size);
		ReadAt(stream, entriesStart, buffer.data(), buffer.size() - 16);

		const uint64_t pixelCount = uint64_t { footprint.header.width } * footprint.header.height;
		uint64_t position = 0;
		const auto take = [&](void* destination, uint64_t bytes)
		{
			if (bytes != 0)
			{
				std::memcpy(destination, buffer.data() + position, bytes);
			}
			position += bytes;
		};
		// Every entry takes at least 12 bytes of the buffer, so no more can be real.
		footprint.entries.reserve(std::min<uint64_t>(footprint.header.count, buffer.size() / 12));
		for (uint32_t i = 0; i < footprint.header.count; ++i)
		{
			Y3DFootprintEntry entry {};
			if (Left(buffer.size(), position) < 12)
			{
				return Y3DResult::FootprintDataBeyondFile;
			}
			uint32_t triangleCount = 0;
			take(&entry.unknown1, 4);
			take(&entry.unknown2, 4);
			take(&triangleCount, 4);
			if (Left(buffer.size(), position) < uint64_t { triangleCount } * sizeof(Y3DFootprintTriangle))
			{
				return Y3DResult::FootprintMeshDataBeyondFile;
			}
			entry.triangles.resize(triangleCount);
			take(entry.triangles.data(), entry.triangles.size() * sizeof(Y3DFootprintTriangle));
			if (Left(buffer.size(), position) < pixelCount * sizeof(uint16_t))
			{
				return Y3DResult::FootprintTextureDataBeyondFootprint;
			}
			if (ChargeAndAskQuit(uint64_t { triangleCount } * sizeof(Y3DFootprintTriangle) +
			                     pixelCount * sizeof(uint16_t)))
			{
				return Y3DResult::Interrupted;
			}
			entry.pixels.resize(pixelCount);
			take(entry.pixels.data(), entry.pixels.size() * sizeof(uint16_t));
			if (Left(buffer.size(), position) < 12)
			{
				return Y3DResult::FootprintPixelDataBeyondFootprint;
			}
			take(&entry.unknown3, 4);
			take(&entry.unknown4, 4);
			take(&entry.unknown5, 4);
			footprint.entries.push_back(std::move(entry));
		}
		ReadAt(stream, entriesStart + footprint.header.size - 16, &footprint.footer, 1);
		_footprint = std::move(footprint);
	}

	// The trailing blocks lie one after the other from the footprint data offset;
	// their positions are 32-bit sums. A block whose position is past the end is
	// simply absent (as is everything after it); one that starts in the file but
	// runs past its end is damaged.
	const uint32_t footprintSize = _footprint ? _footprint->header.size : 0;
	bool pastEnd = false;
	const auto readBlock = [&](uint32_t position, auto& data) -> bool
	{
		if (pastEnd || position >= size)
		{
			pastEnd = true;
			return true;
		}
		uint32_t length = 0;
		if (!Fits(position, 12, 1, size))
		{
			return false;
		}
		ReadAt(stream, position, &length, 1);
		if (!Fits(uint64_t { position } + 12, length, 1, size))
		{
			return false;
		}
		data.resize(length);
		ReadAt(stream, uint64_t { position } + 12, data.data(), length);
		return true;
	};

	uint32_t uv2Length = 0;
	if (HasFlag(_header.flags, Y3DMeshFlags::ContainsUV2))
	{
		if (!readBlock(footprintOffset + footprintSize, _uv2Data))
		{
			return Y3DResult::FootprintDataBeyondFile;
		}
		uv2Length = static_cast<uint32_t>(_uv2Data.size());
	}
	uint32_t nameLength = 0;
	if (HasFlag(_header.flags, Y3DMeshFlags::ContainsNameData))
	{
		if (!readBlock(footprintOffset + footprintSize + uv2Length, _nameData))
		{
			return Y3DResult::FootprintDataBeyondFile;
		}
		nameLength = static_cast<uint32_t>(_nameData.size());
	}
	if (HasFlag(_header.flags, Y3DMeshFlags::ContainsExtraMetrics) && footprintOffset != 0)
	{
		const uint32_t position = footprintOffset + footprintSize + uv2Length + nameLength;
		if (!pastEnd && position < size)
		{
			std::array<uint32_t, 3> head {};
			if (!Fits(position, 12, 1, size))
			{
				return Y3DResult::FootprintDataBeyondFile;
			}
			ReadAt(stream, position, head.data(), head.size());
			const uint32_t count = head[1];
			if (!Fits(uint64_t { position } + 12, count, sizeof(Y3DExtraMetric), size))
			{
				return Y3DResult::FootprintDataBeyondFile;
			}
			_extraMetrics.resize(count);
			ReadAt(stream, uint64_t { position } + 12, _extraMetrics.data(), count);
		}
	}
	return Y3DResult::Success;
}

void Y3DFile::BuildSubmeshSpans()
{
	_primitiveSpans.clear();
	_boneSpans.clear();
	_vertexSpans.clear();
	_indexSpans.clear();
	_lookUpTableSpans.clear();
	uint32_t primitive = 0;
	uint32_t bone = 0;
	uint32_t vertex = 0;
	uint32_t index = 0;
	uint32_t group = 0;
	for (const auto& submesh : _submeshHeaders)
	{
		uint32_t vertices = 0;
		uint32_t indices = 0;
		uint32_t groups = 0;
		for (uint32_t i = 0; i < submesh.numPrimitives; ++i)
		{
			const auto& header = _primitiveHeaders[primitive + i];
			vertices += header.numVertices;
			indices += header.numTriangles * 3;
			groups += header.numVertexGroups;
		}
		_primitiveSpans.push_back({ primitive, submesh.numPrimitives });
		_boneSpans.push_back({ bone, submesh.numBones });
		_vertexSpans.push_back({ vertex, vertices });
		_indexSpans.push_back({ index, indices });
		_lookUpTableSpans.push_back({ group, groups });
		primitive += submesh.numPrimitives;
		bone += submesh.numBones;
		vertex += vertices;
		index += indices;
		group += groups;
	}
}

namespace
{

template <typename T>
std::span<const T> View(const std::vector<T>& section, const std::vector<Y3DSpan>& spans, size_t which)
{
	if (which >= spans.size())
	{
		return {};
	}
	const auto& span = spans[which];
	if (span.count == 0 || uint64_t { span.first } + span.count > section.size())
	{
		return {};
	}
	return std::span<const T>(section).subspan(span.first, span.count);
}

} // namespace

std::span<const Y3DPrimitiveHeader> Y3DFile::GetSubmeshPrimitives(size_t submesh) const
{
	return View(_primitiveHeaders, _primitiveSpans, submesh);
}

std::span<const Y3DBone> Y3DFile::GetSubmeshBones(size_t submesh) const
{
	return View(_bones, _boneSpans, submesh);
}

std::span<const Y3DVertex> Y3DFile::GetSubmeshVertices(size_t submesh) const
{
	return View(_vertices, _vertexSpans, submesh);
}

std::span<const uint16_t> Y3DFile::GetSubmeshIndices(size_t submesh) const
{
	return View(_indices, _indexSpans, submesh);
}

std::span<const Y3DVertexGroup> Y3DFile::GetSubmeshLookUpTables(size_t submesh) const
{
	return View(_lookUpTables, _lookUpTableSpans, submesh);
}

} // namespace velmorand::y3d
