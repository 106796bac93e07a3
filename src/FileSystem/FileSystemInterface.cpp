#include "FileSystem/FileSystemInterface.h"

#include "Common/StringUtils.h"

#include <fmt/format.h>
#include <stdexcept>
#include <velmorand/EchoText.h>

namespace velmorand::filesystem
{

bool PathExists(const std::filesystem::path& path)
{
	std::error_code error;
	const auto status = std::filesystem::status(path, error);
	if (!std::filesystem::status_known(status))
	{
		throw std::runtime_error(
		    fmt::format("{}: {}", EchoText(path.string(), k_EchoPathLength), EchoText(error.message())));
	}
	return std::filesystem::exists(status);
}

const std::vector<std::filesystem::path>& FileSystemInterface::GetAdditionalPaths() const
{
	static const std::vector<std::filesystem::path> none;
	return none;
}

std::filesystem::path FileSystemInterface::ResolveDataPath(const std::string& written) const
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
	if (written.size() > k_EchoPathLength)
	{
		throw std::runtime_error(fmt::format("the path {} is too long", EchoText(written)));
	}
	const auto relative = NormalizeDataPath(written);
	const auto under = [&relative](const std::filesystem::path& root)
	{ return (std::filesystem::absolute(root) / relative).lexically_normal(); };
	const auto inGame = under(gamePath);
	const bool leavesGame = LeavesDirectory(gamePath, written);
	if (!leavesGame && PathExists(inGame))
	{
		return inGame;
	}
	// The start level's own folder, which the user named: a level kept outside the
	// game brings its data beside it.
	for (const auto& root : GetAdditionalPaths())
	{
		if (!LeavesDirectory(root, written) && PathExists(under(root)))
		{
			return under(root);
		}
	}
	if (leavesGame)
	{
		throw std::runtime_error(fmt::format("the path {} leaves the game directory", EchoText(written)));
	}
	// Found nowhere: named where a user looks first.
	return inGame;
}

std::filesystem::path FileSystemInterface::Under(bool gamePath, const std::filesystem::path& relative) const
{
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
	return Under(gamePath, "Audio");
}

} // namespace velmorand::filesystem
