#pragma once
// Bounds-checked subscripts that fail with the texts callers and logs expect from a
// fixed-size array or a vector.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmorand
{

[[noreturn]] inline void ThrowArraySubscript()
{
	throw std::out_of_range("invalid array<T, N> subscript");
}

// The same text, followed by what was out of range and the range it had to be in:
// "invalid array<T, N> subscript (tree type 99, valid 0..22)". The table is not empty.
[[noreturn]] inline void ThrowArraySubscript(std::string_view what, int64_t index, std::size_t count)
{
	throw std::out_of_range("invalid array<T, N> subscript (" + std::string(what) + " " + std::to_string(index) +
	                        ", valid 0.." + std::to_string(count - 1) + ")");
}

[[noreturn]] inline void ThrowVectorSubscript()
{
	throw std::out_of_range("invalid vector subscript");
}

// container[index] for a fixed-size table; any index outside it throws, negative
// ones included.
template <typename Table, typename Index> [[nodiscard]] constexpr decltype(auto) CheckedAt(Table& table, Index index)
{
	if constexpr (std::is_signed_v<Index>)
	{
		if (index < 0)
		{
			ThrowArraySubscript();
		}
	}
	if (static_cast<std::size_t>(index) >= std::size(table))
	{
		ThrowArraySubscript();
	}
	return table[static_cast<std::size_t>(index)];
}

} // namespace velmorand
