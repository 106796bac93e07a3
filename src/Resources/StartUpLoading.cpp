#include "Resources/StartUpLoading.h"

#include "3D/CreatureMeshNames.h"
#include "3D/MeshNames.h"
#include "Audio/AudioManagerInterface.h"
#include "Audio/Sound.h"
#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "Common/StringUtils.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <fmt/format.h>
#include <functional>
#include <optional>
#include <stdexcept>
#include <velmorand/FileInput.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/pack/PackFile.h>

namespace velmorand
{
namespace
{
using Path = std::filesystem::path;

filesystem::FileSystemInterface& FileSystem()
{
	return Locator::fileSystem.value();
}

resources::ResourcesInterface& Resources()
{
	return Locator::resources.value();
}

using StopCheck = std::function<bool()>;

bool QuitAsked(const StopCheck& stop)
{
	return stop && stop();
}

// Walks the folder; each entry's own load failures are logged and skipped. The stop
// is asked before each entry, and once it answers true the folder is listed no further.
// A folder may hold any number of files: what they build is bounded by the load account
// and the rendering layer's tables, as every file's is.
void Walk(const Path& folder, bool recursive, const std::function<void(const Path&)>& loader, const StopCheck& stop)
{
	// A folder of thousands of files past the bound says so once, with the count.
	FileLines lines(folder);
	FileSystem().Iterate(folder, recursive,
	                     [&loader, &stop, &lines](const Path& path)
	                     {
		                     if (QuitAsked(stop))
		                     {
			                     return false;
		                     }
		                     try
		                     {
			                     loader(path);
		                     }
		                     catch (const load::Refused& refusal)
		                     {
			                     const char* site = dynamic_cast<const load::OverBudget*>(&refusal) != nullptr
			                                            ? "it would build more than a game's files may"
			                                            : "it would make more than the rendering layer's tables hold";
			                     if (lines.First(spdlog::level::err, site))
			                     {
				                     SPDLOG_LOGGER_ERROR(Log("game"), "{}", refusal.what());
			                     }
		                     }
		                     catch (const std::runtime_error& error)
		                     {
			                     SPDLOG_LOGGER_ERROR(Log("game"), "{}", error.what());
		                     }
		                     return true;
	                     });
}

// A pack of the game read whole; one that does not open is result 1 with the reason.
// A quit asked for during its read ends the load.
pack::PackResult ReadPack(pack::PackFile& pack, const Path& path, std::string& reason)
{
	const auto result = filesystem::ReadGameFile<pack::PackResult>(
	    FileSystem(), path, reason, [&pack](std::istream& stream) { return pack.ReadFile(stream); });
	if (result == pack::PackResult::Interrupted)
	{
		throw load::Interrupted();
	}
	return result;
}

std::string Stem(const Path& path)
{
	return path.stem().string();
}

void LoadTempleMesh(const Path& path)
{
	if (path.extension() == ".zzz")
	{
		Resources().GetMeshes().Load(fmt::format("temple/{}", Stem(path)), path);
	}
}

void LoadTempleInterior(const Path& path)
{
	const std::string stem = Stem(path);
	if (path.extension() == ".zzz")
	{
		// The low-detail copies of the interior meshes duplicate the others.
		if (stem.size() >= 6 && stem.ends_with("lo_y3d"))
		{
			SPDLOG_LOGGER_WARN(Log("game"), "Skipping lo duplicate lo meshes. {}", path.filename().string());
			return;
		}
		Resources().GetMeshes().Load(fmt::format("temple/interior/{}", stem), path);
	}
	else if (path.extension() == ".glw")
	{
		Resources().GetLights().Load(fmt::format("temple/interior/glow/{}", stem), path);
	}
}

bool LoadMeshPackEntries(std::string* failure)
{
	pack::PackFile pack;
	std::string reason;
	const auto result = ReadPack(pack, FileSystem().GetDataPath() / "AllMeshes.g3d", reason);
	if (result != pack::PackResult::Success)
	{
		// The result's text, and what it alone cannot say (a texture past the account).
		const auto text = WithReason(pack.DescribeResult(result), reason);
		SPDLOG_LOGGER_CRITICAL(Log("game"), "Unable to load AllMeshes.g3d: {}", text);
		if (failure != nullptr)
		{
			*failure =
			    fmt::format("Unable to load {}: {}", (FileSystem().GetDataPath(true) / "AllMeshes.g3d").string(), text);
		}
		return false;
	}
	auto& meshes = Resources().GetMeshes();
	const auto& entries = pack.GetMeshes();
	for (size_t i = 0; i < entries.size(); ++i)
	{
		load::ChargeOrStop();
		meshes.Load(i, std::string(MeshNames.at(i)), entries[i]);
	}
	auto& textures = Resources().GetTextures();
	for (const auto& lookup : pack.GetInfoBlockLookup())
	{
		load::ChargeOrStop();
		const std::string name = fmt::format("{:x}", lookup.blockId);
		const auto& texture = pack.GetTextures().at(name);
		if (!textures.Contains(resources::ResourceId { texture.header.id }))
		{
			try
			{
				textures.Load(texture.header.id, name, texture);
			}
			catch (const load::Refused& refusal)
			{
				// Refused as the pack's meshes are, naming the pack.
				const auto message =
				    fmt::format("Unable to load texture {} of {}: {}", name,
				                (FileSystem().GetDataPath(true) / "AllMeshes.g3d").string(), refusal.Reason());
				SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
				throw std::runtime_error(message);
			}
		}
	}
	return true;
}

bool LoadMeshPack(std::string* failure)
{
	return load::NamingFile(FileSystem().GetDataPath(true) / "AllMeshes.g3d",
	                        [failure] { return LoadMeshPackEntries(failure); });
}

bool LoadAnimationPackEntries(std::string* failure)
{
	pack::PackFile pack;
	std::string reason;
	const auto result = ReadPack(pack, FileSystem().GetDataPath() / "AllAnims.anm", reason);
	if (result != pack::PackResult::Success)
	{
		const auto text = WithReason(pack::ResultToStr(result), reason);
		SPDLOG_LOGGER_CRITICAL(Log("game"), "Unable to load AllAnims.anm: {}", text);
		if (failure != nullptr)
		{
			*failure =
			    fmt::format("Unable to load {}: {}", (FileSystem().GetDataPath(true) / "AllAnims.anm").string(), text);
		}
		return false;
	}
	auto& animations = Resources().GetAnimations();
	const auto& entries = pack.GetAnimations();
	FileLines lines(FileSystem().GetDataPath() / "AllAnims.anm");
	for (size_t i = 0; i < entries.size(); ++i)
	{
		load::ChargeOrStop();
		if (!resources::ResourceCacheContains(animations, i))
		{
			animations.Load(i, entries[i], &lines);
		}
	}
	return true;
}

bool LoadAnimationPack(std::string* failure)
{
	return load::NamingFile(FileSystem().GetDataPath(true) / "AllAnims.anm",
	                        [failure] { return LoadAnimationPackEntries(failure); });
}

void LoadCreatureMesh(const Path& path)
{
	const std::string stem = Stem(path);
	// The hand is one of the fixed meshes.
	if (!stem.starts_with("Hand"))
	{
		Resources().GetMeshes().Load(creature::GetIdFromMeshName(stem), path);
	}
}

void LoadFixedResources(const StopCheck& stop)
{
	if (QuitAsked(stop))
	{
		return;
	}
	auto& fileSystem = FileSystem();
	Resources().GetAnimations().Load("coffre", fileSystem.GetMiscPath() / "coffre.anm");
	const std::pair<const char*, Path> meshes[] {
		{ "hand", fileSystem.GetCreatureMeshPath() / "Hand_Boned_Base2.y3d" },
		{ "coffre", fileSystem.GetMiscPath() / "coffre.y3d" },
		{ "cone", fileSystem.GetDataPath() / "cone.y3d" },
		{ "marker", fileSystem.GetDataPath() / "marker.y3d" },
		{ "river", fileSystem.GetDataPath() / "river.y3d" },
		{ "river2", fileSystem.GetDataPath() / "river2.y3d" },
		{ "metre_sphere", fileSystem.GetDataPath() / "metre_sphere.y3d" },
	};
	for (const auto& [name, path] : meshes)
	{
		if (QuitAsked(stop))
		{
			return;
		}
		Resources().GetMeshes().Load(name, path);
	}
}

void LoadCampaignLevel(const Path& path)
{
	if (path.extension() != ".txt" || Stem(path).find("InfoScript") != std::string::npos)
	{
		return;
	}
	if (Level::IsLevelFile(path))
	{
		Resources().GetLevels().Load(fmt::format("campaign/{}", Stem(path)), path, Level::LevelType::Campaign);
	}
}

void LoadPlaygroundLevel(const Path& path)
{
	if (path.extension() != ".txt")
	{
		return;
	}
	const std::string key = fmt::format("playgrounds/{}", Stem(path));
	auto& levels = Resources().GetLevels();
	if (!resources::ResourceCacheContains(levels, key) && Level::IsLevelFile(path))
	{
		levels.Load(key, path, Level::LevelType::Playground);
	}
}

void LoadSoundPackSamples(const Path& path)
{
	const std::string group = path.filename().string();
	// A music pack is played from its file as the track plays: its first sample's
	// name is all start-up needs of it, so it is not read whole.
	{
		pack::PackFile table;
		if (table.Open(path, pack::PackFile::Reading::AsNeeded) == pack::PackResult::Success &&
		    !table.GetAudioSampleHeaders().empty() &&
		    Path(std::string(table.GetAudioSampleHeaders().front().Name())).extension() == ".mpg")
		{
			Locator::audioManager.value().AddMusicEntry(path.string());
			return;
		}
	}
	pack::PackFile pack;
	std::string reason;
	const auto result = ReadPack(pack, path, reason);
	if (result != pack::PackResult::Success)
	{
		// Sound packs lie in any folder below Audio, often under the same names.
		SPDLOG_LOGGER_ERROR(Log("game"), "Unable to load sound pack {}: {} ({})", group,
		                    WithReason(pack.DescribeResult(result), reason), path.string());
		return;
	}
	const auto& headers = pack.GetAudioSampleHeaders();
	const auto& samples = pack.GetAudioSamplesData();
	if (headers.empty())
	{
		SPDLOG_LOGGER_WARN(Log("audio"), "Empty sound pack found for {}. Skipping", group);
		return;
	}
	auto& audio = Locator::audioManager.value();
	if (Path(std::string(headers.front().Name())).extension() == ".mpg")
	{
		audio.AddMusicEntry(path.string());
		return;
	}
	audio.CreateSoundGroup(group);
	auto& sounds = Resources().GetSounds();
	load::ChargeOrStop(load::BytesWork(pack.GetBlock("CVAudioWaveData").size()));
	// The pack's sounds and the wave bytes they share, charged whole before one is made.
	load::BuiltCost packCost;
	// The pack's sounds share one copy of the wave data they cover: samples whose
	// ranges overlap cost their bytes once, however many of them name the bytes.
	std::optional<audio::SampleFiles> shared;
	for (size_t i = 0; i < headers.size(); ++i)
	{
		load::ChargeOrStop();
		const auto& header = headers[i];
		if (i >= samples.size() || samples[i].empty())
		{
			SPDLOG_LOGGER_WARN(Log("audio"), "Empty sound buffer found for {}. Skipping", header.Name());
			return;
		}
		const auto id = resources::MakeResourceId(fmt::format("{}/{}", group, static_cast<int32_t>(header.unknown0)));
		if (!sounds.Contains(id))
		{
			if (!shared)
			{
				// Charged before the copy is made: a pack past the bound copies nothing.
				const auto waves = pack.GetBlock("CVAudioWaveData");
				packCost.Add(audio::SampleFiles::CoveredBytes(waves, samples) + headers.size() * cost::Sound, path);
				shared = audio::SampleFiles::CopyWithin(waves, samples);
			}
			const auto loaded = sounds.LoadShared(id, header, { shared->bytes, { shared->files[i] } });
			if (packCost.Bytes() != 0)
			{
				loaded.first->second->packCost = std::move(packCost);
			}
		}
		audio.AddToSoundGroup(group, id);
	}
}

void LoadSoundPack(const Path& path)
{
	if (path.extension() == ".sad")
	{
		load::NamingFile(path, [&path] { LoadSoundPackSamples(path); });
	}
}

void LoadRawTexture(const Path& path)
{
	if (ToLower(path.extension().string()) == ".raw")
	{
		load::NamingFile(path, [&path] { Resources().GetTextures().Load(fmt::format("raw/{}", Stem(path)), path); });
	}
}
} // namespace

bool LoadGameResources(std::string* failure, const StopCheck& stop)
{
	auto& fileSystem = FileSystem();
	Walk(fileSystem.GetCitadelPath() / "OutsideMeshes", false, LoadTempleMesh, stop);
	Walk(fileSystem.GetCitadelPath() / "engine", false, LoadTempleInterior, stop);
	for (const auto& loadPack : { LoadMeshPack, LoadAnimationPack })
	{
		if (QuitAsked(stop))
		{
			return true;
		}
		if (!loadPack(failure))
		{
			return false;
		}
	}
	Walk(fileSystem.GetCreatureMeshPath(), false, LoadCreatureMesh, stop);
	LoadFixedResources(stop);
	Walk(fileSystem.GetScriptsPath(), false, LoadCampaignLevel, stop);
	Walk(fileSystem.GetPlaygroundsPath(), false, LoadPlaygroundLevel, stop);
	Walk(fileSystem.GetAudioPath(), true, LoadSoundPack, stop);
	return true;
}

void LoadRawTextures(const StopCheck& stop)
{
	Walk(FileSystem().GetTexturePath(), false, LoadRawTexture, stop);
}

} // namespace velmorand
