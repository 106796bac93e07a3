// The Y3D adders and writer, used only by the mesh tool. The caller fills the
// sections; every count, offset and table of the file is laid out here.

#include "velmorand/y3d/Y3DFile.h"

#include <bit>
#include <fstream>

namespace velmorand::y3d
{

// Lays a mesh out as consecutive sections and writes them in one forward pass. The adders append
// elements to shared arrays and record a span per call, and the path overload of Write turns those
// spans and the submesh counts into file positions stored in the headers. It then hands over to
// the stream overload, which emits the bytes. ComputeLayout serves both overloads, so the
// positions in the headers and in the offset tables agree as long as the sections don't change in
// between.
static_assert(std::endian::native == std::endian::little, "the records are written as they lie in memory");

namespace
{
// The span is taken before the insert, while the section's size is still the index of the first
// new element: adding 4 and then 3 elements records {0, 4} and {4, 3}. An empty call still records
// a span of count 0, which keeps later spans lined up with their primitives.
template <typename T> void Append(std::vector<T>& section, std::vector<Y3DSpan>& spans, std::span<const T> elements)
{
	spans.push_back({ static_cast<uint32_t>(section.size()), static_cast<uint32_t>(elements.size()) });
	section.insert(section.end(), elements.begin(), elements.end());
}

// A missing span counts as empty, so a primitive without a matching adder call gets an absent
// offset.
uint32_t SpanCount(const std::vector<Y3DSpan>& spans, size_t i)
{
	return i < spans.size() ? spans[i].count : 0;
}

// Positions in the file, in the order the sections are written.
struct Layout
{
	uint64_t submeshTable;
	uint64_t skinTable;
	uint64_t extraPoints;
	uint64_t submeshHeaders;
	uint64_t skins;
	uint64_t primitiveTable;
	uint64_t primitiveHeaders;
	uint64_t bones;
	uint64_t vertices;
	uint64_t indices;
	uint64_t lookUpTables;
	uint64_t vertexBlends;
	uint64_t end;
};

template <typename T> void WriteSection(std::ostream& stream, const std::vector<T>& section)
{
	stream.write(reinterpret_cast<const char*>(section.data()),
	             static_cast<std::streamsize>(section.size() * sizeof(T)));
}
} // namespace

// The two offsets in the header are overwritten when writing to a path, but numPrimitives and
// numBones are kept and decide which primitives and bones the submesh gets.
void Y3DFile::AddSubmesh(const Y3DSubmeshHeader& header)
{
	_submeshHeaders.push_back(header);
}

// Vertices and indices are matched by primitive index, not by call: three primitives added in one
// call still need three AddVertices and three AddIndices calls, in the same order.
void Y3DFile::AddPrimitives(std::span<const Y3DPrimitiveHeader> primitives)
{
	Append(_primitiveHeaders, _primitiveSpans, primitives);
}

void Y3DFile::AddVertices(std::span<const Y3DVertex> vertices)
{
	Append(_vertices, _vertexSpans, vertices);
}

void Y3DFile::AddIndices(std::span<const uint16_t> indices)
{
	Append(_indices, _indexSpans, indices);
}

void Y3DFile::AddBones(std::span<const Y3DBone> bones)
{
	Append(_bones, _boneSpans, bones);
}

namespace
{
// Each position is the previous one plus the size of the section before it, so an empty section
// shares its position with the next. One submesh, one primitive, 3 vertices and 3 indices with
// nothing else give submeshTable 76, submeshHeaders 80, primitiveTable 100, primitiveHeaders 104,
// vertices 152, indices 248 and end 254. The order here must match the order of writes in the
// stream overload.
template <typename File> Layout ComputeLayout(const File& file)
{
	Layout l {};
	l.submeshTable = sizeof(Y3DHeader);
	l.skinTable = l.submeshTable + 4 * file.GetSubmeshHeaders().size();
	l.extraPoints = l.skinTable + 4 * file.GetSkins().size();
	l.submeshHeaders = l.extraPoints + sizeof(Y3DVec3) * file.GetExtraPoints().size();
	l.skins = l.submeshHeaders + sizeof(Y3DSubmeshHeader) * file.GetSubmeshHeaders().size();
	l.primitiveTable = l.skins + sizeof(Y3DSkin) * file.GetSkins().size();
	l.primitiveHeaders = l.primitiveTable + 4 * file.GetPrimitiveHeaders().size();
	l.bones = l.primitiveHeaders + sizeof(Y3DPrimitiveHeader) * file.GetPrimitiveHeaders().size();
	l.vertices = l.bones + sizeof(Y3DBone) * file.GetBones().size();
	l.indices = l.vertices + sizeof(Y3DVertex) * file.GetVertices().size();
	l.lookUpTables = l.indices + sizeof(uint16_t) * file.GetIndices().size();
	l.vertexBlends = l.lookUpTables + sizeof(Y3DVertexGroup) * file.GetLookUpTables().size();
	l.end = l.vertexBlends + sizeof(Y3DVertexBlend) * file.GetVertexBlends().size();
	return l;
}
} // namespace

Y3DResult Y3DFile::Write(const std::filesystem::path& path)
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	if (!stream.is_open())
	{
		return Y3DResult::OpenFailed;
	}

	const Layout l = ComputeLayout(*this);
	const auto at = [](uint64_t position) { return static_cast<uint32_t>(position); };

	_header.magic = { 'Y', '3', 'D', '0' };
	auto flags = _footprint.has_value() ? Y3DMeshFlags::ContainsLandscapeFeature : Y3DMeshFlags::None;
	if (!_bones.empty())
	{
		flags = flags | Y3DMeshFlags::HasBones;
	}
	_header.flags = flags;
	_header.size = at(l.end);
	_header.submeshCount = static_cast<uint32_t>(_submeshHeaders.size());
	_header.submeshOffsetsOffset = _submeshHeaders.empty() ? kAbsentOffset : at(l.submeshTable);
	_header.unknownOffset = kAbsentOffset;
	_header.skinCount = static_cast<uint32_t>(_skins.size());
	_header.skinOffsetsOffset = _skins.empty() ? kAbsentOffset : at(l.skinTable);
	_header.extraDataCount = static_cast<uint32_t>(_extraPoints.size());
	_header.extraDataOffset = _extraPoints.empty() ? kAbsentOffset : at(l.extraPoints);
	_header.footprintDataOffset = kAbsentOffset;

	// Primitive i owns vertex span i and index span i.
	uint64_t vertex = l.vertices;
	uint64_t index = l.indices;
	for (size_t i = 0; i < _primitiveHeaders.size(); ++i)
	{
		auto& primitive = _primitiveHeaders[i];
		const uint32_t vertices = SpanCount(_vertexSpans, i);
		const uint32_t indices = SpanCount(_indexSpans, i);
		// Both cursors advance by the spans' counts, not by the header's numVertices or
		// numTriangles, which are written as the caller gave them.
		primitive.verticesOffset = vertices != 0 ? at(vertex) : kAbsentOffset;
		primitive.trianglesOffset = indices != 0 ? at(index) : kAbsentOffset;
		primitive.vertexGroupsOffset = kAbsentOffset;
		primitive.vertexBlendsOffset = kAbsentOffset;
		vertex += sizeof(Y3DVertex) * uint64_t { vertices };
		index += sizeof(uint16_t) * uint64_t { indices };
	}

	// Submeshes take their primitives and bones consecutively, in the order both were added. With
	// two submeshes of 2 and 1 primitives, and no skins or extra points, the table starts at 124
	// and the second submesh points at 132, two 4-byte entries further on.
	uint64_t primitives = l.primitiveTable;
	uint64_t bones = l.bones;
	for (auto& submesh : _submeshHeaders)
	{
		submesh.primitivesOffset = submesh.numPrimitives != 0 ? at(primitives) : kAbsentOffset;
		submesh.bonesOffset = submesh.numBones != 0 ? at(bones) : kAbsentOffset;
		primitives += 4 * uint64_t { submesh.numPrimitives };
		bones += sizeof(Y3DBone) * uint64_t { submesh.numBones };
	}

	const auto result = Write(stream);
	// Closing flushes what is still buffered, so the failure check has to come after it to catch a
	// write that fails only then.
	stream.close();
	return result == Y3DResult::Success && !stream.fail() ? Y3DResult::Success : Y3DResult::OpenFailed;
}

// Leaves the headers as they are, so their offsets must already be filled in; only the three
// offset tables are built here.
Y3DResult Y3DFile::Write(std::ostream& stream) const
{
	const Layout l = ComputeLayout(*this);

	std::vector<uint32_t> submeshTable(_submeshHeaders.size());
	for (size_t i = 0; i < submeshTable.size(); ++i)
	{
		submeshTable[i] = static_cast<uint32_t>(l.submeshHeaders + sizeof(Y3DSubmeshHeader) * i);
	}
	std::vector<uint32_t> skinTable(_skins.size());
	for (size_t i = 0; i < skinTable.size(); ++i)
	{
		skinTable[i] = static_cast<uint32_t>(l.skins + sizeof(Y3DSkin) * i);
	}
	// One entry per primitive header, in order: the submeshes' tables are slices of it.
	std::vector<uint32_t> primitiveTable(_primitiveHeaders.size());
	for (size_t i = 0; i < primitiveTable.size(); ++i)
	{
		primitiveTable[i] = static_cast<uint32_t>(l.primitiveHeaders + sizeof(Y3DPrimitiveHeader) * i);
	}

	// Nothing seeks, so a section's position is simply the number of bytes written before it.
	// Adding or moving a section means changing ComputeLayout too.
	stream.write(reinterpret_cast<const char*>(&_header), sizeof(_header));
	WriteSection(stream, submeshTable);
	WriteSection(stream, skinTable);
	WriteSection(stream, _extraPoints);
	WriteSection(stream, _submeshHeaders);
	WriteSection(stream, _skins);
	WriteSection(stream, primitiveTable);
	WriteSection(stream, _primitiveHeaders);
	WriteSection(stream, _bones);
	WriteSection(stream, _vertices);
	WriteSection(stream, _indices);
	WriteSection(stream, _lookUpTables);
	WriteSection(stream, _vertexBlends);
	// A stream that failed has not got the file: report it rather than success.
	return stream.fail() ? Y3DResult::OpenFailed : Y3DResult::Success;
}

} // namespace velmorand::y3d
