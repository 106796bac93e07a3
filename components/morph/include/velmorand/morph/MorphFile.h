#pragma once
// The morph data segment of creature body files (CBN, HBN): a header naming the
// meshes, offset tables of a base and up to four variant animation sets, the
// animation records, hair groups and extra data. How many animations a table
// holds, and which they are, comes from a plain-text spec file beside the data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace velmorand::morph
{

enum class MorphResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	FileTooSmall = 2,
	SpecFileOpenFailed = 3,
	SpecFileVersionMismatch = 4,
	SpecAnimationsBeforeCategories = 5,
};

// Codes outside the table give "Success".
std::string_view ResultToStr(MorphResult result);

using MorphName = std::array<char, 32>; // NUL-padded; a full name has no NUL

constexpr size_t kVariantMeshCount = 6;
constexpr size_t kVariantAnimationSetCount = 4; // slots 4 and 5 name a mesh but have no set

struct MorphHeader
{
	uint32_t unknown0x0;      // non-zero: "ctrspec" spec files, zero: "hndspec"
	uint32_t specFileVersion; // the number in the spec file's name and its version line
	uint32_t binaryVersion;
	MorphName baseMeshName;
	std::array<MorphName, kVariantMeshCount> variantMeshNames; // first byte 0: no mesh in the slot
};
static_assert(sizeof(MorphHeader) == 236);

struct Vec3
{
	float x;
	float y;
	float z;
};
static_assert(sizeof(Vec3) == 12);

struct MorphAnimationHeader
{
	uint32_t unknown0x0;
	uint32_t unknown0x4;
	float unknown0x8;
	float unknown0xc;
	float unknown0x10;
	float unknown0x14;
	float unknown0x18;
	uint32_t frameCount;
	uint32_t meshBoneCount;
	uint32_t rotatedJointCount;
	uint32_t translatedJointCount;
};
static_assert(sizeof(MorphAnimationHeader) == 44);

struct MorphKeyframe
{
	std::vector<Vec3> eulerAngles;  // one per rotated joint
	std::vector<Vec3> translations; // one per translated joint
};

struct MorphAnimation
{
	MorphAnimationHeader header;
	std::vector<uint32_t> rotatedJointIndices;
	std::vector<uint32_t> translatedJointIndices;
	std::vector<MorphKeyframe> keyframes;
};

struct HairGroupHeaderEntry
{
	uint32_t unknown0x0;
	uint32_t unknown0x4;
	uint32_t unknown0x8;
	float unknown0xc;
	float unknown0x10;
	float unknown0x14;
	float unknown0x18;
};
static_assert(sizeof(HairGroupHeaderEntry) == 28);

struct HairGroupHeader
{
	uint32_t unknown0x0;
	uint32_t hairCount;
	uint32_t unknown0x8;
	uint32_t unknown0xc;
	std::array<HairGroupHeaderEntry, 3> unknown0x10;
};
static_assert(sizeof(HairGroupHeader) == 100);

struct HairIntersection
{
	uint32_t unknown0x0;
	uint32_t unknown0x4;
	uint32_t unknown0x8;
	uint32_t unknown0xc;
	uint32_t unknown0x10;
	uint32_t unknown0x14;
	uint32_t unknown0x18;
	float unknown0x1c;
	float unknown0x20;
};
static_assert(sizeof(HairIntersection) == 36);

struct Hair
{
	uint32_t unknown0x0;
	HairIntersection intersection;
	std::array<float, 3> xs;
	std::array<float, 3> ys;
	std::array<float, 3> zs;
};
static_assert(sizeof(Hair) == 76);

struct HairGroup
{
	HairGroupHeader header;
	std::vector<Hair> hairs;
};

struct ExtraDataSegment
{
	uint32_t unknown0x0;
	uint32_t unknown0x4;
	uint32_t unknown0x8;
	uint32_t unknown0xc;
};
static_assert(sizeof(ExtraDataSegment) == 16);

struct SpecAnimation
{
	std::string name;
	char type;
};

struct SpecCategory
{
	std::string name;
	std::vector<SpecAnimation> animations;
};

struct MorphSpec
{
	std::filesystem::path path;
	uint32_t version;
	std::vector<SpecCategory> categories;

	// The animations over all categories: the length of every offset table.
	[[nodiscard]] size_t AnimationCount() const;
};

// The spec file's name for a header: "ctrspec" or "hndspec", the version, ".txt".
std::string SpecFileName(const MorphHeader& header);

class MorphFile
{
public:
	MorphFile();
	virtual ~MorphFile();

	// Opens the segment file in binary mode; 1 when it does not open.
	MorphResult Open(const std::filesystem::path& path, const std::filesystem::path& specDirectory);
	MorphResult OpenFromBuffer(const std::vector<uint8_t>& buffer, const std::filesystem::path& specDirectory);
	// Reads the segment that the whole stream holds; it seeks by itself.
	MorphResult ReadFile(std::istream& stream, const std::filesystem::path& specDirectory);
	// Reads the spec file and checks its version against the header's.
	MorphResult ReadSpecFile(const std::filesystem::path& specPath);
	// Appends the animations whose entries in the table are non-zero, in spec order.
	void ReadAnimationSet(std::istream& stream, const std::vector<uint32_t>& offsets,
	                      std::vector<MorphAnimation>& set) const;

	[[nodiscard]] bool IsLoaded() const { return _loaded; }
	[[nodiscard]] const MorphHeader& GetHeader() const { return _header; }
	[[nodiscard]] const MorphSpec& GetSpec() const { return _spec; }
	[[nodiscard]] const std::vector<MorphAnimation>& GetBaseAnimationSet() const { return _baseAnimationSet; }
	[[nodiscard]] const std::array<std::vector<MorphAnimation>, kVariantAnimationSetCount>&
	GetVariantAnimationSets() const
	{
		return _variantAnimationSets;
	}
	[[nodiscard]] uint32_t GetHairBlockWord() const { return _hairBlockWord; }
	[[nodiscard]] uint32_t GetHairGroupCount() const { return _hairGroupCount; }
	[[nodiscard]] const std::vector<HairGroup>& GetHairGroups() const { return _hairGroups; }
	// One list per spec animation, in spec order.
	[[nodiscard]] const std::vector<std::vector<ExtraDataSegment>>& GetExtraData() const { return _extraData; }

private:
	bool _loaded { false };
	MorphHeader _header {};
	MorphSpec _spec {};
	std::vector<MorphAnimation> _baseAnimationSet;
	std::array<std::vector<MorphAnimation>, kVariantAnimationSetCount> _variantAnimationSets;
	uint32_t _hairBlockWord { 0 };
	uint32_t _hairGroupCount { 0 };
	std::vector<HairGroup> _hairGroups;
	std::vector<std::vector<ExtraDataSegment>> _extraData;
};

// A 32-byte name up to its first NUL, never beyond the field.
std::string_view NameView(const MorphName& name);

} // namespace velmorand::morph
