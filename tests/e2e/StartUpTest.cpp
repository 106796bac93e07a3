// Start-up and the first level load on the generated sample game, in process with
// the Noop renderer: the log a user reads, what the caches hold, the world the
// start level builds and where it puts the camera. Every expectation is computed
// from the files the generator wrote.

#include "3D/LandIslandInterface.h"
#include "Camera/Camera.h"
#include "ECS/Components/Abode.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Creature.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Hand.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Player.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/Temple.h"
#include "ECS/Components/Town.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Tree.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "Game.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "SampleGame.h"
#include "fixtures/TestSupport.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <velmorand/pack/PackFile.h>

using namespace velmorand;
using namespace velmorand::testing::e2e;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;
namespace components = velmorand::ecs::components;

namespace
{
bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsLevelFile(const fs::path& path)
{
	std::ifstream in(path);
	for (std::string line; std::getline(in, line);)
	{
		if (line.find("LOAD_LANDSCAPE") != std::string::npos)
		{
			return true;
		}
	}
	return false;
}

pack::PackFile ReadPack(const fs::path& path)
{
	pack::PackFile file;
	EXPECT_EQ(file.Open(path), pack::PackResult::Success) << path;
	return file;
}

// One record of the log: logger, level, source file and message.
struct LogRecord
{
	std::string logger;
	std::string level;
	std::string source;
	std::string message;
	bool operator==(const LogRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LogRecord& record)
{
	return out << "[" << record.logger << "] [" << record.level << "] [" << record.source << "] " << record.message;
}

std::vector<LogRecord> ReadLog(const fs::path& path)
{
	static const std::regex pattern(
	    R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[(\w+)\] \[(\w+)\] \[([\w.]+):\d+\] (.*)$)");
	std::vector<LogRecord> records;
	for (const auto& line : LogLines(path))
	{
		std::smatch match;
		EXPECT_TRUE(std::regex_match(line, match, pattern)) << "not a log record: " << line;
		if (!match.empty())
		{
			records.push_back({ match[1], match[2], match[3], match[4] });
		}
	}
	return records;
}

class StartUpTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		_game = SampleGame();
		_level = ReadLevel(_game / "Scripts/Land1.txt");
		Arguments args;
		args.gamePath = _game.string();
		args.startLevel = "Land1.txt";
		args.rendererType = rhi::RendererType::Noop;
		args.windowWidth = 640;
		args.windowHeight = 480;
		args.logFile = (_dir / "velmorand.log").string();
		args.logLevels.fill(spdlog::level::info);
		_engine = std::make_unique<Game>(std::move(args));
	}
	void TearDown() override { _engine.reset(); }

	std::vector<LogRecord> Log()
	{
		_engine.reset(); // the loggers are flushed when the game goes
		return ReadLog(_dir / "velmorand.log");
	}

	// The level's pots with an amount, and those of its storage pits: the chain of
	// the pit's record takes the wood and exists only with some, the extra pot the
	// food. The generator's manifest names the chain it wrote into info.dat.
	std::size_t Pots() const
	{
		std::ifstream file(_game / "samplegame.json");
		const auto chain = nlohmann::json::parse(file).at("info").at("storagePitPots").at("chain").size();
		std::size_t pots = 0;
		for (const auto* pot : _level.All("CREATE_POT"))
		{
			pots += std::stoi(pot->args.at(3)) > 0 ? 1 : 0;
		}
		for (const auto* abode : _level.All("CREATE_ABODE"))
		{
			if (abode->args.at(2).find("STORAGE_PIT") != std::string::npos)
			{
				pots += (std::stoi(abode->args.at(6)) > 0 ? chain : 0) + (std::stoi(abode->args.at(5)) > 0 ? 1 : 0);
			}
		}
		return pots;
	}

	fs::path _game;
	LevelScript _level;
	TempDir _dir;
	std::unique_ptr<Game> _engine;
};
} // namespace

TEST_F(StartUpTest, LogsOnlyTheExpectedLines)
{
	ASSERT_TRUE(_engine->Initialize());
	ASSERT_TRUE(_engine->LoadMap("Scripts/Land1.txt"));

	std::vector<LogRecord> expected {
		{ "game", "info", "Game.cpp", "A new run of velmorand begins" },
		{ "game", "info", "Locator.cpp", "EnTT version: 3.13.2" },
		{ "game", "info", "Locator.cpp", "GLM: version 1.0.1" },
		// OpenAL Soft 1.19 has no log callback, so start-up says it traces by itself.
		{ "audio", "warning", "AudioPlayer.cpp", "Could not set openal logging callback" },
		{ "audio", "warning", "AudioPlayer.cpp", "Falling back to tracing directly in openal" },
		{ "audio", "info", "AudioPlayer.cpp", "ALC Version 1.1" },
	};
	const auto records = Log();
	std::vector<LogRecord> rest;
	for (const auto& record : records)
	{
		// The lo duplicates of the temple interior are skipped with a warning of their own.
		if (record.message.rfind("Skipping lo duplicate lo meshes.", 0) == 0)
		{
			EXPECT_EQ(record.logger, "game");
			EXPECT_EQ(record.level, "warning");
			continue;
		}
		rest.push_back(record);
	}
	// A field without a town takes the closest one, and says so: the one warning the
	// sample game's manifest names as its own, once for each command that asks for it.
	std::ifstream manifest(_game / "samplegame.json");
	const auto warnings = nlohmann::json::parse(manifest).at("start").at("warnings");
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_EQ(warnings[0].at("command"), "CREATE_FIELD");
	for (std::size_t i = 0; i < _level.Count("CREATE_FIELD"); ++i)
	{
		expected.push_back({ "scripting", "warning", "SettlementArchetypes.cpp",
		                     warnings[0].at("logged").get<std::string>() });
	}
	EXPECT_EQ(warnings[0].at("logged"), "Function Create has invalid Town (4294967295).");
	if (!fs::exists(_game / "Data/Landscape/land1.fot"))
	{
		expected.push_back({ "game", "warning", "GameLevelLoad.cpp",
		                     "The map at Scripts/Land1.txt does not come with a footpath file. Expected "
		                     "Data/Landscape/land1.fot" });
	}
	EXPECT_EQ(rest, expected);

	std::size_t loDuplicates = 0;
	for (const auto& mesh : FilesIn(_game / "Data/Citadel/engine", ".zzz"))
	{
		loDuplicates += EndsWith(mesh.stem().string(), "lo_y3d") ? 1 : 0;
	}
	EXPECT_EQ(records.size() - rest.size(), loDuplicates);
}

TEST_F(StartUpTest, CachesHoldTheInstalledData)
{
	ASSERT_TRUE(_engine->Initialize());
	auto& caches = dynamic_cast<resources::Resources&>(Locator::resources.value());

	// Meshes: the pack's, the temple's outside and interior meshes (not the lo
	// duplicates), the creature bodies (not the hand) and the seven fixed ones.
	const auto meshPack = ReadPack(_game / "Data/AllMeshes.g3d");
	std::size_t meshes = meshPack.GetMeshes().size() + 7;
	for (const auto& mesh : FilesIn(_game / "Data/Citadel/OutsideMeshes"))
	{
		meshes += mesh.extension() == ".zzz" ? 1 : 0;
	}
	std::size_t lights = 0;
	for (const auto& file : FilesIn(_game / "Data/Citadel/engine"))
	{
		meshes += file.extension() == ".zzz" && !EndsWith(file.stem().string(), "lo_y3d") ? 1 : 0;
		lights += file.extension() == ".glw" ? 1 : 0;
	}
	for (const auto& body : FilesIn(_game / "Data/CreatureMesh"))
	{
		meshes += body.stem().string().rfind("Hand", 0) == 0 ? 0 : 1;
	}
	EXPECT_EQ(caches.GetMeshes().Size(), meshes);
	EXPECT_GE(meshPack.GetMeshes().size(), 626u) << "the pack holds every mesh of the name table";

	std::set<std::string> packTextures;
	for (const auto& [name, texture] : meshPack.GetTextures())
	{
		packTextures.insert(std::to_string(texture.header.id));
	}
	EXPECT_EQ(caches.GetTextures().Size(), packTextures.size() + FilesIn(_game / "Data/Textures", ".raw").size());

	const auto animationPack = ReadPack(_game / "Data/AllAnims.anm");
	EXPECT_EQ(caches.GetAnimations().Size(), animationPack.GetAnimations().size() + 1); // and "coffre"

	std::size_t levels = 0;
	for (const auto& folder : { "Scripts", "Scripts/Playgrounds" })
	{
		for (const auto& file : FilesIn(_game / folder))
		{
			levels += file.extension() == ".txt" && file.stem().string().find("InfoScript") == std::string::npos &&
			                  IsLevelFile(file)
			              ? 1
			              : 0;
		}
	}
	EXPECT_GE(levels, 3u) << "the start level, a second level and a playground";
	EXPECT_EQ(caches.GetLevels().Size(), levels);

	// Sounds: every sample of every sound pack; a music pack adds none.
	std::size_t sounds = 0;
	std::size_t musicPacks = 0;
	for (const auto& entry : fs::recursive_directory_iterator(_game / "Audio"))
	{
		if (entry.path().extension() != ".sad")
		{
			continue;
		}
		const auto pack = ReadPack(entry.path());
		const auto& headers = pack.GetAudioSampleHeaders();
		ASSERT_FALSE(headers.empty()) << entry.path();
		if (EndsWith(std::string(headers.front().Name()), ".mpg"))
		{
			++musicPacks;
			continue;
		}
		sounds += headers.size();
	}
	EXPECT_GE(musicPacks, 1u);
	EXPECT_GE(sounds, 1u);
	EXPECT_EQ(caches.GetSounds().Size(), sounds);
	EXPECT_EQ(caches.GetLights().Size(), lights);
}

TEST_F(StartUpTest, TheStartLevelBuildsItsWorld)
{
	ASSERT_TRUE(_engine->Initialize());
	ASSERT_TRUE(_engine->LoadMap("Scripts/Land1.txt"));
	auto& registry = Locator::ecsRegistry.value();

	// Each creating command of the level makes one entity of its kind.
	struct Kind
	{
		const char* name;
		std::vector<std::string> commands;
		std::function<std::size_t()> count;
		std::size_t always; // made by the level load itself
	};
	const auto count = [&registry]<typename T>(T*) { return [&registry] { return registry.Count<T>(); }; };
	const std::vector<Kind> kinds {
		{ "towns", { "CREATE_TOWN" }, count((components::Town*)nullptr), 0 },
		// A field is an abode of the field type.
		{ "abodes",
		  { "CREATE_ABODE", "CREATE_TOWN_CENTRE", "CREATE_FIELD", "CREATE_TOWN_FIELD", "CREATE_NEW_TOWN_FIELD" },
		  count((components::Abode*)nullptr),
		  0 },
		{ "villagers", { "CREATE_VILLAGER_POS" }, count((components::Villager*)nullptr), 0 },
		{ "temples", { "CREATE_CITADEL", "CREATE_PLANNED_CITADEL" }, count((components::Temple*)nullptr), 0 },
		{ "trees", { "CREATE_TREE", "CREATE_NEW_TREE", "CREATE_DEAD_TREE" }, count((components::Tree*)nullptr), 0 },
		{ "fields",
		  { "CREATE_FIELD", "CREATE_TOWN_FIELD", "CREATE_NEW_TOWN_FIELD" },
		  count((components::Field*)nullptr),
		  0 },
		{ "features", { "CREATE_FEATURE", "CREATE_NEW_FEATURE" }, count((components::Feature*)nullptr), 0 },
		{ "animated statics", { "CREATE_ANIMATED_STATIC" }, count((components::AnimatedStatic*)nullptr), 0 },
		{ "mobile objects", { "CREATE_MOBILEOBJECT" }, count((components::MobileObject*)nullptr), 0 },
		{ "mobile statics",
		  { "CREATE_MOBILESTATIC", "CREATE_MOBILE_STATIC", "CREATE_BONFIRE" },
		  count((components::MobileStatic*)nullptr),
		  0 },
		{ "pots", {}, count((components::Pot*)nullptr), Pots() },
		{ "forests", { "CREATE_BIG_FOREST", "CREATE_NEW_BIG_FOREST" }, count((components::BigForest*)nullptr), 0 },
		{ "creatures", { "CREATE_CREATURE_FROM_FILE" }, count((components::Creature*)nullptr), 0 },
		{ "streams", { "CREATE_STREAM" }, count((components::Stream*)nullptr), 0 },
		{ "hands", {}, count((components::Hand*)nullptr), 2 },
		{ "bookmarks", {}, count((components::CameraBookmark*)nullptr), 8 },
		// Player 0 of the landscape, and one more for each computer player.
		{ "players", { "TOGGLE_COMPUTER_PLAYER" }, count((components::Player*)nullptr), 1 },
	};
	for (const auto& kind : kinds)
	{
		std::size_t expected = kind.always;
		for (const auto& command : kind.commands)
		{
			expected += _level.Count(command);
		}
		EXPECT_EQ(kind.count(), expected) << kind.name;
	}
	for (const char* command : { "LOAD_LANDSCAPE", "CREATE_TOWN", "CREATE_ABODE", "CREATE_VILLAGER_POS", "CREATE_TREE",
	                             "CREATE_FIELD", "CREATE_FEATURE", "CREATE_BIG_FOREST", "CREATE_FOOTPATH",
	                             "CREATE_STREAM", "CREATE_CITADEL", "CREATE_CREATURE_FROM_FILE", "START_CAMERA_POS" })
	{
		EXPECT_GE(_level.Count(command), 1u) << command << " is used by the start level";
	}
	EXPECT_GE(_level.Count("CREATE_VILLAGER_POS"), 2u);

	// Two towns of different tribes.
	std::set<std::string> tribes;
	for (const auto* town : _level.All("CREATE_TOWN"))
	{
		tribes.insert(town->args.at(4));
	}
	EXPECT_GE(tribes.size(), 2u);

	// The footpaths of the level's commands, one per id, and any of its footpath file.
	std::set<std::string> footpathIds;
	for (const auto* footpath : _level.All("CREATE_FOOTPATH"))
	{
		footpathIds.insert(footpath->args.at(0));
	}
	EXPECT_GE(registry.Count<components::Footpath>(), footpathIds.size());
	EXPECT_EQ(registry.Context().footpaths.size(), footpathIds.size());
	EXPECT_EQ(registry.Context().towns.size(), _level.Count("CREATE_TOWN"));

	// Components per kind: what sits in the world has a place and a mesh; what
	// moves is mobile; buildings and scenery are fixed.
	const auto expectWith = [&registry]<typename Kind, typename... Others>(const char* name)
	{
		registry.template View<Kind>().Each([&](auto entity, Kind&)
		                                    { EXPECT_TRUE((registry.template AllOf<Others...>(entity))) << name; });
	};
	expectWith.template operator()<components::Villager, components::Transform, components::Mesh, components::Mobile>(
	    "villager");
	expectWith.template operator()<components::Abode, components::Transform, components::Mesh, components::Fixed>(
	    "abode");
	expectWith.template operator()<components::Tree, components::Transform, components::Mesh, components::Fixed>(
	    "tree");
	expectWith.template operator()<components::Feature, components::Transform, components::Mesh, components::Fixed>(
	    "feature");
	expectWith.template operator()<components::Temple, components::Transform, components::Mesh>("temple");
	expectWith.template operator()<components::Creature, components::Transform, components::Mesh>("creature");
	expectWith.template operator()<components::Town, components::Transform>("town");

	// Villagers stand on the ground at their command's second position.
	auto& island = Locator::landIsland.value();
	for (const auto* villager : _level.All("CREATE_VILLAGER_POS"))
	{
		const auto at = ParseGroundPosition(villager->args.at(1));
		bool found = false;
		registry.View<components::Villager, components::Transform>().Each(
		    [&](auto, components::Villager&, components::Transform& transform)
		    {
			    if (std::abs(transform.position.x - at.x) < 1e-3f && std::abs(transform.position.z - at.z) < 1e-3f)
			    {
				    found = true;
				    EXPECT_NEAR(transform.position.y, island.GetHeightAt(glm::vec2(at.x, at.z)), 1e-3f);
			    }
		    });
		EXPECT_TRUE(found) << "a villager at " << villager->args.at(1);
	}

	// The camera looks at the start position on the ground from 120 units, raised by
	// about 12.86 degrees and turned by about 157.51.
	const auto* start = _level.First("START_CAMERA_POS");
	ASSERT_NE(start, nullptr);
	const auto at = ParseGroundPosition(start->args.at(0));
	const glm::vec3 focus(at.x, island.GetHeightAt(glm::vec2(at.x, at.z)), at.z);
	const float a = 0.22439872f;
	const float b = 2.749068f;
	const glm::vec3 origin =
	    focus + 120.0f * glm::vec3(std::cos(a) * std::sin(b), std::sin(a), std::cos(a) * std::cos(b));
	auto& camera = Locator::camera.value();
	for (const auto interpolation : { Camera::Interpolation::Current, Camera::Interpolation::Target })
	{
		const auto gotFocus = camera.GetFocus(interpolation);
		const auto gotOrigin = camera.GetOrigin(interpolation);
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_NEAR(gotFocus[i], focus[i], 1e-3f) << i;
			EXPECT_NEAR(gotOrigin[i], origin[i], 1e-3f) << i;
		}
	}
	EXPECT_TRUE(_engine->IsPaused());
	EXPECT_EQ(_engine->GetTurnCount(), 0u);
}
