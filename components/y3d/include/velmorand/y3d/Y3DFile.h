#pragma once
// The Y3D mesh format: a 76-byte header and sections found through positions in
// it. The reader parses an image into the sections below; the writer (used only
// by the tools) builds a mesh section by section and lays the file out itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorand::y3d
{

enum class Y3DResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	FileTooSmall = 2,
	UnrecognizedHeader = 3,
	SubmeshDataBeyondFile = 4,
	SubmeshHeaderBeyondFile = 5,
	SkinDataBeyondFile = 6,
	SkinTextureBeyondFile = 7,
	PointDataBeyondFile = 8,
	PrimitivesNotAccounted = 9,
	PrimitiveDataBeyondFile = 10,
	PrimitiveHeadersBeyondFile = 11,
	VertexDataBeyondFile = 12,
	VerticesNotAccounted = 13,
	TriangleDataBeyondFile = 14,
	TrianglesNotAccounted = 15,
	VertexGroupDataBeyondFile = 16,
	VertexGroupsNotAccounted = 17,
	BlendDataBeyondFile = 18,
	BlendValuesNotAccounted = 19,
	BoneDataBeyondFile = 20,
	BoneValuesNotAccounted = 21,
	FootprintDataBeyondFile = 22,
	FootprintMeshDataBeyondFile = 23,
	FootprintTextureDataBeyondFootprint = 24,
	FootprintPixelDataBeyondFootprint = 25,
	Interrupted = 26,
	TooManySubmeshes = 27,
	TooManyPrimitives = 28,
	TooManyFootprints = 29,
};

// The most submeshes and primitives (over all submeshes) one mesh may have. A real
// mesh has a handful of submeshes (its levels of detail and a physics hull) and a
// primitive per material of each; a few bytes of offset table could otherwise stand
// for millions of 20- and 48-byte headers, each built into a GPU submesh.
inline constexpr uint32_t kMaxSubmeshes = 4096;
inline constexpr uint32_t kMaxPrimitives = 65536;
// The most footprint entries one mesh may have. A mesh draws its first onto the land
// beneath it, and a real one holds one or a few; each entry is built into a texture,
// a vertex buffer and a mesh, so twelve bytes of entry could otherwise take a texture
// each until none is left for the island and the packs.
inline constexpr uint32_t kMaxFootprints = 16;

std::string_view ResultToStr(Y3DResult result);

enum class Y3DMeshFlags : uint32_t
{
	None = 0,
	Unknown1 = 1u << 0,
	Unknown2 = 1u << 1,
	Unknown3 = 1u << 2,
	Unknown4 = 1u << 3,
	Unknown5 = 1u << 4,
	Unknown6 = 1u << 5,
	Unknown7 = 1u << 6,
	Unknown8 = 1u << 7,
	HasBones = 1u << 8,
	Unknown10 = 1u << 9,
	Unknown11 = 1u << 10,
	HasDoorPosition = 1u << 11,
	Packed = 1u << 12,
	NoDraw = 1u << 13,
	Unknown15 = 1u << 14,
	ContainsLandscapeFeature = 1u << 15,
	Unknown17 = 1u << 16,
	Unknown18 = 1u << 17,
	ContainsUV2 = 1u << 18,
	ContainsNameData = 1u << 19,
	ContainsExtraMetrics = 1u << 20,
	ContainsEBone = 1u << 21,
	ContainsTnLData = 1u << 22,
	ContainsNewEP = 1u << 23,
	Unknown25 = 1u << 24,
	Unknown26 = 1u << 25,
	Unknown27 = 1u << 26,
	Unknown28 = 1u << 27,
	Unknown29 = 1u << 28,
	Unknown30 = 1u << 29,
	Unknown31 = 1u << 30,
	Unknown32 = 1u << 31,
};

constexpr Y3DMeshFlags operator|(Y3DMeshFlags a, Y3DMeshFlags b)
{
	return static_cast<Y3DMeshFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr Y3DMeshFlags operator&(Y3DMeshFlags a, Y3DMeshFlags b)
{
	return static_cast<Y3DMeshFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(Y3DMeshFlags flags, Y3DMeshFlags flag)
{
	return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

// The flags' names by bit, as the tools and the mesh viewer print them.
inline constexpr std::array<const char*, 32> kMeshFlagNames = {
	"Unknown1",
	"Unknown2",
	"Unknown3",
	"Unknown4",
	"Unknown5",
	"Unknown6",
	"Unknown7",
	"Unknown8",
	"HasBones",
	"Unknown10",
	"Unknown11",
	"HasDoorPosition",
	"Packed",
	"NoDraw",
	"Unknown15",
	"ContainsLandscapeFeature",
	"Unknown17",
	"Unknown18",
	"ContainsUV2",
	"ContainsNameData",
	"ContainsExtraMetrics",
	"ContainsEBone",
	"ContainsTnLData",
	"ContainsNewEP",
	"Unknown25",
	"Unknown26",
	"Unknown27",
	"Unknown28",
	"Unknown29",
	"Unknown30",
	"Unknown31",
	"Unknown32",
};

struct Y3DVec2
{
	float x;
	float y;
};
struct Y3DVec3
{
	float x;
	float y;
	float z;
};
static_assert(sizeof(Y3DVec2) == 8 && sizeof(Y3DVec3) == 12);

struct Y3DBoundingBox
{
	uint32_t unknown;
	Y3DVec3 center;
	Y3DVec3 size;
	float diagonalLength;
};
static_assert(sizeof(Y3DBoundingBox) == 32);

struct Y3DHeader
{
	std::array<char, 4> magic; // "Y3D0"
	Y3DMeshFlags flags;
	uint32_t size; // as recorded by the writer; the reader ignores it
	uint32_t submeshCount;
	uint32_t submeshOffsetsOffset;
	Y3DBoundingBox boundingBox;
	uint32_t unknownOffset;
	uint32_t skinCount;
	uint32_t skinOffsetsOffset;
	uint32_t extraDataCount;
	uint32_t extraDataOffset;
	uint32_t footprintDataOffset;
};
static_assert(sizeof(Y3DHeader) == 76);
static_assert(offsetof(Y3DHeader, unknownOffset) == 52 && offsetof(Y3DHeader, footprintDataOffset) == 72);

// A position of 0xFFFFFFFF marks an absent section.
constexpr uint32_t kAbsentOffset = 0xFFFFFFFF;

struct Y3DSubmeshFlags
{
	uint32_t hasBones : 1;
	uint32_t unknown1 : 3;
	uint32_t status : 6;
	uint32_t unknown2 : 2;
	uint32_t isWindow : 1;
	uint32_t isPhysics : 1;
	uint32_t unknown3 : 15;
	uint32_t lodMask : 3; // one bit per level of detail
};
static_assert(sizeof(Y3DSubmeshFlags) == 4);

struct Y3DSubmeshHeader
{
	Y3DSubmeshFlags flags;
	uint32_t numPrimitives;
	uint32_t primitivesOffset; // this submesh's primitive offset table
	uint32_t numBones;
	uint32_t bonesOffset;
};
static_assert(sizeof(Y3DSubmeshHeader) == 20);

// A 256 x 256 texture of 16-bit texels, four 4-bit channels each.
struct Y3DSkin
{
	static constexpr uint32_t kWidth = 256;
	static constexpr uint32_t kHeight = 256;
	uint32_t id;
	std::array<uint16_t, kWidth * kHeight> texels;
};
static_assert(sizeof(Y3DSkin) == 131076);

enum class Y3DMaterialType : uint32_t
{
	Smooth = 0,
	SmoothAlpha = 1,
	Textured = 2,
	TexturedAlpha = 3,
	AlphaTextured = 4,
	AlphaTexturedAlpha = 5,
	AlphaTexturedAlphaNz = 6,
	SmoothAlphaNz = 7,
	TexturedAlphaNz = 8,
	TexturedChroma = 9,
	AlphaTexturedAlphaAdditiveChroma = 10,
	AlphaTexturedAlphaAdditiveChromaNz = 11,
	AlphaTexturedAlphaAdditive = 12,
	AlphaTexturedAlphaAdditiveNz = 13,
	Unknown14 = 14,
	TexturedChromaAlpha = 15,
	TexturedChromaAlphaNz = 16,
	Unknown17 = 17,
	ChromaJustZ = 18,
	// 19 and above are unknown types
};

struct Y3DPrimitiveHeader
{
	Y3DMaterialType materialType;
	uint8_t alphaCutoutThreshold; // 0 to 255 standing for 0.0 to 1.0
	uint8_t cullMode;
	std::array<uint8_t, 2> unknown;
	uint32_t skinId; // 0xFFFFFFFF for none
	uint32_t color;  // four channel bytes in memory order
	uint32_t numVertices;
	uint32_t verticesOffset;
	uint32_t numTriangles;
	uint32_t trianglesOffset;
	uint32_t numVertexGroups;
	uint32_t vertexGroupsOffset;
	uint32_t numVertexBlends;
	uint32_t vertexBlendsOffset;
};
static_assert(sizeof(Y3DPrimitiveHeader) == 48);

struct Y3DVertex
{
	Y3DVec3 position;
	Y3DVec2 uv;
	Y3DVec3 normal;
};
static_assert(sizeof(Y3DVertex) == 32);

// A vertex group ("look-up table" entry): the next vertexCount vertices belong to the bone.
struct Y3DVertexGroup
{
	uint16_t vertexCount;
	uint16_t boneIndex;
};
static_assert(sizeof(Y3DVertexGroup) == 4);

struct Y3DVertexBlend
{
	std::array<uint8_t, 8> data; // carried unread
};
static_assert(sizeof(Y3DVertexBlend) == 8);

struct Y3DBone
{
	static constexpr uint32_t kNone = 0xFFFFFFFF;
	uint32_t parent;
	uint32_t firstChild;
	uint32_t rightSibling;
	std::array<float, 9> rotation; // three rows of three
	Y3DVec3 position;
};
static_assert(sizeof(Y3DBone) == 60);

struct Y3DFootprintHeader
{
	uint32_t count;
	uint32_t offset;
	uint32_t size; // the entries occupy size - 16 bytes
	uint32_t width;
	uint32_t height;
	uint32_t unknown;
};
static_assert(sizeof(Y3DFootprintHeader) == 24);

struct Y3DFootprintTriangle
{
	std::array<Y3DVec2, 3> positions;
	std::array<Y3DVec2, 3> uvs;
};
static_assert(sizeof(Y3DFootprintTriangle) == 48);

struct Y3DFootprintEntry
{
	uint32_t unknown1;
	uint32_t unknown2;
	std::vector<Y3DFootprintTriangle> triangles;
	std::vector<uint16_t> pixels; // width x height texels of four 4-bit channels, row by row
	uint32_t unknown3;
	uint32_t unknown4;
	uint32_t unknown5;
};

struct Y3DFootprintFooter
{
	uint32_t unknown1;
	float unknown2;
	uint32_t unknown3;
};
static_assert(sizeof(Y3DFootprintFooter) == 12);

struct Y3DFootprint
{
	Y3DFootprintHeader header;
	std::vector<Y3DFootprintEntry> entries;
	Y3DFootprintFooter footer;
};

struct Y3DExtraMetric
{
	std::array<Y3DVec3, 4> rows;
};
static_assert(sizeof(Y3DExtraMetric) == 48);

// A run of elements in one of the section arrays, by index so it survives copies.
struct Y3DSpan
{
	uint32_t first;
	uint32_t count;
};

class Y3DFile
{
public:
	Y3DFile();
	virtual ~Y3DFile();

	// Reading.
	Y3DResult ReadFile(std::istream& stream);
	// Reads an image already in memory; the bytes must outlive the call only.
	Y3DResult OpenFromBuffer(std::span<const uint8_t> buffer);
	// Opens the path in binary mode; 1 when it does not open.
	Y3DResult Open(const std::filesystem::path& path);

	// Writing, for the tools: the adders append and record one span per call.
	void AddSubmesh(const Y3DSubmeshHeader& header);
	void AddPrimitives(std::span<const Y3DPrimitiveHeader> primitives);
	void AddVertices(std::span<const Y3DVertex> vertices);
	void AddIndices(std::span<const uint16_t> indices);
	void AddBones(std::span<const Y3DBone> bones);
	// The UV2 and name sections of a mesh built in memory (the writer emits neither).
	void SetUV2Data(std::vector<uint8_t> data) { _uv2Data = std::move(data); }
	void SetNameData(std::string name) { _nameData = std::move(name); }
	// Completes the header and the offsets, then writes; 1 when the file does not open.
	Y3DResult Write(const std::filesystem::path& path);
	// Writes header, tables and sections as the object holds them; always 0.
	Y3DResult Write(std::ostream& stream) const;

	[[nodiscard]] bool IsLoaded() const { return _isLoaded; }
	[[nodiscard]] const Y3DHeader& GetHeader() const { return _header; }
	[[nodiscard]] Y3DMeshFlags GetFlags() const { return _header.flags; }
	[[nodiscard]] const std::vector<Y3DSubmeshHeader>& GetSubmeshHeaders() const { return _submeshHeaders; }
	// One skin per distinct position of the skin table, in table order.
	[[nodiscard]] const std::vector<Y3DSkin>& GetSkins() const { return _skins; }
	[[nodiscard]] const std::vector<Y3DVec3>& GetExtraPoints() const { return _extraPoints; }
	[[nodiscard]] const std::vector<Y3DPrimitiveHeader>& GetPrimitiveHeaders() const { return _primitiveHeaders; }
	[[nodiscard]] const std::vector<Y3DVertex>& GetVertices() const { return _vertices; }
	[[nodiscard]] const std::vector<uint16_t>& GetIndices() const { return _indices; }
	[[nodiscard]] const std::vector<Y3DVertexGroup>& GetLookUpTables() const { return _lookUpTables; }
	[[nodiscard]] const std::vector<Y3DVertexBlend>& GetVertexBlends() const { return _vertexBlends; }
	[[nodiscard]] const std::vector<Y3DBone>& GetBones() const { return _bones; }
	[[nodiscard]] bool HasFootprint() const { return _footprint.has_value(); }
	// Only when HasFootprint().
	[[nodiscard]] const Y3DFootprint& GetFootprint() const { return _footprint.value(); }
	[[nodiscard]] const std::vector<uint8_t>& GetUV2Data() const { return _uv2Data; }
	[[nodiscard]] const std::string& GetNameData() const { return _nameData; }
	[[nodiscard]] const std::vector<Y3DExtraMetric>& GetExtraMetrics() const { return _extraMetrics; }

	// Span lists. After a read: entry k belongs to submesh k. After the adders: one
	// entry per adder call, in call order.
	[[nodiscard]] const std::vector<Y3DSpan>& GetPrimitiveSpans() const { return _primitiveSpans; }
	[[nodiscard]] const std::vector<Y3DSpan>& GetBoneSpans() const { return _boneSpans; }
	[[nodiscard]] const std::vector<Y3DSpan>& GetVertexSpans() const { return _vertexSpans; }
	[[nodiscard]] const std::vector<Y3DSpan>& GetIndexSpans() const { return _indexSpans; }
	[[nodiscard]] const std::vector<Y3DSpan>& GetLookUpTableSpans() const { return _lookUpTableSpans; }

	// Per-submesh views of a read mesh (empty for an index without a span).
	[[nodiscard]] std::span<const Y3DPrimitiveHeader> GetSubmeshPrimitives(size_t submesh) const;
	[[nodiscard]] std::span<const Y3DBone> GetSubmeshBones(size_t submesh) const;
	[[nodiscard]] std::span<const Y3DVertex> GetSubmeshVertices(size_t submesh) const;
	[[nodiscard]] std::span<const uint16_t> GetSubmeshIndices(size_t submesh) const;
	[[nodiscard]] std::span<const Y3DVertexGroup> GetSubmeshLookUpTables(size_t submesh) const;

private:
	Y3DResult ReadTrailingBlocks(std::istream& stream, uint64_t size);
	void BuildSubmeshSpans();

	bool _isLoaded { false };
	Y3DHeader _header {}; // starts zeroed: a new mesh writes defined bytes
	std::vector<Y3DSubmeshHeader> _submeshHeaders;
	std::vector<Y3DSkin> _skins;
	std::vector<Y3DVec3> _extraPoints;
	std::vector<Y3DPrimitiveHeader> _primitiveHeaders;
	std::vector<Y3DVertex> _vertices;
	std::vector<uint16_t> _indices;
	std::vector<Y3DVertexGroup> _lookUpTables;
	std::vector<Y3DVertexBlend> _vertexBlends;
	std::vector<Y3DBone> _bones;
	std::vector<Y3DSpan> _primitiveSpans;
	std::vector<Y3DSpan> _boneSpans;
	std::vector<Y3DSpan> _vertexSpans;
	std::vector<Y3DSpan> _indexSpans;
	std::vector<Y3DSpan> _lookUpTableSpans;
	std::optional<Y3DFootprint> _footprint;
	std::vector<uint8_t> _uv2Data;
	std::string _nameData;
	std::vector<Y3DExtraMetric> _extraMetrics;
};

} // namespace velmorand::y3d
