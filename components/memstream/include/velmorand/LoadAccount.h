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
// The loads come in an order (start-up walks its folders, reads the game's own files
// between them, then the level stands), and the first files must not take what the
// later ones need: a file of a folder the engine walks, of which there may be any
// number, leaves KeptForGame of the bound to the game's own files and its level; one of
// the game's own files at start-up leaves KeptForLevel to the level's landscape and
// footpaths (LoadingAs says whose load is under way).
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
inline constexpr uint64_t KeptForGame = 256ull * 1024 * 1024;
inline constexpr uint64_t KeptForLevel = 128ull * 1024 * 1024;

// Whose load is under way, and so what it leaves of the bound to the loads to come.
enum class Share : uint8_t
{
	Level,  // a level's files, and whatever loads outside start-up: the whole bound
	Game,   // the game's own files at start-up (packs, fixed meshes, info.dat)
	Folder, // a file of a folder the engine walks (temple, creatures, levels, sounds, raws)
};

namespace detail
{
struct Account
{
	uint64_t fileBytes = 0;
	uint64_t built = 0;
};
inline Share& CurrentShare()
{
	static Share share = Share::Level;
	return share;
}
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

// Whose load is under way.
[[nodiscard]] inline Share LoadingShare()
{
	return detail::CurrentShare();
}

// What the load under way leaves of the bound to the loads to come.
[[nodiscard]] inline uint64_t KeptBytes()
{
	switch (detail::CurrentShare())
	{
	case Share::Folder:
		return KeptForGame;
	case Share::Game:
		return KeptForLevel;
	case Share::Level:
		break;
	}
	return 0;
}

// The most the objects that stand may cost once the load under way is done.
[[nodiscard]] inline uint64_t ShareBound()
{
	const auto bound = BuiltBound();
	return bound - std::min(bound, KeptBytes());
}

// Says whose load is under way while it lives; the share it replaced again after.
class LoadingAs
{
public:
	explicit LoadingAs(Share share) : _previous(std::exchange(detail::CurrentShare(), share)) {}
	~LoadingAs() { detail::CurrentShare() = _previous; }
	LoadingAs(const LoadingAs&) = delete;
	LoadingAs& operator=(const LoadingAs&) = delete;

private:
	Share _previous;
};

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
		std::string text = "it would build more than a game's files may (" + std::to_string(BuiltBound() >> 20) +
		                   " MiB: " + std::to_string(BuiltPerFileByte) + " times the " + read +
		                   " MiB of the files read, and at least " + std::to_string(BuiltFloor >> 20) + " MiB";
		if (KeptBytes() != 0)
		{
			const bool folder = detail::CurrentShare() == Share::Folder;
			text += folder ? "; a folder's files leave " : "; the game's own files leave ";
			text += std::to_string(KeptBytes() >> 20);
			text += folder ? " MiB of it to the game's own files and its level" : " MiB of it to the level";
		}
		return text + ")";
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
	// bound, less what the load under way leaves to the loads to come.
	[[nodiscard]] bool TryAdd(uint64_t bytes)
	{
		auto& account = detail::GetAccount();
		const auto bound = ShareBound();
		if (bytes > bound || account.built > bound - bytes)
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
	// Takes over what another holds.
	void Take(BuiltCost&& other) noexcept { _bytes += std::exchange(other._bytes, 0); }
	// Gives back what it holds.
	void Release() noexcept
	{
		// An account reset while this stood holds less than it.
		auto& built = detail::GetAccount().built;
		built -= std::min(built, _bytes);
		_bytes = 0;
	}
	[[nodiscard]] uint64_t Bytes() const { return _bytes; }

private:
	uint64_t _bytes = 0;
};

} // namespace velmorand::load
