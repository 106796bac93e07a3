#pragma once
// Entity identifiers: 32 bits, the index of the entity's slot in bits 0-19 and the
// slot's version in bits 20-31. A slot's version advances each time its id is
// released, so an id kept from before tells itself apart from the slot's new owner.

#include <cstdint>

namespace velmorand::registry
{

enum class Entity : uint32_t
{
};

inline constexpr uint32_t k_EntityIndexBits = 20;
inline constexpr uint32_t k_EntityIndexMask = 0xFFFFF;
inline constexpr uint32_t k_EntityVersionMask = 0xFFF;
// Version 0xFFF together with an all-ones index is the null id, so no slot is ever
// given that version.
inline constexpr uint32_t k_EntityMaxVersion = 0xFFE;

[[nodiscard]] constexpr uint32_t ToIntegral(Entity entity) noexcept
{
	return static_cast<uint32_t>(entity);
}

[[nodiscard]] constexpr uint32_t ToIndex(Entity entity) noexcept
{
	return ToIntegral(entity) & k_EntityIndexMask;
}

[[nodiscard]] constexpr uint32_t ToVersion(Entity entity) noexcept
{
	return ToIntegral(entity) >> k_EntityIndexBits;
}

[[nodiscard]] constexpr Entity MakeEntity(uint32_t index, uint32_t version) noexcept
{
	return Entity { (index & k_EntityIndexMask) | ((version & k_EntityVersionMask) << k_EntityIndexBits) };
}

// The version that follows `version`, skipping the one reserved for null.
[[nodiscard]] constexpr uint32_t NextVersion(uint32_t version) noexcept
{
	return version >= k_EntityMaxVersion ? 0 : version + 1;
}

// The null entity. It converts to the id 0xFFFFFFFF, and any id whose index bits
// are all set compares equal to it, whatever its version.
struct Null
{
	constexpr operator Entity() const noexcept { return Entity { 0xFFFFFFFF }; }
	friend constexpr bool operator==(Null, Null) noexcept { return true; }
	friend constexpr bool operator==(Null, Entity entity) noexcept { return ToIndex(entity) == k_EntityIndexMask; }
};

inline constexpr Null null {};

[[nodiscard]] constexpr bool IsNull(Entity entity) noexcept
{
	return entity == null;
}

} // namespace velmorand::registry
