/*
 * Checks the bytes that Y3DFile::Write lays down against offsets worked out by hand, and then
 * against the reader. The helpers fill a Y3DFile in memory through its Add methods, write it to a
 * temporary directory and hand back the file's bytes, which the tests probe as 32-bit words at
 * fixed positions. The sections run in one order: 76-byte header, submesh offsets and headers,
 * primitive offsets and headers, bones, vertices, indices. Headers are added with their offset
 * fields at zero, since placing the sections is the writer's work.
 */
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/y3d/Y3DFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using namespace velmorand::y3d;
using velmorand::testing::ReadBytes;
using velmorand::testing::ReadU32;
using velmorand::testing::TempDir;

namespace
{
constexpr uint32_t None = 0xFFFFFFFF;

// The flags are copied in as a raw 32-bit word, and the offset fields stay zero, so a right offset
// in the written file can only come from the writer.
Y3DSubmeshHeader Submesh(uint32_t primitives, uint32_t bones, uint32_t flags = 0xA)
{
	Y3DSubmeshHeader header {};
	std::memcpy(&header.flags, &flags, sizeof(flags));
	header.numPrimitives = primitives;
	header.numBones = bones;
	return header;
}

Y3DPrimitiveHeader Primitive(uint32_t vertices, uint32_t triangles)
{
	Y3DPrimitiveHeader p {};
	p.skinId = None;
	p.numVertices = vertices;
	p.numTriangles = triangles;
	return p;
}

// Positions and uvs depend on base and index, so a misplaced or reordered vertex shows up in a
// byte comparison. With base 1 the first vertex is at (1, 1.5, -1) with uv (0.125, 0.875).
std::vector<Y3DVertex> Vertices(size_t count, float base)
{
	std::vector<Y3DVertex> v(count);
	for (size_t i = 0; i < count; ++i)
	{
		const float f = base + static_cast<float>(i);
		v[i] = { { f, f + 0.5f, -f }, { f / 8, 1 - f / 8 }, { 0, 1, 0 } };
	}
	return v;
}

// Values cycle through 0, 1, 2, so a primitive needs at least three vertices for them all to point
// inside it; the offset test does not read its smaller primitives back.
std::vector<uint16_t> Indices(size_t count)
{
	std::vector<uint16_t> i(count);
	for (size_t k = 0; k < count; ++k)
	{
		i[k] = static_cast<uint16_t>(k % 3);
	}
	return i;
}

Y3DBone Bone(uint32_t parent)
{
	return { parent, None, None, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { 1, 2, 3 } };
}

// Adds one submesh in the order the converter uses: bones, per primitive its
// vertices then its indices, the primitive headers, the submesh header.
void AddSubmesh(Y3DFile& file, const std::vector<std::pair<size_t, size_t>>& primitives, size_t bones = 0)
{
	if (bones != 0)
	{
		std::vector<Y3DBone> list;
		for (size_t b = 0; b < bones; ++b)
		{
			list.push_back(Bone(b == 0 ? None : 0));
		}
		file.AddBones(list);
	}
	std::vector<Y3DPrimitiveHeader> headers;
	for (const auto& [vertices, indices] : primitives)
	{
		file.AddVertices(Vertices(vertices, static_cast<float>(headers.size())));
		file.AddIndices(Indices(indices));
		// The division drops a remainder: 10 indices count as 3 triangles though all 10 are
		// stored. The start of the next primitive's indices therefore cannot be worked out from
		// the triangle count.
		headers.push_back(Primitive(static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices / 3)));
	}
	file.AddPrimitives(headers);
	file.AddSubmesh(Submesh(static_cast<uint32_t>(primitives.size()), static_cast<uint32_t>(bones)));
}

std::vector<uint8_t> Write(Y3DFile& file, const TempDir& dir)
{
	const auto path = dir / "mesh.y3d";
	// EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so works
	// only in void functions. The path is the same at each call, so a second write in one test
	// replaces the first file.
	EXPECT_EQ(file.Write(path), Y3DResult::Success);
	return ReadBytes(path);
}
} // namespace

TEST(Y3DWriter, EmptyMeshIsTheHeaderAlone)
{
	TempDir dir;
	auto file = std::make_unique<Y3DFile>();
	const auto bytes = Write(*file, dir);
	ASSERT_EQ(bytes.size(), 76u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Y3D0");
	EXPECT_EQ(ReadU32(bytes, 4), 0u);  // flags
	EXPECT_EQ(ReadU32(bytes, 8), 76u); // size
	// Counts zero, offsets absent; the bounding box (20 to 51) is defined: zero.
	for (const size_t count : { 12, 56, 64 })
	{
		EXPECT_EQ(ReadU32(bytes, count), 0u) << count;
	}
	for (const size_t offset : { 16, 52, 60, 68, 72 })
	{
		EXPECT_EQ(ReadU32(bytes, offset), None) << offset;
	}
	EXPECT_TRUE(std::all_of(bytes.begin() + 20, bytes.begin() + 52, [](uint8_t b) { return b == 0; }));
}

// With one of everything, each section starts where the one before it ends: submesh table at 76,
// submesh header at 80, primitive table at 100, primitive header at 104, vertices at 152, indices
// at 248.
TEST(Y3DWriter, OneSubmeshOfOneTriangle)
{
	TempDir dir;
	auto file = std::make_unique<Y3DFile>();
	AddSubmesh(*file, { { 3, 3 } });
	const auto bytes = Write(*file, dir);
	ASSERT_EQ(bytes.size(), 254u); // 152 + 32 x 3 + 2 x 3
	EXPECT_EQ(ReadU32(bytes, 8), 254u);
	EXPECT_EQ(ReadU32(bytes, 12), 1u);
	EXPECT_EQ(ReadU32(bytes, 16), 76u);
	EXPECT_EQ(ReadU32(bytes, 76), 80u);        // submesh table
	EXPECT_EQ(ReadU32(bytes, 80), 0xAu);       // its flags
	EXPECT_EQ(ReadU32(bytes, 80 + 8), 100u);   // primitives start
	EXPECT_EQ(ReadU32(bytes, 80 + 16), None);  // no bones
	EXPECT_EQ(ReadU32(bytes, 100), 104u);      // primitive table
	EXPECT_EQ(ReadU32(bytes, 104 + 16), 3u);   // vertex count
	EXPECT_EQ(ReadU32(bytes, 104 + 20), 152u); // vertices
	EXPECT_EQ(ReadU32(bytes, 104 + 24), 1u);   // triangles
	EXPECT_EQ(ReadU32(bytes, 104 + 28), 248u); // indices: 152 + 96
	EXPECT_EQ(ReadU32(bytes, 104 + 36), None); // vertex groups
	EXPECT_EQ(ReadU32(bytes, 104 + 44), None); // vertex blends
	EXPECT_EQ(ReadU32(bytes, 104 + 8), None);  // skin id as given

	// The reader takes what the writer wrote.
	auto read = std::make_unique<Y3DFile>();
	ASSERT_EQ(read->OpenFromBuffer(bytes), Y3DResult::Success);
	ASSERT_EQ(read->GetVertices().size(), 3u);
	EXPECT_EQ(std::memcmp(read->GetVertices().data(), file->GetVertices().data(), 96), 0);
	EXPECT_EQ(read->GetIndices(), file->GetIndices());
	EXPECT_EQ(read->GetSubmeshPrimitives(0).size(), 1u);
}

TEST(Y3DWriter, OffsetsRunOverSubmeshesPrimitivesAndBones)
{
	TempDir dir;
	auto file = std::make_unique<Y3DFile>();
	// Submesh 0: two bones; primitives of (4 vertices, 10 indices) and (0 vertices,
	// 20 indices). Submesh 1: three bones; primitives of 2 and 5 vertices.
	AddSubmesh(*file, { { 4, 10 }, { 0, 20 } }, 2);
	AddSubmesh(*file, { { 2, 3 }, { 5, 6 } }, 3);
	const auto bytes = Write(*file, dir);

	// Totals over both submeshes: 4 + 0 + 2 + 5 vertices and 10 + 20 + 3 + 6 indices. The letters
	// on the next line are section starts: c = 84, e = 124, f = 140, g = 332, h = 632, j = 984,
	// which makes the file 1062 bytes.
	const size_t n = 2, P = 4, B = 5, V = 11, I = 39;
	const size_t c = 76 + 4 * n, e = c + 20 * n, f = e + 4 * P, g = f + 48 * P, h = g + 60 * B, j = h + 32 * V;
	ASSERT_EQ(bytes.size(), j + 2 * I);
	// The mesh flag is set although both submesh headers were added with the plain 0xA.
	EXPECT_EQ(ReadU32(bytes, 4), 0x100u); // HasBones
	EXPECT_EQ(ReadU32(bytes, 76), c);
	EXPECT_EQ(ReadU32(bytes, 80), c + 20);
	EXPECT_EQ(ReadU32(bytes, c + 8), e);
	EXPECT_EQ(ReadU32(bytes, c + 20 + 8), e + 8);
	EXPECT_EQ(ReadU32(bytes, c + 16), g);
	EXPECT_EQ(ReadU32(bytes, c + 20 + 16), g + 120);
	for (size_t k = 0; k < P; ++k)
	{
		EXPECT_EQ(ReadU32(bytes, e + 4 * k), f + 48 * k) << k;
	}
	// Vertices: primitive 1 has none (absent, and the position does not move).
	EXPECT_EQ(ReadU32(bytes, f + 20), h);
	EXPECT_EQ(ReadU32(bytes, f + 48 + 20), None);
	EXPECT_EQ(ReadU32(bytes, f + 96 + 20), h + 32 * 4);
	EXPECT_EQ(ReadU32(bytes, f + 144 + 20), h + 32 * 6);
	// Indices: 10 then 20, so the second starts 20 bytes on.
	EXPECT_EQ(ReadU32(bytes, f + 28), j);
	EXPECT_EQ(ReadU32(bytes, f + 48 + 28), j + 20);
	EXPECT_EQ(ReadU32(bytes, f + 96 + 28), j + 60);

	// Writing again gives the same file.
	EXPECT_TRUE(Write(*file, dir) == bytes);
}

TEST(Y3DWriter, SectionsWrittenReadBackAsWritten)
{
	TempDir dir;
	auto file = std::make_unique<Y3DFile>();
	AddSubmesh(*file, { { 3, 3 }, { 4, 6 } }, 2);
	AddSubmesh(*file, { { 3, 3 } });
	const auto bytes = Write(*file, dir);
	auto read = std::make_unique<Y3DFile>();
	ASSERT_EQ(read->OpenFromBuffer(bytes), Y3DResult::Success);
	EXPECT_EQ(read->GetSubmeshHeaders().size(), 2u);
	EXPECT_EQ(read->GetPrimitiveHeaders().size(), 3u);
	EXPECT_EQ(read->GetSubmeshPrimitives(0).size(), 2u);
	EXPECT_EQ(read->GetSubmeshPrimitives(1).size(), 1u);
	EXPECT_EQ(read->GetSubmeshBones(0).size(), 2u);
	ASSERT_EQ(read->GetVertices().size(), file->GetVertices().size());
	EXPECT_EQ(std::memcmp(read->GetVertices().data(), file->GetVertices().data(), 32 * 10), 0);
	// Index counts here are multiples of three; the reader takes three per triangle, so a leftover
	// index would be lost and the lists would differ.
	EXPECT_EQ(read->GetIndices(), file->GetIndices());
	ASSERT_EQ(read->GetBones().size(), 2u);
	EXPECT_EQ(std::memcmp(read->GetBones().data(), file->GetBones().data(), 120), 0);
}

TEST(Y3DWriter, FailuresAreReported)
{
	TempDir dir;
	auto file = std::make_unique<Y3DFile>();
	AddSubmesh(*file, { { 3, 3 } });
	EXPECT_EQ(file->Write(dir / "no" / "such" / "dir.y3d"), Y3DResult::OpenFailed);
	EXPECT_FALSE(std::filesystem::exists(dir / "no"));

	// A stream that fails to take the bytes is not a success.
	std::ostringstream failing;
	failing.setstate(std::ios::badbit);
	EXPECT_EQ(file->Write(failing), Y3DResult::OpenFailed);
	std::ostringstream good;
	EXPECT_EQ(file->Write(good), Y3DResult::Success);
}
