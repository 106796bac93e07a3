/*
 * Builds Y3D meshes in memory, damages chosen words in them and checks which result the reader
 * gives and what its accessors then hold. BuildY3D turns a spec into bytes plus a layout of
 * positions; a test patches bytes at those positions, and a fresh Y3DFile reads them. The local
 * helpers make inputs beyond the plain sample: footprints, and tables whose entries repeat one
 * record. The quit test changes quit state that other reads share and has to clear it before it
 * ends, or later reads would be interrupted too.
 */
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"
#include "velmorand/LoadWork.h"
#include "velmorand/y3d/Y3DFile.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace velmorand;
using namespace velmorand::testing;
using y3d::Y3DFile;
using y3d::Y3DResult;

namespace
{

// All bits set serves two ways below: as an offset it means that the section is absent, and as a
// count it is far too large for the file.
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// Makes a mesh with one footprint entry of width x height texels and no triangles. With slack 0 a
// 2 x 1 entry takes 12 + 4 + 12 = 28 bytes: its leading words, two 16-bit texels and its tail. A
// width or height of 0 leaves the entry without texels.
Y3DSpec FootprintSpec(uint32_t width, uint32_t height, uint32_t slack)
{
	Y3DSpec spec;
	Y3DFootprintSpec footprint;
	footprint.width = width;
	footprint.height = height;
	footprint.slack = slack;
	Y3DFootprintEntrySpec entry;
	entry.unknown1 = 0x11;
	entry.pixels.assign(size_t { width } * height, 0xABCD);
	footprint.entries.push_back(entry);
	spec.footprint = footprint;
	return spec;
}

// Adds an empty record of `recordSize` bytes and a table of `entries` entries all
// naming it to the end of a mesh; returns the table's position.
uint32_t AddTableNamingOneRecord(std::vector<uint8_t>& bytes, std::size_t recordSize, uint32_t entries)
{
	// Record and table are both appended, so nothing already in the mesh moves and layout
	// positions found earlier stay valid.
	const auto record = static_cast<uint32_t>(bytes.size());
	bytes.resize(bytes.size() + recordSize, 0);
	const auto table = static_cast<uint32_t>(bytes.size());
	bytes.resize(bytes.size() + std::size_t { entries } * 4);
	for (uint32_t i = 0; i < entries; ++i)
	{
		PatchU32(bytes, table + std::size_t { i } * 4, record);
	}
	return table;
}

// The sample mesh with its submesh table replaced by `entries` entries that all name
// one empty submesh header (no primitives, no bones).
std::vector<uint8_t> TableNamingOneSubmesh(uint32_t entries)
{
	auto bytes = BuildY3D(SampleY3DSpec()).bytes;
	// 20 is the size of a submesh header. The sample's own submeshes stay in the bytes, but the
	// patched table position no longer leads to them, so their primitives and bones are not
	// counted.
	const auto table = AddTableNamingOneRecord(bytes, 20, entries);
	PatchU32(bytes, Y3DLayout::kSubmeshCount, entries);
	PatchU32(bytes, Y3DLayout::kSubmeshOffsetsOffset, table);
	return bytes;
}

// The sample mesh whose primitives number `total`: its first submesh's table is
// replaced by one whose entries all name one empty primitive header (no vertices,
// triangles, groups or blends).
std::vector<uint8_t> TableNamingOnePrimitive(uint32_t total)
{
	auto built = BuildY3D(SampleY3DSpec());
	auto& bytes = built.bytes;
	const auto first = built.layout.submeshHeaders[0] + kY3DSubmeshPrimitiveCount;
	uint32_t own = 0;
	// The old count has to be read before the patch below overwrites it. memcpy copies the word
	// without needing the position to be aligned for a uint32_t.
	std::memcpy(&own, bytes.data() + first, 4);
	// The other submeshes keep their primitives, so only the rest is added. The sample has 3
	// primitives, 2 of them in the first submesh: a total of N needs N - (3 - 2) = N - 1 entries.
	const auto entries = static_cast<uint32_t>(total - (built.layout.primitiveHeaders.size() - own));
	const auto table = AddTableNamingOneRecord(bytes, 48, entries);
	PatchU32(bytes, first, entries);
	PatchU32(bytes, built.layout.submeshHeaders[0] + kY3DSubmeshPrimitivesOffset, table);
	return bytes;
}

// A mesh of `entries` 1 x 1 footprint entries: twelve bytes of header, a texel and
// twelve bytes of tail each.
std::vector<uint8_t> Footprints(uint32_t entries)
{
	auto spec = FootprintSpec(1, 1, 0);
	spec.footprint->entries.assign(entries, spec.footprint->entries.front());
	return BuildY3D(spec).bytes;
}

} // namespace

// Walks the result codes from 0, so the list below must follow the numeric order of Y3DResult:
// position 0 is Success and position 1 the open failure. A result inserted in the middle shifts
// all later ones and needs its text at the same position here.
TEST(Y3DFile, ResultTexts)
{
	const std::vector<std::string_view> texts {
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
	for (size_t i = 0; i < texts.size(); ++i)
	{
		EXPECT_EQ(y3d::ResultToStr(static_cast<Y3DResult>(i)), texts[i]) << i;
	}
}

// Each case damages a copy of the valid sample and names the result the reader must stop with.
// Many offsets leave one byte less than the record needs, so a bound check that is off by one
// fails here.
TEST(Y3DFile, CraftedFilesGiveTheirResult)
{
	const auto sample = BuildY3D(SampleY3DSpec());
	const auto& layout = sample.layout;
	const auto size = static_cast<uint32_t>(sample.bytes.size());
	// j counts the primitives of the whole mesh, not of one submesh: 0 and 1 belong to submesh 0,
	// and 2 to submesh 1.
	const auto prim = [&](size_t j, size_t field) { return layout.primitiveHeaders[j] + field; };
	const auto sub = [&](size_t i, size_t field) { return layout.submeshHeaders[i] + field; };

	using Patch = std::function<void(std::vector<uint8_t>&)>;
	// The returned patch outlives this call, so it holds position and value by copy; references to
	// them would dangle.
	const auto set = [](size_t position, uint32_t value) -> Patch
	{ return [=](std::vector<uint8_t>& bytes) { PatchU32(bytes, position, value); }; };
	struct Case
	{
		const char* what;
		Patch patch;
		Y3DResult expected;
	};
	// A table entry is 4 bytes, so a table at size - 3 is one short; a submesh header is 20, a
	// primitive header 48 and a bone 60, hence size - 19, - 47 and - 59. A skin is a 4-byte id
	// plus 65536 two-byte texels, 131076 bytes, one more than is left at size - 131075. Primitive
	// 1 has four vertices of 32 bytes, 128 against 127 left, and primitive 0 one triangle of three
	// 16-bit indices, 6 against 5.
	const std::vector<Case> cases {
		{ "valid", [](auto&) {}, Y3DResult::Success },
		{ "75 bytes", [](auto& b) { b.resize(75); }, Y3DResult::FileTooSmall },
		{ "bad magic", [](auto& b) { b[3] = '1'; }, Y3DResult::UnrecognizedHeader },
		{ "submesh table at size - 3", set(Y3DLayout::kSubmeshOffsetsOffset, size - 3),
		  Y3DResult::SubmeshDataBeyondFile },
		{ "submesh count 0xFFFFFFFF", set(Y3DLayout::kSubmeshCount, kAbsent), Y3DResult::SubmeshDataBeyondFile },
		{ "absent table, huge count",
		  [&](auto& b)
		  {
		      // Even without a table position the count is held against the file; a small count in
		      // the same state passes this check, as OffsetTableQuirks shows.
		      PatchU32(b, Y3DLayout::kSubmeshCount, kAbsent);
		      PatchU32(b, Y3DLayout::kSubmeshOffsetsOffset, kAbsent);
		  },
		  Y3DResult::SubmeshDataBeyondFile },
		{ "submesh header at size - 19", set(layout.submeshTable + 4, size - 19), Y3DResult::SubmeshHeaderBeyondFile },
		{ "skin table beyond", set(Y3DLayout::kSkinOffsetsOffset, size - 3), Y3DResult::SkinDataBeyondFile },
		{ "skin count 0xFFFFFFFF", set(Y3DLayout::kSkinCount, kAbsent), Y3DResult::SkinDataBeyondFile },
		{ "skin at size - 131075", set(layout.skinTable, size - 131075), Y3DResult::SkinTextureBeyondFile },
		{ "extra points beyond", set(Y3DLayout::kExtraDataOffset, size - 12), Y3DResult::PointDataBeyondFile },
		{ "extra point count huge", set(Y3DLayout::kExtraDataCount, 0x20000000), Y3DResult::PointDataBeyondFile },
		{ "primitive table at size - 3", set(sub(1, kY3DSubmeshPrimitivesOffset), size - 3),
		  Y3DResult::PrimitiveDataBeyondFile },
		{ "primitive count 0xFFFFFFFF", set(sub(0, kY3DSubmeshPrimitiveCount), kAbsent),
		  Y3DResult::PrimitiveDataBeyondFile },
		{ "primitive header beyond", set(layout.primitiveTables[1], size - 47), Y3DResult::PrimitiveHeadersBeyondFile },
		{ "vertices beyond", set(prim(1, kY3DPrimitiveVerticesOffset), size - 127), Y3DResult::VertexDataBeyondFile },
		{ "vertex count 0xFFFFFFFF", set(prim(0, kY3DPrimitiveVertexCount), kAbsent), Y3DResult::VertexDataBeyondFile },
		{ "vertex count 5, absent offset",
		  [&](auto& b)
		  {
		      // An absent offset means that no vertices are read, so the 5 declared ones cannot be
		      // accounted for. The absent triangles, groups, blends and bones below reach their
		      // results the same way.
		      PatchU32(b, prim(2, kY3DPrimitiveVertexCount), 5);
		      PatchU32(b, prim(2, kY3DPrimitiveVerticesOffset), kAbsent);
		  },
		  Y3DResult::VerticesNotAccounted },
		{ "triangles beyond", set(prim(0, kY3DPrimitiveTrianglesOffset), size - 5), Y3DResult::TriangleDataBeyondFile },
		{ "triangles absent", set(prim(1, kY3DPrimitiveTrianglesOffset), kAbsent), Y3DResult::TrianglesNotAccounted },
		{ "groups beyond", set(prim(1, kY3DPrimitiveGroupsOffset), size - 7), Y3DResult::VertexGroupDataBeyondFile },
		{ "groups absent", set(prim(0, kY3DPrimitiveGroupsOffset), kAbsent), Y3DResult::VertexGroupsNotAccounted },
		{ "blends beyond", set(prim(0, kY3DPrimitiveBlendsOffset), size - 7), Y3DResult::BlendDataBeyondFile },
		{ "blends absent", set(prim(0, kY3DPrimitiveBlendsOffset), kAbsent), Y3DResult::BlendValuesNotAccounted },
		{ "bones beyond", set(sub(1, kY3DSubmeshBonesOffset), size - 59), Y3DResult::BoneDataBeyondFile },
		{ "bone count huge", set(sub(0, kY3DSubmeshBoneCount), 0x10000000), Y3DResult::BoneDataBeyondFile },
		{ "bones absent", set(sub(0, kY3DSubmeshBonesOffset), kAbsent), Y3DResult::BoneValuesNotAccounted },
	};
	for (const auto& c : cases)
	{
		auto bytes = sample.bytes;
		c.patch(bytes);
		Y3DFile file;
		EXPECT_EQ(file.OpenFromBuffer(bytes), c.expected) << c.what;
		// A failed read must leave the object unloaded, whichever section it stopped in.
		EXPECT_EQ(file.IsLoaded(), c.expected == Y3DResult::Success) << c.what;
	}
}

// Every case builds its own mesh, because the bytes left behind the entry depend on the texture
// size and the slack. The patch therefore gets the whole built mesh and finds the footprint
// through its layout.
TEST(Y3DFile, FootprintDamageGivesItsResult)
{
	struct Case
	{
		const char* what;
		Y3DSpec spec;
		std::function<void(BuiltY3D&)> patch;
		Y3DResult expected;
	};
	// Fields count from the start of the footprint: 0 is the number of entries, 8 the size in
	// bytes, 12 and 16 the texture's width and height. The first entry starts at 24, so 24 + 8 is
	// its triangle count.
	const auto fp = [](const BuiltY3D& built, size_t field) { return built.layout.footprint + field; };
	// Behind the last entry come 16 bytes of footer and then the slack. One triangle is 48 bytes,
	// but an entry without texels has only 12 + 16 = 28 left. With slack 12 a second 2 x 1 entry
	// uses up the 16 + 12 = 28 bytes, and the third starts with none. With slack 0 the second
	// entry takes its 12 leading bytes and 4 bytes of texels from the footer and finds nothing
	// left for its tail.
	const std::vector<Case> cases {
		{ "offset at the end", FootprintSpec(0, 0, 0),
		  [](auto& b) { PatchU32(b.bytes, Y3DLayout::kFootprintDataOffset, static_cast<uint32_t>(b.bytes.size())); },
		  Y3DResult::FootprintDataBeyondFile },
		{ "size below 16", FootprintSpec(0, 0, 0), [&](auto& b) { PatchU32(b.bytes, fp(b, 8), 8); },
		  Y3DResult::FootprintDataBeyondFile },
		{ "size beyond the file", FootprintSpec(0, 0, 0), [&](auto& b) { PatchU32(b.bytes, fp(b, 8), 0xFFFFFFF0); },
		  Y3DResult::FootprintDataBeyondFile },
		{ "one triangle, 28 bytes left", FootprintSpec(0, 0, 0), [&](auto& b) { PatchU32(b.bytes, fp(b, 24 + 8), 1); },
		  Y3DResult::FootprintMeshDataBeyondFile },
		{ "entry start with 0 bytes left", FootprintSpec(2, 1, 12), [&](auto& b) { PatchU32(b.bytes, fp(b, 0), 3); },
		  Y3DResult::FootprintDataBeyondFile },
		{ "image beyond", FootprintSpec(0, 0, 0),
		  [&](auto& b)
		  {
		      // 100 x 100 texels of two bytes are 20000 bytes, far more than this footprint holds.
		      PatchU32(b.bytes, fp(b, 12), 100);
		      PatchU32(b.bytes, fp(b, 16), 100);
		  },
		  Y3DResult::FootprintTextureDataBeyondFootprint },
		{ "last words beyond", FootprintSpec(2, 1, 0), [&](auto& b) { PatchU32(b.bytes, fp(b, 0), 2); },
		  Y3DResult::FootprintPixelDataBeyondFootprint },
		{ "valid", FootprintSpec(2, 1, 0), [](auto&) {}, Y3DResult::Success },
	};
	for (const auto& c : cases)
	{
		auto built = BuildY3D(c.spec);
		c.patch(built);
		Y3DFile file;
		EXPECT_EQ(file.OpenFromBuffer(built.bytes), c.expected) << c.what;
	}
}

// 76 bytes is the smallest size that loads; the 75-byte case above is refused. With no section
// present the accessors have to give empty results, and so does a submesh index when there are no
// submeshes.
TEST(Y3DFile, MinimalFileHasEmptySections)
{
	const auto built = BuildY3D({});
	ASSERT_EQ(built.bytes.size(), 76u);
	Y3DFile file;
	ASSERT_EQ(file.OpenFromBuffer(built.bytes), Y3DResult::Success);
	EXPECT_TRUE(file.IsLoaded());
	EXPECT_TRUE(file.GetSubmeshHeaders().empty());
	EXPECT_TRUE(file.GetSkins().empty());
	EXPECT_TRUE(file.GetVertices().empty());
	EXPECT_FALSE(file.HasFootprint());
	EXPECT_TRUE(file.GetUV2Data().empty());
	EXPECT_TRUE(file.GetNameData().empty());
	EXPECT_TRUE(file.GetExtraMetrics().empty());
	EXPECT_TRUE(file.GetSubmeshPrimitives(0).empty());
}

// Compares the whole header as raw bytes, so a field left without an initial value can show up
// here even if no accessor reads it.
TEST(Y3DFile, NewObjectHasZeroedHeader)
{
	const Y3DFile file;
	std::array<uint8_t, sizeof(y3d::Y3DHeader)> bytes {};
	std::memcpy(bytes.data(), &file.GetHeader(), bytes.size());
	EXPECT_EQ(bytes, (std::array<uint8_t, sizeof(y3d::Y3DHeader)> {}));
	EXPECT_FALSE(file.IsLoaded());
}

// Checks two views of the undamaged sample: the arrays for the whole mesh and the per-submesh
// spans that divide them. The numbers add up across the submeshes: 7 + 3 = 10 vertices, 9 + 3 = 12
// indices, 2 + 1 = 3 bones.
TEST(Y3DFile, SectionsAndPerSubmeshSpans)
{
	const auto spec = SampleY3DSpec();
	const auto built = BuildY3D(spec);
	Y3DFile file;
	ASSERT_EQ(file.OpenFromBuffer(built.bytes), Y3DResult::Success);

	const auto& header = file.GetHeader();
	EXPECT_EQ(header.submeshCount, 2u);
	EXPECT_FLOAT_EQ(header.boundingBox.center.y, 2);
	EXPECT_FLOAT_EQ(header.boundingBox.diagonalLength, 7);
	EXPECT_TRUE(y3d::HasFlag(file.GetFlags(), y3d::Y3DMeshFlags::HasBones));

	ASSERT_EQ(file.GetSubmeshHeaders().size(), 2u);
	const auto& first = file.GetSubmeshHeaders()[0];
	EXPECT_EQ(first.flags.hasBones, 1u);
	EXPECT_EQ(first.flags.status, 5u);
	EXPECT_EQ(first.flags.lodMask, 1u);
	EXPECT_EQ(file.GetSubmeshHeaders()[1].flags.isPhysics, 1u);

	ASSERT_EQ(file.GetSkins().size(), 1u);
	EXPECT_EQ(file.GetSkins()[0].id, 0x11u);
	EXPECT_EQ(file.GetSkins()[0].texels[65535], 0x0F0F);
	ASSERT_EQ(file.GetExtraPoints().size(), 2u);
	EXPECT_FLOAT_EQ(file.GetExtraPoints()[1].z, -3);

	EXPECT_EQ(file.GetPrimitiveHeaders().size(), 3u);
	EXPECT_EQ(file.GetVertices().size(), 10u);
	EXPECT_EQ(file.GetIndices().size(), 12u);
	EXPECT_EQ(file.GetLookUpTables().size(), 3u);
	EXPECT_EQ(file.GetVertexBlends().size(), 1u);
	EXPECT_EQ(file.GetVertexBlends()[0].data[7], 8);
	EXPECT_EQ(file.GetBones().size(), 3u);

	// Submesh 0: primitives a and b; submesh 1: primitive c.
	const auto p0 = file.GetSubmeshPrimitives(0);
	ASSERT_EQ(p0.size(), 2u);
	EXPECT_EQ(p0[1].color, 0x80402010u);
	EXPECT_EQ(p0[1].numTriangles, 2u); // two triangles: six indices
	const auto v0 = file.GetSubmeshVertices(0);
	ASSERT_EQ(v0.size(), 7u);
	EXPECT_FLOAT_EQ(v0[3].position.x, 5);
	EXPECT_FLOAT_EQ(v0[6].uv.x, 0.5f);
	const auto i0 = file.GetSubmeshIndices(0);
	// The span joins a and b, but the indices are not shifted: a has 3 vertices, and b's six
	// indices start again at 0 and count from b's first vertex, so index 3 of b is v0[3 + 3].
	EXPECT_EQ(std::vector<uint16_t>(i0.begin(), i0.end()), (std::vector<uint16_t> { 0, 1, 2, 0, 1, 2, 0, 2, 3 }));
	const auto g0 = file.GetSubmeshLookUpTables(0);
	ASSERT_EQ(g0.size(), 3u);
	EXPECT_EQ(g0[2].boneIndex, 1u);
	ASSERT_EQ(file.GetSubmeshBones(0).size(), 2u);
	EXPECT_EQ(file.GetSubmeshBones(0)[1].parent, 0u);
	EXPECT_FLOAT_EQ(file.GetSubmeshBones(0)[1].position.y, 2);

	const auto p1 = file.GetSubmeshPrimitives(1);
	ASSERT_EQ(p1.size(), 1u);
	EXPECT_EQ(p1[0].materialType, y3d::Y3DMaterialType::TexturedChroma);
	const auto v1 = file.GetSubmeshVertices(1);
	ASSERT_EQ(v1.size(), 3u);
	EXPECT_FLOAT_EQ(v1[1].position.x, 8);
	const auto i1 = file.GetSubmeshIndices(1);
	EXPECT_EQ(std::vector<uint16_t>(i1.begin(), i1.end()), (std::vector<uint16_t> { 2, 1, 0 }));
	EXPECT_TRUE(file.GetSubmeshLookUpTables(1).empty());
	ASSERT_EQ(file.GetSubmeshBones(1).size(), 1u);
	EXPECT_FLOAT_EQ(file.GetSubmeshBones(1)[0].position.z, 3);
	EXPECT_TRUE(file.GetSubmeshPrimitives(2).empty());

	ASSERT_EQ(file.GetPrimitiveSpans().size(), 2u);
	// Here first is a position in the mesh-wide array: submesh 1 begins after 2 primitives and 7
	// vertices.
	EXPECT_EQ(file.GetPrimitiveSpans()[1].first, 2u);
	EXPECT_EQ(file.GetVertexSpans()[1].first, 7u);
}

TEST(Y3DFile, OffsetTableQuirks)
{
	// Two submeshes without a table position: both headers come from position 0,
	// the first 20 header bytes, whose bone count (the submesh count) has no bones.
	auto absentTable = BuildY3D({}).bytes;
	PatchU32(absentTable, Y3DLayout::kSubmeshCount, 2);
	PatchU32(absentTable, Y3DLayout::kSubmeshOffsetsOffset, kAbsent);
	Y3DFile fromStart;
	// The read fails at the bones, after both headers have been stored, which is why they can
	// still be examined below.
	EXPECT_EQ(fromStart.OpenFromBuffer(absentTable), Y3DResult::BoneValuesNotAccounted);
	ASSERT_EQ(fromStart.GetSubmeshHeaders().size(), 2u);
	for (const auto& header : fromStart.GetSubmeshHeaders())
	{
		EXPECT_EQ(header.numPrimitives, 0u);
		EXPECT_EQ(header.numBones, 2u);
		EXPECT_EQ(header.bonesOffset, kAbsent);
	}

	// A skin table entry equal to the size adds no skin.
	auto spec = SampleY3DSpec();
	auto built = BuildY3D(spec);
	// An entry at exactly the size is skipped without an error, while one shortly before the end,
	// such as size - 131075 above, fails the read.
	PatchU32(built.bytes, built.layout.skinTable, static_cast<uint32_t>(built.bytes.size()));
	Y3DFile noSkin;
	EXPECT_EQ(noSkin.OpenFromBuffer(built.bytes), Y3DResult::Success);
	EXPECT_TRUE(noSkin.GetSkins().empty());
}

// Tables whose entries name one header again, and footprint entries: up to what a mesh
// can have they are read (a table naming one submesh is what a mesh without a table
// position gives); past it the mesh is refused before one header or entry is read.
TEST(Y3DFile, TablesPastWhatAMeshHasAreRefused)
{
	struct Case
	{
		const char* what;
		std::vector<uint8_t> bytes;
		Y3DResult expected;
	};
	const std::vector<Case> cases {
		{ "submeshes at the bound", TableNamingOneSubmesh(y3d::kMaxSubmeshes), Y3DResult::Success },
		{ "submeshes past the bound", TableNamingOneSubmesh(y3d::kMaxSubmeshes + 1), Y3DResult::TooManySubmeshes },
		{ "primitives at the bound", TableNamingOnePrimitive(y3d::kMaxPrimitives), Y3DResult::Success },
		{ "primitives past the bound", TableNamingOnePrimitive(y3d::kMaxPrimitives + 1), Y3DResult::TooManyPrimitives },
		{ "footprints at the bound", Footprints(y3d::kMaxFootprints), Y3DResult::Success },
		{ "footprints past the bound", Footprints(y3d::kMaxFootprints + 1), Y3DResult::TooManyFootprints },
	};
	for (const auto& c : cases)
	{
		Y3DFile file;
		EXPECT_EQ(file.OpenFromBuffer(c.bytes), c.expected) << c.what;
		if (c.expected == Y3DResult::Success)
		{
			// Each case that succeeds fills one kind of table, so it is enough that one of the
			// three has reached its bound. The full count also shows that entries naming the same
			// record are stored one by one and not merged.
			EXPECT_TRUE(file.GetSubmeshHeaders().size() == y3d::kMaxSubmeshes ||
			            file.GetPrimitiveHeaders().size() == y3d::kMaxPrimitives ||
			            (file.HasFootprint() && file.GetFootprint().entries.size() == y3d::kMaxFootprints))
			    << c.what;
		}
	}
}

// The read charges its work entry by entry, so a quit asked for while a large table
// is read ends it with its own result, and a read after a quit reads nothing.
TEST(Y3DFile, AQuitEndsTheRead)
{
	const auto bytes = TableNamingOneSubmesh(y3d::kMaxSubmeshes);
	uint32_t asks = 0;
	// Says yes to the first ask only. If the second read asked again it would get a no and
	// succeed, so its Interrupted result shows that the quit is remembered.
	load::SetQuitCheck([&] { return ++asks == 1; });
	const auto before = load::WorkCharged();
	Y3DFile file;
	EXPECT_EQ(file.OpenFromBuffer(bytes), Y3DResult::Interrupted);
	EXPECT_EQ(asks, 1u);
	// The allowance is one interval between asks plus a little for the charge that crosses it; a
	// larger difference means that the reader went on after the quit.
	EXPECT_LE(load::WorkCharged() - before, load::CheckWork + 16) << "stopped at the first ask";
	Y3DFile later;
	EXPECT_EQ(later.OpenFromBuffer(bytes), Y3DResult::Interrupted);
	// Clearing the check also clears the remembered quit, as the next read shows. It must happen
	// before the test ends, because the check refers to the local asks.
	load::SetQuitCheck({});
	Y3DFile after;
	EXPECT_EQ(after.OpenFromBuffer(bytes), Y3DResult::Success);
}

TEST(Y3DFile, FootprintAndTrailingBlocks)
{
	auto spec = FootprintSpec(2, 1, 0);
	spec.footprint->entries[0].triangles = { { 1, 2, 3, 4, 5, 6, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f } };
	spec.footprint->entries[0].unknown5 = 0x55;
	spec.footprint->footer1 = 0xF1;
	const auto built = BuildY3D(spec);
	Y3DFile file;
	ASSERT_EQ(file.OpenFromBuffer(built.bytes), Y3DResult::Success);
	ASSERT_TRUE(file.HasFootprint());
	const auto& footprint = file.GetFootprint();
	EXPECT_EQ(footprint.header.width, 2u);
	ASSERT_EQ(footprint.entries.size(), 1u);
	const auto& entry = footprint.entries[0];
	EXPECT_EQ(entry.unknown1, 0x11u);
	ASSERT_EQ(entry.triangles.size(), 1u);
	EXPECT_FLOAT_EQ(entry.triangles[0].uvs[2].y, 0.6f);
	EXPECT_EQ(entry.pixels, (std::vector<uint16_t> { 0xABCD, 0xABCD }));
	EXPECT_EQ(entry.unknown5, 0x55u);
	EXPECT_EQ(footprint.footer.unknown1, 0xF1u);

	// The name block sits at the footprint offset plus its size field, the extra
	// metrics after the name.
	spec.name = "house";
	spec.extraMetrics = std::vector<std::array<float, 12>> { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } };
	const auto chained = BuildY3D(spec);
	Y3DFile withBlocks;
	ASSERT_EQ(withBlocks.OpenFromBuffer(chained.bytes), Y3DResult::Success);
	EXPECT_EQ(chained.layout.name, chained.layout.footprint + withBlocks.GetFootprint().header.size);
	// The extra-metrics block starts five bytes after the name block, over the
	// name's text, so the name holds what the file has there.
	const auto nameAt = chained.bytes.begin() + static_cast<std::ptrdiff_t>(chained.layout.name + 12);
	// The text starts 12 bytes into the name block, which is 12 - 5 = 7 bytes into the metrics
	// block, so the expected string is taken from the built bytes and not from the word in the
	// spec.
	EXPECT_EQ(withBlocks.GetNameData(), std::string(nameAt, nameAt + 5));
	EXPECT_EQ(chained.layout.extraMetrics, chained.layout.name + 5);
	ASSERT_EQ(withBlocks.GetExtraMetrics().size(), 1u);
	EXPECT_FLOAT_EQ(withBlocks.GetExtraMetrics()[0].rows[3].z, 12);

	// Without a footprint the UV2 block is read at the footprint data offset itself.
	Y3DSpec uv2Only;
	uv2Only.uv2 = std::vector<uint8_t> { 1, 2, 3, 4, 5 };
	const auto uv2Built = BuildY3D(uv2Only);
	Y3DFile uv2;
	ASSERT_EQ(uv2.OpenFromBuffer(uv2Built.bytes), Y3DResult::Success);
	EXPECT_EQ(uv2.GetUV2Data(), (std::vector<uint8_t> { 1, 2, 3, 4, 5 }));
	EXPECT_FALSE(uv2.HasFootprint());

	// A UV2 length beyond the file is damage, not a 4 GiB buffer.
	auto hugeUv2 = uv2Built.bytes;
	PatchU32(hugeUv2, uv2Built.layout.uv2, 0xFFFFFFFF);
	Y3DFile damaged;
	EXPECT_EQ(damaged.OpenFromBuffer(hugeUv2), Y3DResult::FootprintDataBeyondFile);

	// A block positioned past the end is absent, as the format has it.
	auto pastEnd = uv2Built.bytes;
	PatchU32(pastEnd, Y3DLayout::kFootprintDataOffset, kAbsent);
	Y3DFile absent;
	EXPECT_EQ(absent.OpenFromBuffer(pastEnd), Y3DResult::Success);
	EXPECT_TRUE(absent.GetUV2Data().empty());

	// Extra metrics with footprint data offset 0 are not read and are no error.
	Y3DSpec metrics;
	metrics.extraMetrics = std::vector<std::array<float, 12>> { {} };
	auto metricsBytes = BuildY3D(metrics).bytes;
	// The metrics bytes are still in the file; only the position through which they are found is
	// gone.
	PatchU32(metricsBytes, Y3DLayout::kFootprintDataOffset, 0);
	Y3DFile noMetrics;
	EXPECT_EQ(noMetrics.OpenFromBuffer(metricsBytes), Y3DResult::Success);
	EXPECT_TRUE(noMetrics.GetExtraMetrics().empty());
}

TEST(Y3DFile, ReadsFromStreamsAndPaths)
{
	const auto bytes = BuildY3D(SampleY3DSpec()).bytes;
	std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
	Y3DFile fromStream;
	EXPECT_EQ(fromStream.ReadFile(stream), Y3DResult::Success);
	EXPECT_EQ(fromStream.GetVertices().size(), 10u);

	TempDir dir;
	WriteBytes(dir / "mesh.y3d", bytes);
	Y3DFile fromPath;
	EXPECT_EQ(fromPath.Open(dir / "mesh.y3d"), Y3DResult::Success);
	Y3DFile missing;
	EXPECT_EQ(missing.Open(dir / "none.y3d"), Y3DResult::OpenFailed);

	std::istringstream failed(std::string(100, 'x'));
	// 100 bytes would be enough for a header, but a stream in a failed state cannot tell its
	// position, so no size is found and the result is FileTooSmall and not UnrecognizedHeader.
	failed.setstate(std::ios::failbit);
	Y3DFile unmeasurable;
	EXPECT_EQ(unmeasurable.ReadFile(failed), Y3DResult::FileTooSmall);
}
