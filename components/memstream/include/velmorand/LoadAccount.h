#pragma once
// One account for what all of a game's files build, whatever kind and however many:
// meshes and their submeshes, textures, buffers, footprints, islands and their bodies,
// the script machine's image. Each file is bounded on its own (LoadBounds.h), but a
// folder of many small files, each within its bound, would add up to gigabytes; the
// account bounds their sum. Its bound is BuiltPerFileByte times the bytes of every file
// the game has read, or BuiltFloor where a few bytes may stand for more, whichever is
// larger: an installed game's hundreds of MB of packs build well below it.
//
// A built object holds its charge (BuiltCost) and gives it back when it goes, so a
// landscape or level that replaces another is charged only once it stands alone. What
// would pass the bound is refused as a damaged file of its kind is, naming the file
// and the bound (OverBudget). A cost is what the object really costs once built,
// measured, CPU and GPU memory alike.
//
// Main thread only, as the loads are.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmorand::load
{

inline constexpr uint64_t BuiltPerFileByte = 8;
inline constexpr uint64_t BuiltFloor = 512ull * 1024 * 1024;

namespace detail
{
struct Account
{
	uint64_t fileBytes = 0;
	uint64_t built = 0;
};
inline Account& GetAccount()
{
	static Account account;
	return account;
}
} // namespace detail

// Notes the bytes of a file the game read: they raise the bound.
inline void CountFileBytes(uint64_t bytes)
{
	detail::GetAccount().fileBytes += bytes;
}

[[nodiscard]] inline uint64_t FileBytesCounted()
{
	return detail::GetAccount().fileBytes;
}

// The most all the game's files may build together.
[[nodiscard]] inline uint64_t BuiltBound()
{
	const auto fileBytes = detail::GetAccount().fileBytes;
	const auto scaled = fileBytes > UINT64_MAX / BuiltPerFileByte ? UINT64_MAX : fileBytes * BuiltPerFileByte;
	return std::max(BuiltFloor, scaled);
}

// What the objects that stand now cost.
[[nodiscard]] inline uint64_t Built()
{
	return detail::GetAccount().built;
}

// Forgets every charge and file: for a new game (tests that start several).
inline void ResetAccount()
{
	detail::GetAccount() = {};
}

// What a loader throws when a file would build past the bound: a runtime error, so
// the file is refused as a damaged file of its kind is.
class OverBudget final : public std::runtime_error
{
public:
	explicit OverBudget(const std::filesystem::path& file)
	    : std::runtime_error(file.string() + ": it would build more than a game's files may (" +
	                         std::to_string(BuiltBound() >> 20) + " MiB: " + std::to_string(BuiltPerFileByte) +
	                         " times the " + std::to_string(FileBytesCounted() >> 20) +
	                         " MiB of the files read, and at least " + std::to_string(BuiltFloor >> 20) + " MiB)")
	{
	}
};

// What one built object holds of the account, given back when it goes.
class BuiltCost
{
public:
	BuiltCost() = default;
	BuiltCost(const BuiltCost&) = delete;
	BuiltCost& operator=(const BuiltCost&) = delete;
	BuiltCost(BuiltCost&& other) noexcept : _bytes(std::exchange(other._bytes, 0)) {}
	BuiltCost& operator=(BuiltCost&& other) noexcept
	{
		if (this != &other)
		{
			Release();
			_bytes = std::exchange(other._bytes, 0);
		}
		return *this;
	}
	~BuiltCost() { Release(); }

	// Adds so many bytes; false, with nothing added, when the account would pass its
	// bound.
	[[nodiscard]] bool TryAdd(uint64_t bytes)
	{
		auto& account = detail::GetAccount();
		if (bytes > BuiltBound() || account.built > BuiltBound() - bytes)
		{
			return false;
		}
		account.built += bytes;
		_bytes += bytes;
		return true;
	}
	// As TryAdd; throws OverBudget naming the file when the account would pass its bound.
	void Add(uint64_t bytes, const std::filesystem::path& file)
	{
		if (!TryAdd(bytes))
		{
			throw OverBudget(file);
		}
	}
	// Gives back what it holds.
	void Release() noexcept
	{
		detail::GetAccount().built -= _bytes;
		_bytes = 0;
	}
	[[nodiscard]] uint64_t Bytes() const { return _bytes; }

private:
	uint64_t _bytes = 0;
};

} // namespace velmorand::load
