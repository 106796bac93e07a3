#include "FileSystem/FileSystemInterface.h"

namespace velmorand::filesystem
{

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
