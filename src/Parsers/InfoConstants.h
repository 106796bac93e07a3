#pragma once
// The object-information tables of "info.dat" (version 1.2): one little-endian
// image used as loaded. Only the tables and fields below are read; every other
// byte is carried unchanged. Records are read through small views, and an index
// past a table's end throws std::out_of_range.

#include "Common/Subscript.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

namespace velmorand::v120
{

namespace detail
{
template <typename T> T Read(const uint8_t* at)
{
	T value;
	std::memcpy(&value, at, sizeof(T));
	return value;
}
// A NUL-terminated text within a fixed field.
inline std::string_view Text(const uint8_t* at, size_t field)
{
	const auto* text = reinterpret_cast<const char*>(at);
	return { text, strnlen(text, field) };
}
} // namespace detail

struct AbodeInfo
{
	static constexpr size_t kOffset = 76520;
	static constexpr size_t kCount = 147;
	static constexpr size_t kSize = 440;
	static constexpr size_t kNameField = 48;
	const uint8_t* data;

	[[nodiscard]] int32_t CategoryCode() const { return detail::Read<int32_t>(data + 272); }
	[[nodiscard]] int32_t Type() const { return detail::Read<int32_t>(data + 276); }
	[[nodiscard]] std::string_view Name() const { return detail::Text(data + 280, kNameField); }
	[[nodiscard]] int32_t Tribe() const { return detail::Read<int32_t>(data + 328); }
	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + 332); }
	[[nodiscard]] uint32_t MaxVillagers() const { return detail::Read<uint32_t>(data + 356); }
	[[nodiscard]] int32_t ExtraPot() const { return detail::Read<int32_t>(data + 392); }
	[[nodiscard]] int32_t FirstPot() const { return detail::Read<int32_t>(data + 396); }
};

struct VillagerInfo
{
	static constexpr size_t kOffset = 141200;
	static constexpr size_t kCount = 84;
	static constexpr size_t kSize = 916;
	const uint8_t* data;

	[[nodiscard]] uint32_t Value244() const { return detail::Read<uint32_t>(data + 244); }
	[[nodiscard]] int32_t Tribe() const { return detail::Read<int32_t>(data + 484); }
	[[nodiscard]] int32_t VillagerNumber() const { return detail::Read<int32_t>(data + 492); }
	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + 512); }
};

struct TreeInfo
{
	static constexpr size_t kOffset = 221792;
	static constexpr size_t kCount = 23;
	static constexpr size_t kSize = 302;
	const uint8_t* data;

	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + 240); }
};

// Features and animated statics share the layout of their named fields.
template <size_t Offset, size_t Count, size_t Size> struct NamedInfo
{
	static constexpr size_t kOffset = Offset;
	static constexpr size_t kCount = Count;
	static constexpr size_t kSize = Size;
	static constexpr size_t kNameField = 264;
	const uint8_t* data;

	[[nodiscard]] std::string_view Name() const { return detail::Text(data + 8, kNameField); }
	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + 272); }
};
using FeatureInfo = NamedInfo<233070, 76, 276>;
using AnimatedStaticInfo = NamedInfo<254606, 16, 284>;

// Tables of which only the mesh id is read.
template <size_t Offset, size_t Count, size_t Size, size_t MeshField> struct MeshInfo
{
	static constexpr size_t kOffset = Offset;
	static constexpr size_t kCount = Count;
	static constexpr size_t kSize = Size;
	const uint8_t* data;

	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + MeshField); }
};
using MobileObjectInfo = MeshInfo<259150, 32, 260, 248>;
using MobileStaticInfo = MeshInfo<267748, 61, 284, 272>;
using BigForestInfo = MeshInfo<548876, 4, 280, 272>;

struct PotInfo
{
	static constexpr size_t kOffset = 285072;
	static constexpr size_t kCount = 19;
	static constexpr size_t kSize = 308;
	const uint8_t* data;

	[[nodiscard]] int32_t MeshId() const { return detail::Read<int32_t>(data + 248); }
	[[nodiscard]] int32_t Flag() const { return detail::Read<int32_t>(data + 260); }
	[[nodiscard]] uint16_t Value268() const { return detail::Read<uint16_t>(data + 268); }
	[[nodiscard]] int32_t NextPot() const { return detail::Read<int32_t>(data + 276); }
};

struct InfoConstants
{
	static constexpr size_t kSize = 582022;
	static constexpr size_t kVersion100Size = 580710;

	std::array<uint8_t, kSize> bytes {};

	// Fills a version 1.2 image from a version 1.0 one, whose table at 310,528
	// has 252-byte records instead of 256: each record is padded with zeros.
	// The source must hold kVersion100Size bytes.
	static void ConvertFromVersion100(InfoConstants& destination, std::span<const uint8_t> version100);

	// Indices are signed so that a negative number from a script is reported as
	// written; `what` names the kind of index in the error.
	template <typename Record> [[nodiscard]] Record At(int64_t index, std::string_view what = "index") const
	{
		if (index < 0 || static_cast<uint64_t>(index) >= Record::kCount)
		{
			ThrowArraySubscript(what, index, Record::kCount);
		}
		return Record { bytes.data() + Record::kOffset + static_cast<size_t>(index) * Record::kSize };
	}
	[[nodiscard]] AbodeInfo Abode(int64_t index) const { return At<AbodeInfo>(index, "abode type"); }
	[[nodiscard]] VillagerInfo Villager(int64_t index) const { return At<VillagerInfo>(index, "villager type"); }
	[[nodiscard]] TreeInfo Tree(int64_t index) const { return At<TreeInfo>(index, "tree type"); }
	[[nodiscard]] FeatureInfo Feature(int64_t index) const { return At<FeatureInfo>(index, "feature type"); }
	[[nodiscard]] AnimatedStaticInfo AnimatedStatic(int64_t index) const
	{
		return At<AnimatedStaticInfo>(index, "animated static type");
	}
	[[nodiscard]] MobileObjectInfo MobileObject(int64_t index) const
	{
		return At<MobileObjectInfo>(index, "mobile object type");
	}
	[[nodiscard]] MobileStaticInfo MobileStatic(int64_t index) const
	{
		return At<MobileStaticInfo>(index, "mobile static type");
	}
	[[nodiscard]] PotInfo Pot(int64_t index) const { return At<PotInfo>(index, "pot type"); }
	[[nodiscard]] BigForestInfo BigForest(int64_t index) const { return At<BigForestInfo>(index, "forest type"); }
};
static_assert(sizeof(InfoConstants) == InfoConstants::kSize);

} // namespace velmorand::v120
