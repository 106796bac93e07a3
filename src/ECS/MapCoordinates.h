#pragma once
// Conversions between world positions on the ground plane and the 10-unit cells of
// the spatial map. They are bit-exact to the engine's fixed-point form: the world
// coordinate scaled by 6553.6 is a 16.16 fixed-point cell number.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace velmorand::ecs::MapCoordinates
{

// (x, z) cell coordinates. Negative world coordinates wrap to the top of the range.
using Cell = glm::u16vec2;

inline constexpr float k_FixedPointPerUnit = 6553.6f;
inline constexpr uint16_t k_NoCell = 0xFFFF;

// The fixed-point value of a world coordinate, truncated toward zero. False when the
// product is NaN or lies beyond 64 bits, whose conversion would be undefined.
[[nodiscard]] inline bool ToFixedPoint(float v, int64_t& out) noexcept
{
	const float product = v * k_FixedPointPerUnit;
	if (!(product >= -0x1p63f && product < 0x1p63f))
	{
		return false;
	}
	out = static_cast<int64_t>(product);
	return true;
}

[[nodiscard]] inline uint16_t WorldToCell(float v) noexcept
{
	int64_t fixed = 0;
	if (!ToFixedPoint(v, fixed))
	{
		return k_NoCell;
	}
	return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint64_t>(fixed)) >> 16);
}

// (x, z) of a ground-plane position.
[[nodiscard]] inline Cell WorldToCell(glm::vec2 position) noexcept
{
	return { WorldToCell(position.x), WorldToCell(position.y) };
}

// x and z of a world position; y is ignored.
[[nodiscard]] inline Cell WorldToCell(const glm::vec3& position) noexcept
{
	return { WorldToCell(position.x), WorldToCell(position.z) };
}

[[nodiscard]] inline float CellToWorld(uint16_t c) noexcept
{
	const auto fixed = static_cast<int32_t>(static_cast<uint32_t>(c) << 16);
	return static_cast<float>(fixed) / k_FixedPointPerUnit + 5.0f;
}

// The centre of the cell as (x, z).
[[nodiscard]] inline glm::vec2 CellToWorld(Cell cell) noexcept
{
	return { CellToWorld(cell.x), CellToWorld(cell.y) };
}

} // namespace velmorand::ecs::MapCoordinates
