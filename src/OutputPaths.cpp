#include "OutputPaths.h"

#include "FileSystem/FileSystemInterface.h"

#include <array>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

// Every folder the file system will search once the game has started, in its order:
// the current folder (named by its absolute path, for the message), the game path and
// the start level's search path.
std::vector<fs::path> SearchRoots(const fs::path& gamePath, const fs::path& startLevel)
{
	std::vector<fs::path> additional;
	if (auto folder = StartLevelSearchPath(startLevel))
	{
		additional.push_back(std::move(*folder));
	}
	auto roots = filesystem::SearchFolders(gamePath, additional);
	for (auto& root : roots)
	{
		if (root.empty())
		{
			std::error_code error;
			root = fs::current_path(error);
		}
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
	if (output.empty())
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
			// A file made there only now is read too: as a level or a file found by its
			// name, or as one of the sound packs listed in Audio.
			const auto folder = root / name;
			if (IsInside(file, Resolved(folder)))
			{
				return "it is a file the game reads, inside " + folder.string();
			}
			folders.push_back(folder);
		}
	}
	struct stat status
	{
	};
	// Elsewhere only an existing regular file can be one the game reads, by another name.
	if (::stat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
	{
		return {};
	}
	// A start level outside any "Scripts" lies directly in the folder it adds; a
	// relative one is looked for below each root's "Scripts".
	std::vector<fs::path> levels;
	if (startLevel.is_absolute())
	{
		levels.push_back(startLevel);
	}
	else
	{
		for (const auto& root : roots)
		{
			levels.push_back(root / "Scripts" / startLevel);
		}
	}
	for (const auto& level : levels)
	{
		std::error_code error;
		if (fs::equivalent(output, level, error) && !error)
		{
			return "it is the start level";
		}
	}
	if (const auto original = HardLinkIn(folders, status))
	{
		return "it is a link to " + original->string() + ", a file the game reads";
	}
	return {};
}

std::string StandardOutputProblem(const fs::path& gamePath, const fs::path& startLevel)
{
	// Judged by the file its descriptor has open, whatever name the shell gave it.
	const fs::path descriptor = "/proc/self/fd/1";
	struct stat status
	{
	};
	if (::fstat(STDOUT_FILENO, &status) != 0)
	{
		return {};
	}
	const auto problem = GameFileProblem(descriptor, gamePath, startLevel);
	if (problem.empty())
	{
		return {};
	}
	std::error_code error;
	const auto name = fs::read_symlink(descriptor, error);
	return "Standard output" + (error ? std::string() : ", " + name.string() + ",") + " is refused: " + problem;
}

std::string SameFileProblem(const fs::path& screenshot, const fs::path& log)
{
	return output::SameFile(screenshot, log) ? "it is the same file as the log, " + log.string() : std::string();
}

std::string ScreenshotOutputProblem(const fs::path& screenshot, const fs::path& gamePath, const fs::path& startLevel,
                                    const fs::path& log)
{
	auto problem = GameFileProblem(screenshot, gamePath, startLevel);
	return problem.empty() && !log.empty() ? SameFileProblem(screenshot, log) : problem;
}

namespace
{
OutputJudge& Judge()
{
	static OutputJudge judge;
	return judge;
}
} // namespace

void SetOutputJudge(OutputJudge judge)
{
	Judge() = std::move(judge);
}

std::string OutputProblem(const fs::path& output)
{
	return Judge() ? Judge()(output) : std::string();
}

} // namespace velmorand
