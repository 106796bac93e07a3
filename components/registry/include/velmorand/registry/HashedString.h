#pragma once
// Hashed names: the 32-bit FNV-1a hash of a text, the project's one way of turning
// a name into an id (resource ids are this hash of the resource's key). Each byte
// is taken as a signed 8-bit value widened with its sign, as the game's tools did,
// so bytes 0x80-0xFF differ from textbook FNV-1a; ASCII texts hash the same. The
// hash stops at the first NUL byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmorand::registry
{

inline constexpr uint32_t k_FnvOffsetBasis = 2166136261u;
inline constexpr uint32_t k_FnvPrime = 16777619u;

[[nodiscard]] constexpr uint32_t HashName(std::string_view text) noexcept
{
	uint32_t hash = k_FnvOffsetBasis;
	for (const char c : text)
	{
		if (c == '\0')
		{
			break;
		}
		const auto widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
		hash = (hash ^ widened) * k_FnvPrime;
	}
	return hash;
}

// A name together with its hash, for places that keep both.
class HashedString
{
public:
	constexpr HashedString() noexcept = default;
	constexpr explicit HashedString(std::string_view text) noexcept : _text(text), _value(HashName(text)) {}

	[[nodiscard]] constexpr uint32_t Value() const noexcept { return _value; }
	[[nodiscard]] constexpr std::string_view Text() const noexcept { return _text; }
	constexpr operator uint32_t() const noexcept { return _value; }

	friend constexpr bool operator==(const HashedString& a, const HashedString& b) noexcept
	{
		return a._value == b._value;
	}

private:
	std::string_view _text {};
	uint32_t _value = k_FnvOffsetBasis;
};

namespace literals
{
// "hand"_hs is HashName("hand"), computed at compile time.
[[nodiscard]] consteval uint32_t operator""_hs(const char* text, std::size_t length) noexcept
{
	return HashName(std::string_view(text, length));
}
} // namespace literals

} // namespace velmorand::registry
