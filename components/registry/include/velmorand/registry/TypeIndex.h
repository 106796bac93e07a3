#pragma once
// A small dense number per type, handed out on first use, used to find a type's
// storage or context entry in a vector. The numbers are this process's own: they
// are never stored or sent anywhere.

#include <atomic>
#include <cstddef>
#include <type_traits>

namespace velmorand::registry
{

namespace detail
{
inline std::size_t NextTypeIndex() noexcept
{
	static std::atomic<std::size_t> counter { 0 };
	return counter.fetch_add(1, std::memory_order_relaxed);
}

template <typename T> struct TypeIndexOf
{
	static inline const std::size_t value = NextTypeIndex();
};
} // namespace detail

// The same number for T, const T and volatile T.
template <typename T> [[nodiscard]] std::size_t TypeIndex() noexcept
{
	return detail::TypeIndexOf<std::remove_cv_t<std::remove_reference_t<T>>>::value;
}

} // namespace velmorand::registry
