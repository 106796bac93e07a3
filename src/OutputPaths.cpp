#include "OutputPaths.h"

#include <array>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <velmorand/output/NamedFile.h>

namespace velmorand
{
namespace
{
namespace fs = std::filesystem;

// The game's folders below a search root; the file system finds every file the game
// reads in one of them.
constexpr std::array<const char*, 3> k_GameFolders = { "Data", "Scripts", "Audio" };

std::vector<fs::path> SearchRoots(const fs::path& gamePath, const fs::path& startLevel)
{
	std::vector<fs::path> roots;
	if (!gamePath.empty())
	{
		roots.push_back(gamePath);
	}
	if (auto additional = StartLevelSearchPath(startLevel))
	{
		roots.push_back(std::move(*additional));
	}
	return roots;
}

using output::Resolved;

bool IsInside(const fs::path& file, const fs::path& folder)
{
	const auto relative = file.lexically_relative(folder);
	return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The first file under the folders with the same identity as `status`, searched only
// for a file with more than one name.
std::optional<fs::path> HardLinkIn(const std::vector<fs::path>& folders, const struct stat& status)
{
	if (status.st_nlink < 2)
	{
		return std::nullopt;
	}
	for (const auto& folder : folders)
	{
		std::error_code error;
		for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
		     !error && it != end; it.increment(error))
		{
			struct stat other
			{
			};
			if (::stat(it->path().c_str(), &other) == 0 && S_ISREG(other.st_mode) && other.st_dev == status.st_dev &&
			    other.st_ino == status.st_ino)
			{
				return it->path();
			}
		}
	}
	return std::nullopt;
}
} // namespace

std::optional<fs::path> StartLevelSearchPath(const fs::path& startLevel)
{
	if (startLevel.is_relative())
	{
		return std::nullopt;
	}
	bool inScripts = false;
	for (const auto& component : startLevel)
	{
		inScripts = inScripts || component == "Scripts";
	}
	if (!inScripts)
	{
		return startLevel.parent_path();
	}
	auto folder = startLevel;
	while (folder.filename() != "Scripts" && folder.parent_path() != folder)
	{
		folder = folder.parent_path();
	}
	return folder.parent_path();
}

std::string GameFileProblem(const fs::path& output, const fs::path& gamePath, const fs::path& startLevel)
{
	struct stat status
	{
	};
	// A new file is read by no one, and a FIFO or a device holds no game data.
	if (output.empty() || ::stat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
	{
		return {};
	}
	const auto file = Resolved(output);
	const auto roots = SearchRoots(gamePath, startLevel);
	std::vector<fs::path> folders;
	for (const auto& root : roots)
	{
		for (const char* name : k_GameFolders)
		{
			const auto folder = root / name;
			if (IsInside(file, Resolved(folder)))
			{
				return "it is a file the game reads, inside " + folder.string();
			}
			folders.push_back(folder);
		}
	}
	// A start level outside any "Scripts" lies directly in the folder it adds.
	std::error_code error;
	const auto level = startLevel.is_absolute() || roots.empty() ? startLevel : roots.front() / "Scripts" / startLevel;
	if (fs::equivalent(output, level, error) && !error)
	{
		return "it is the start level";
	}
	if (const auto original = HardLinkIn(folders, status))
	{
		return "it is a link to " + original->string() + ", a file the game reads";
	}
	return {};
}

std::string SameFileProblem(const fs::path& screenshot, const fs::path& log)
{
	return output::SameFile(screenshot, log) ? "it is the same file as the log, " + log.string() : std::string();
}

} // namespace velmorand
