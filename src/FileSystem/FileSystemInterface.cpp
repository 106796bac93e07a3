/*
 * Turns path names written in game data into absolute places on disk and builds the paths of the
 * fixed game folders. SearchRoots checks the written name and joins it to the game directory and
 * each additional path; ResolveDataPath then picks one of those places, DataPathCandidates lists
 * the permitted ones, and FindDataFile adds the checks needed before reading. The class keeps no
 * state here: it asks GetGamePath and GetAdditionalPaths on each call, so a game path must be set
 * before data paths are resolved.
 */
#include "FileSystem/FileSystemInterface.h"

#include "Common/StringUtils.h"

#include <fmt/format.h>
#include <stdexcept>
#include <velmorand/EchoText.h>
#include <velmorand/LoadWork.h>

namespace velmorand::filesystem
{

bool PathExists(const std::filesystem::path& path)
{
	// The error code may also be set when nothing is there, so the status decides: not_found is a
	// known status and gives false, while none means the examination itself failed and throws.
	std::error_code error;
	const auto status = std::filesystem::status(path, error);
	if (!std::filesystem::status_known(status))
	{
		throw std::runtime_error(
		    fmt::format("{}: {}", EchoText(path.string(), k_EchoPathLength), EchoText(error.message())));
	}
	return std::filesystem::exists(status);
}

std::vector<std::filesystem::path> DataFolders(const std::filesystem::path& gamePath,
                                               const std::vector<std::filesystem::path>& additionalPaths)
{
	std::vector<std::filesystem::path> folders { gamePath };
	folders.insert(folders.end(), additionalPaths.begin(), additionalPaths.end());
	return folders;
}

std::vector<std::filesystem::path> SearchFolders(const std::filesystem::path& gamePath,
                                                 const std::vector<std::filesystem::path>& additionalPaths)
{
	auto folders = DataFolders(gamePath, additionalPaths);
	// Joining a relative path to an empty one leaves it unchanged, so the system resolves it
	// against the current folder.
	folders.insert(folders.begin(), std::filesystem::path());
	return folders;
}

const std::vector<std::filesystem::path>& FileSystemInterface::GetAdditionalPaths() const
{
	// Static because a reference is returned and must stay valid after the call.
	static const std::vector<std::filesystem::path> none;
	return none;
}

std::filesystem::path RefuseSpecialFile(const std::filesystem::path& found)
{
	std::error_code error;
	const auto status = std::filesystem::status(found, error);
	if (std::filesystem::is_directory(status))
	{
		throw std::runtime_error(fmt::format("File {} is a directory", EchoText(found.string(), k_EchoPathLength)));
	}
	// Existence is tested first because a missing file is not a regular file either, yet has to
	// pass. A status that could not be read counts as not existing, so that path is returned too.
	if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
	{
		throw std::runtime_error(
		    fmt::format("File {} is not a regular file", EchoText(found.string(), k_EchoPathLength)));
	}
	return found;
}

std::string PlacesText(const std::vector<std::filesystem::path>& places)
{
	std::string text;
	for (std::size_t i = 0; i < places.size(); ++i)
	{
		// With three places the separators are nothing, ", " and " or "; with two, the second is
		// already the last and gets " or ". An empty list gives an empty text.
		text += i == 0 ? "" : (i + 1 == places.size() ? " or " : ", ");
		text += EchoText(places[i].string(), k_EchoPathLength);
	}
	return text;
}

void ReadNamingFile(const std::filesystem::path& place, const std::function<void()>& read)
{
	// The order of the handlers matters: std::bad_alloc is a std::exception, so the general
	// handler placed first would turn it into an ordinary read error.
	try
	{
		read();
	}
	catch (const load::Ended&)
	{
		throw;
	}
	catch (const std::bad_alloc&)
	{
		throw load::NotEnoughMemory(place);
	}
	catch (const std::exception& error)
	{
		throw std::runtime_error(fmt::format("{}: {}", EchoText(place.string(), k_EchoPathLength), error.what()));
	}
}

std::vector<FileSystemInterface::SearchRoot> FileSystemInterface::SearchRoots(const std::string& written) const
{
	const auto& gamePath = GetGamePath();
	if (gamePath.empty())
	{
		throw std::runtime_error(
		    fmt::format("the path {} cannot be found: no game directory is set", EchoText(written)));
	}
	// The system would open the name only up to its NUL: another file than the one checked.
	if (written.find('\0') != std::string::npos)
	{
		throw std::runtime_error(fmt::format("the path {} holds a NUL byte", EchoText(written)));
	}
	// Counts the bytes of the name as written, before any folder is put in front of it.
	if (written.size() > k_EchoPathLength)
	{
		throw std::runtime_error(fmt::format("the path {} is too long", EchoText(written)));
	}
	const auto relative = NormalizeDataPath(written);
	std::vector<SearchRoot> roots;
	// The game directory first, then the start level's own folder, which the user
	// named: a level kept outside the game brings its data beside it.
	const auto add = [&](const std::filesystem::path& folder)
	{
		// A relative folder is made absolute against the current directory. Normalizing is purely
		// textual: /game joined with Data/../Scripts/a becomes /game/Scripts/a without touching
		// the disk. Whether the path leaves the folder is judged from the text as written, and is
		// recorded rather than thrown, since another folder may still hold it.
		const auto absolute = std::filesystem::absolute(folder).lexically_normal();
		roots.push_back({ absolute, (absolute / relative).lexically_normal(), LeavesDirectory(folder, written) });
	};
	// DataFolders puts the game path first, so the result is never empty and its front is the game
	// directory; ResolveDataPath relies on both.
	for (const auto& folder : DataFolders(gamePath, GetAdditionalPaths()))
	{
		add(folder);
	}
	return roots;
}

std::filesystem::path FileSystemInterface::ResolveDataPath(const std::string& written) const
{
	const auto roots = SearchRoots(written);
	for (const auto& root : roots)
	{
		// The leaves test comes first so that a place outside its folder is never examined, and
		// cannot raise an error from PathExists.
		if (!root.leaves && PathExists(root.place))
		{
			return root.place;
		}
	}
	const auto& game = roots.front();
	if (!game.leaves)
	{
		// Found nowhere: named where a user looks first.
		return game.place;
	}
	if (roots.size() == 1)
	{
		throw std::runtime_error(fmt::format("the path {} leaves the game directory", EchoText(written)));
	}
	// With more than one folder searched, each is named, so the user sees which
	// ones refused the path and where else it was looked for.
	std::string refused = "the game directory " + EchoText(game.folder.string(), k_EchoPathLength);
	// From here the game directory has refused the path and no other folder holds it. If /game
	// refuses and /level does not, the message reads "leaves the game directory /game and is not
	// at /level/..."; if both refuse, missing stays empty and the last part is dropped.
	std::vector<std::filesystem::path> missing;
	for (std::size_t i = 1; i < roots.size(); ++i)
	{
		if (roots[i].leaves)
		{
			refused += " and the start level's folder " + EchoText(roots[i].folder.string(), k_EchoPathLength);
		}
		else
		{
			missing.push_back(roots[i].place);
		}
	}
	throw std::runtime_error(fmt::format("the path {} leaves {}{}", EchoText(written), refused,
	                                     missing.empty() ? "" : " and is not at " + PlacesText(missing)));
}

std::vector<std::filesystem::path> FileSystemInterface::DataPathCandidates(const std::string& written) const
{
	std::vector<std::filesystem::path> places;
	for (const auto& root : SearchRoots(written))
	{
		if (!root.leaves)
		{
			places.push_back(root.place);
		}
	}
	return places;
}

std::filesystem::path FileSystemInterface::FindDataFile(const std::string& written) const
{
	const auto place = ResolveDataPath(written);
	// ResolveDataPath may answer with a place under the game directory where nothing exists. That
	// place is itself a candidate, so the message has at least one to name.
	if (!Exists(place))
	{
		throw std::runtime_error(fmt::format("File {} not found", PlacesText(DataPathCandidates(written))));
	}
	return RefuseSpecialFile(place);
}

std::filesystem::path FileSystemInterface::Under(bool gamePath, const std::filesystem::path& relative) const
{
	// The one spot where the game path is put in front, so callers must hand in a path that does
	// not contain it yet.
	return gamePath ? GetGamePath() / relative : relative;
}

std::filesystem::path FileSystemInterface::GetScriptsPath(bool gamePath) const
{
	return Under(gamePath, "Scripts");
}
std::filesystem::path FileSystemInterface::GetDataPath(bool gamePath) const
{
	return Under(gamePath, "Data");
}
std::filesystem::path FileSystemInterface::GetPlaygroundsPath(bool gamePath) const
{
	// The parent is asked for with false because Under adds the game path itself. With a relative
	// game path "game", passing true on would give game/game/Scripts/Playgrounds. The getters
	// below nest in the same way.
	return Under(gamePath, GetScriptsPath(false) / "Playgrounds");
}
std::filesystem::path FileSystemInterface::GetQuestsPath(bool gamePath) const
{
	return Under(gamePath, GetScriptsPath(false) / "Quests");
}
std::filesystem::path FileSystemInterface::GetCreatureMindPath(bool gamePath) const
{
	return Under(gamePath, GetScriptsPath(false) / "CreatureMind");
}
std::filesystem::path FileSystemInterface::GetMiscPath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "Misc");
}
std::filesystem::path FileSystemInterface::GetLandscapePath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "Landscape");
}
std::filesystem::path FileSystemInterface::GetTexturePath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "Textures");
}
std::filesystem::path FileSystemInterface::GetCreatureMeshPath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "CreatureMesh");
}
std::filesystem::path FileSystemInterface::GetCitadelPath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "Citadel");
}
std::filesystem::path FileSystemInterface::GetWeatherSystemPath(bool gamePath) const
{
	return Under(gamePath, GetDataPath(false) / "WeatherSystem");
}
std::filesystem::path FileSystemInterface::GetAudioPath(bool gamePath) const
{
	// Lies directly under the game path, beside Data and Scripts.
	return Under(gamePath, "Audio");
}

} // namespace velmorand::filesystem
