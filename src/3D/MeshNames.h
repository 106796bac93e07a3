#pragma once
// Readable names of the mesh pack's meshes, by their index in the pack.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace velmorand
{

class MeshNameTable
{
public:
	static constexpr size_t kCount = 626;

	// The name of a mesh-pack index; std::out_of_range for an index of kCount or more.
	[[nodiscard]] std::string_view operator[](size_t index) const { return at(index); }
	[[nodiscard]] std::string_view at(size_t index) const;
	[[nodiscard]] static constexpr size_t size() { return kCount; }
	[[nodiscard]] const std::string_view* begin() const;
	[[nodiscard]] const std::string_view* end() const;
};

// Built at compile time, so it is complete before any code runs.
inline constexpr MeshNameTable MeshNames {};

} // namespace velmorand
