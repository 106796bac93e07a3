// Start-up loading over a game folder the test builds, with a recording audio
// service, on the Noop device.

#include "Resources/StartUpLoading.h"

#include "3D/CreatureMeshNames.h"
#include "3D/MeshNames.h"
#include "Audio/AudioManagerNoOp.h"
#include "Resources/Resources.h"
#include "chlapi/AllocatedBytes.h"
#include "resources/NoopDevice.h"
#include "resources/StartUpGame.h"

#include <gtest/gtest.h>
#include <velmorand/LoadAccount.h>

namespace velmorand
{
namespace
{
using resources::MakeResourceId;
using testing::LogCapture;

struct RecordingAudio final : audio::AudioManagerNoOp
{
	std::map<std::string, std::vector<audio::SoundId>> groups;
	std::vector<std::string> music;

	void CreateSoundGroup(const std::string& name) override { groups[name].clear(); }
	void AddToSoundGroup(const std::string& name, audio::SoundId id) override { groups[name].push_back(id); }
	void AddMusicEntry(const std::string& entry) override { music.push_back(entry); }
};

class StartUpLoading : public testing::NoopDevice
{
protected:
	void SetUp() override
	{
		NoopDevice::SetUp();
		resources = &Locator::resources.emplace<resources::Resources>();
		audio = &Locator::audioManager.emplace<RecordingAudio>();
		folder.root = game.Path();
	}
	void TearDown() override
	{
		Locator::resources.reset();
		Locator::audioManager.reset();
		NoopDevice::TearDown();
	}

	testing::StartUpGame folder;
	resources::ResourcesInterface* resources = nullptr;
	RecordingAudio* audio = nullptr;
};

TEST_F(StartUpLoading, EveryKindLoadsAndBrokenFilesAreSkipped)
{
	folder.Build();
	LogCapture gameLog("game");
	LogCapture audioLog("audio");
	ASSERT_TRUE(LoadGameResources());
	LoadRawTextures();

	auto& meshes = resources->GetMeshes();
	for (const char* key : { "temple/gate", "temple/interior/hall", "0", "1", "hand", "coffre", "cone", "marker",
	                         "river", "river2", "metre_sphere" })
	{
		EXPECT_TRUE(meshes.Contains(key)) << key;
	}
	EXPECT_EQ(meshes.Handle("1")->GetDebugName(), std::string(MeshNames[1]));
	EXPECT_TRUE(meshes.Contains(creature::GetIdFromMeshName("C_Cow_Base")));
	EXPECT_FALSE(meshes.Contains("temple/upper")) << "only .zzz in exactly that case";
	EXPECT_FALSE(meshes.Contains("temple/interior/halllo_y3d"));
	EXPECT_EQ(meshes.Size(), 12u);

	EXPECT_TRUE(resources->GetTextures().Contains(resources::ResourceId { 0x2a }));
	EXPECT_EQ(resources->GetTextures().Handle(resources::ResourceId { 0x2a })->GetName(), "2a");
	EXPECT_TRUE(resources->GetTextures().Contains("raw/sky"));
	// The sample game's bookmark and glow textures.
	EXPECT_TRUE(resources->GetTextures().Contains("raw/misc0a"));
	EXPECT_TRUE(resources->GetTextures().Contains("raw/ATMOS"));
	EXPECT_EQ(resources->GetTextures().Size(), 4u);

	EXPECT_TRUE(resources->GetAnimations().Contains("0"));
	EXPECT_TRUE(resources->GetAnimations().Contains("1"));
	EXPECT_TRUE(resources->GetAnimations().Contains("coffre"));
	EXPECT_EQ(resources->GetLights().Handle("temple/interior/glow/hall")->size(), 2u);

	auto& levels = resources->GetLevels();
	ASSERT_TRUE(levels.Contains("campaign/Land2"));
	EXPECT_TRUE(levels.Handle("campaign/Land2")->IsCampaign());
	EXPECT_EQ(levels.Handle("playgrounds/Play1")->GetName(), "Play");
	EXPECT_EQ(levels.Size(), 2u) << "not InfoScript2, notes or the empty Land1";

	// Two sounds, then the empty sample stops the pack.
	const std::vector<audio::SoundId> effects { MakeResourceId("effects.sad/11"), MakeResourceId("effects.sad/12") };
	EXPECT_EQ(audio->groups, (std::map<std::string, std::vector<audio::SoundId>> { { "effects.sad", effects } }));
	EXPECT_EQ(resources->GetSounds().Size(), 2u);
	EXPECT_EQ(resources->GetSounds().Handle(effects[0])->name, "hit.wav");
	EXPECT_EQ(audio->music, std::vector<std::string> { (game / "Audio/Music/theme.sad").string() });

	const std::string log = gameLog.Text();
	for (const std::string& line : std::vector<std::string> {
	         "[error] " + (game / "Data/Citadel/OutsideMeshes/broken.zzz").string() +
	             ": Data is too large to inflate\n",
	         "[warning] Skipping lo duplicate lo meshes. halllo_y3d.zzz\n",
	         "[error] Less glow items than expected.\n",
	         "[error] Unable to load mesh " + (game / "Data/CreatureMesh/c_lion_evil.y3d").string() +
	             ": File too small to be a valid Y3D file.\n",
	         "[error] Unable to load sound pack broken.sad: File too small to be a valid Pack file. (" +
	             (game / "Audio/broken.sad").string() + ")\n",
	         "[error] Unable to load texture: Ambiguous size and format: 1000 (" +
	             (game / "Data/Textures/odd.raw").string() + ")\n",
	     })
	{
		EXPECT_NE(log.find(line), std::string::npos) << line << log;
	}
	// Folders are walked in directory order.
	EXPECT_TRUE(audioLog.Contains("[warning] Empty sound pack found for silent.sad. Skipping\n")) << audioLog.Text();
	EXPECT_TRUE(audioLog.Contains("[warning] Empty sound buffer found for sfx\\empty.wav. Skipping\n"))
	    << audioLog.Text();
}

TEST_F(StartUpLoading, AnUnreadablePackEndsStartUp)
{
	for (const char* pack : { "Data/AllMeshes.g3d", "Data/AllAnims.anm" })
	{
		SCOPED_TRACE(pack);
		folder.Build();
		folder.Write(pack, { 'C', 'o', 'R' });
		LogCapture log("game");
		EXPECT_FALSE(LoadGameResources());
		const std::string name = std::filesystem::path(pack).filename().string();
		EXPECT_NE(log.Text().find("[critical] Unable to load " + name + ": "), std::string::npos) << log.Text();
		EXPECT_FALSE(resources->GetMeshes().Contains("hand")) << "later steps do not run";
	}
}

TEST_F(StartUpLoading, CampaignLevelsAreOfferedAgainAndCachedOnce)
{
	folder.Build();
	ASSERT_TRUE(LoadGameResources());
	const auto first = resources->GetLevels().Handle("campaign/Land2");
	ASSERT_TRUE(LoadGameResources());
	EXPECT_EQ(resources->GetLevels().Handle("campaign/Land2"), first);
	EXPECT_EQ(audio->groups.at("effects.sad").size(), 2u) << "a group is emptied before it is filled again";
}

// A sound pack's wave bytes are charged before they are copied: a pack past the
// account's bound is refused, read as before but its copy never made.
TEST_F(StartUpLoading, ASoundPackPastTheAccountIsRefusedBeforeItsWavesAreCopied)
{
	folder.Build();
	constexpr std::size_t kWaves = 8u << 20;
	folder.Write("Audio/big.sad",
	             testing::BuildPack(testing::SoundPackBlocks(
	                 { { .name = "sfx\\big.wav", .unknown260 = 21, .data = std::vector<uint8_t>(kWaves, 7) } })));
	const auto builtBefore = load::Built();
	auto allocated = testing::AllocatedBytes();
	ASSERT_TRUE(LoadGameResources());
	const auto withRoom = testing::AllocatedBytes() - allocated;
	const auto built = load::Built() - builtBefore;
	ASSERT_GT(built, kWaves);
	resources = &Locator::resources.emplace<resources::Resources>();
	ASSERT_EQ(load::Built(), builtBefore);

	// Room for all but half the pack's waves.
	load::BuiltCost standing;
	ASSERT_TRUE(standing.TryAdd(load::BuiltBound() - builtBefore - (built - kWaves / 2)));
	LogCapture log("game");
	allocated = testing::AllocatedBytes();
	ASSERT_TRUE(LoadGameResources());
	const auto refused = testing::AllocatedBytes() - allocated;
	EXPECT_NE(log.Text().find("big.sad: it would build more than a game's files may"), std::string::npos) << log.Text();
	EXPECT_GE(withRoom, refused + kWaves) << withRoom << " bytes allocated with room, " << refused << " without";
}

// A quit stops the walk of a folder between two of its entries, and the folder is
// listed no further: a folder of many thousands of entries is neither loaded nor
// listed to its end once the game is quitting.
TEST_F(StartUpLoading, AQuitEndsTheWalkOfAFolderBetweenTwoEntries)
{
	folder.Build();
	constexpr int k_Entries = 10000;
	const auto outside = game.Path() / "Data/Citadel/OutsideMeshes";
	for (int i = 0; i < k_Entries; ++i)
	{
		testing::WriteText(outside / ("empty" + std::to_string(i) + ".zzz"), "");
	}
	LogCapture log("game");
	std::size_t asked = 0;
	EXPECT_TRUE(LoadGameResources(nullptr, [&asked] { return ++asked > 1; }));
	// Before the first entry and the second, where it stops; then once for each step
	// that follows.
	EXPECT_LT(asked, 20u);
	// Each empty mesh says why it did not load: only the first entry was loaded.
	const std::string text = log.Text();
	size_t loaded = 0;
	for (size_t at = text.find("OutsideMeshes/empty"); at != std::string::npos;
	     at = text.find("OutsideMeshes/empty", at + 1))
	{
		++loaded;
	}
	EXPECT_EQ(loaded, 1u) << text.substr(0, 2000);
}

} // namespace
} // namespace velmorand
