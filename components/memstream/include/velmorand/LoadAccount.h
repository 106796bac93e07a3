#pragma once
// One account for what all of a game's files build, whatever kind and however many:
// meshes and their submeshes, textures, buffers, footprints, bodies, the script
// machine's image. Each file is bounded on its own (LoadBounds.h), but a folder of many
// small files, each within its bound, would add up to gigabytes; the account bounds
// their sum. Its bound is BuiltPerFileByte times the bytes the game's files really
// store, or BuiltFloor where a few bytes may stand for more, whichever is larger: an
// installed game's hundreds of MB of packs, and the mods beside them, build well below
// it. Start-up measures the game's files before it loads the first, so the first file
// is judged against the bound the last one is, whatever order they load in; a file
// read later that was not measured raises it as it is read.
//
// The level's island stands beside the files, one at a time, on a reserve of its own
// (IslandReserve, at least the most one island costs): however much the files took,
// the level's landscape fits.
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
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmorand::load
{

inline constexpr uint64_t BuiltPerFileByte = 8;
inline constexpr uint64_t BuiltFloor = 512ull * 1024 * 1024;
// At least what the largest island the format allows costs (LandIsland.h checks it).
inline constexpr uint64_t IslandReserve = 320ull * 1024 * 1024;

namespace detail
{
struct Account
{
	uint64_t fileBytes = 0;
	uint64_t built = 0;
	uint64_t island = 0;
};
inline Account& GetAccount()
{
	static Account account;
	return account;
}
} // namespace detail

// Notes the bytes a file of the game stores: they raise the bound.
inline void CountFileBytes(uint64_t bytes)
{
	auto& fileBytes = detail::GetAccount().fileBytes;
	fileBytes = bytes > UINT64_MAX - fileBytes ? UINT64_MAX : fileBytes + bytes;
}

[[nodiscard]] inline uint64_t FileBytesCounted()
{
	return detail::GetAccount().fileBytes;
}

// The most all the game's files may build together, the island apart.
[[nodiscard]] inline uint64_t BuiltBound()
{
	const auto fileBytes = detail::GetAccount().fileBytes;
	const auto scaled = fileBytes > UINT64_MAX / BuiltPerFileByte ? UINT64_MAX : fileBytes * BuiltPerFileByte;
	return std::max(BuiltFloor, scaled);
}

// What the objects the game's files built that stand now cost, the island apart.
[[nodiscard]] inline uint64_t Built()
{
	return detail::GetAccount().built;
}

// What the island that stands costs (0 while none stands).
[[nodiscard]] inline uint64_t IslandBuilt()
{
	return detail::GetAccount().island;
}

// Forgets every file counted: for a new game (tests that start several). What still
// stands stays charged until it goes, so that its give-back finds what it took and the
// account never wraps to refuse every later load.
inline void ResetAccount()
{
	detail::GetAccount().fileBytes = 0;
}

// A file refused for what it would build or take of what the game has: a runtime
// error, so the file is refused as a damaged file of its kind is. Its text is
// "<file>: <reason>"; a caller that names the file its own way takes the reason.
class Refused : public std::runtime_error
{
public:
	Refused(const std::filesystem::path& file, std::string reason)
	    : std::runtime_error(file.string() + ": " + reason), _reason(std::move(reason))
	{
	}
	[[nodiscard]] const std::string& Reason() const { return _reason; }

private:
	std::string _reason;
};

// What a loader throws when a file would build past the bound.
class OverBudget final : public Refused
{
public:
	explicit OverBudget(const std::filesystem::path& file) : Refused(file, Text()) {}

private:
	static std::string Text()
	{
		char read[32];
		std::snprintf(read, sizeof(read), "%.1f", static_cast<double>(FileBytesCounted()) / (1024.0 * 1024.0));
		return "it would build more than a game's files may (" + std::to_string(BuiltBound() >> 20) +
		       " MiB: " + std::to_string(BuiltPerFileByte) + " times the " + read +
		       " MiB of the files read, and at least " + std::to_string(BuiltFloor >> 20) + " MiB)";
	}
};

// What one built object holds of the account, given back when it goes: of the files'
// bound, or of the island's reserve for the island.
class BuiltCost
{
public:
	struct Island
	{
	};
	BuiltCost() = default;
	explicit BuiltCost(Island) : _island(true) {}
	BuiltCost(const BuiltCost&) = delete;
	BuiltCost& operator=(const BuiltCost&) = delete;
	BuiltCost(BuiltCost&& other) noexcept : _bytes(std::exchange(other._bytes, 0)), _island(other._island) {}
	BuiltCost& operator=(BuiltCost&& other) noexcept
	{
		if (this != &other)
		{
			Release();
			_bytes = std::exchange(other._bytes, 0);
			_island = other._island;
		}
		return *this;
	}
	~BuiltCost() { Release(); }

	// Adds so many bytes; false, with nothing added, when the account would pass its
	// bound. An island is bounded on its own by the reserve: it is charged while the
	// one it replaces stands, and built once that one has gone.
	[[nodiscard]] bool TryAdd(uint64_t bytes)
	{
		auto& held = Held();
		const auto bound = _island ? IslandReserve : BuiltBound();
		const auto taken = _island ? _bytes : held;
		if (bytes > bound || taken > bound - bytes)
		{
			return false;
		}
		held += bytes;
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
	// Takes over what another holds; one of the other kind moves its charge over, so
	// each account still holds what its objects hold.
	void Take(BuiltCost&& other) noexcept
	{
		const auto bytes = std::exchange(other._bytes, 0);
		if (_island != other._island)
		{
			auto& theirs = other.Held();
			theirs -= std::min(theirs, bytes);
			Held() += bytes;
		}
		_bytes += bytes;
	}
	// Gives back what it holds; never more than the account holds, in every build, so
	// that a fault in the books cannot wrap it and refuse every later load.
	void Release() noexcept
	{
		auto& held = Held();
		held -= std::min(held, _bytes);
		_bytes = 0;
	}
	[[nodiscard]] uint64_t Bytes() const { return _bytes; }

private:
	[[nodiscard]] uint64_t& Held() const
	{
		auto& account = detail::GetAccount();
		return _island ? account.island : account.built;
	}

	uint64_t _bytes = 0;
	bool _island = false;
};

} // namespace velmorand::load
