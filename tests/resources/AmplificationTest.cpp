// Files valid to their readers that name one stretch of their bytes many times.
// Each row loads one through the path the game takes and checks the outcome and
// the bytes the loaded structures hold, counted through their own sizes, against
// a bound proportional to the file.

#include "3D/Y3DAnim.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioManagerNoOp.h"
#include "Audio/MpegAudioDecoder.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Registry.h"
#include "Graphics/Y3DMesh.h"
#include "Resources/Resources.h"
#include "Resources/StartUpLoading.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/AmplificationBuilder.h"
#include "fixtures/HeightOnlyIsland.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/Y3DBuilder.h"
#include "resources/NoopDevice.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sndfile.h>
#include <velmorand/y3d/Y3DFile.h>

namespace velmorand
{
namespace
{
using testing::LogCapture;

class FlatIsland final : public testing::HeightOnlyIsland
{
public:
	[[nodiscard]] float GetHeightAt(glm::vec2 /*position*/) const override
	{
		++queries;
		return 1.0f;
	}
	mutable size_t queries = 0;
};

struct Outcome
{
	bool loaded = false;
	uint64_t held = 0;   // bytes, through the structures' sizes
	std::string message; // what the game logged or raised
};

class Amplification : public testing::NoopDevice
{
protected:
	void SetUp() override
	{
		NoopDevice::SetUp();
		Locator::resources.emplace<resources::Resources>();
		Locator::audioManager.emplace<audio::AudioManagerNoOp>();
		Locator::ecsRegistry.emplace();
		island = &Locator::landIsland.emplace<FlatIsland>();
		// The smallest folder start-up accepts.
		const auto mesh = testing::BuildY3D({}).bytes;
		Write("Data/AllMeshes.g3d", testing::BuildPack(testing::MeshPackBlocks({}, { mesh })));
		testing::ANMSpec animation;
		animation.keyframes = { { 0, { {} } } };
		Write("Data/AllAnims.anm",
		      testing::BuildPack(testing::AnimationPackBlocks({ testing::BuildANM(animation).bytes })));
		Write("Data/Misc/coffre.anm", testing::BuildANM(animation).bytes);
		for (const char* file : { "Data/CreatureMesh/Hand_Boned_Base2.y3d", "Data/Misc/coffre.y3d", "Data/cone.y3d",
		                          "Data/marker.y3d", "Data/river.y3d", "Data/river2.y3d", "Data/metre_sphere.y3d" })
		{
			Write(file, mesh);
		}
		for (const char* folder : { "Data/Citadel/OutsideMeshes", "Data/Citadel/engine", "Scripts/Playgrounds" })
		{
			std::filesystem::create_directories(game / folder);
		}
	}
	void TearDown() override
	{
		Locator::landIsland.reset();
		Locator::ecsRegistry.reset();
		Locator::audioManager.reset();
		Locator::resources.reset();
		NoopDevice::TearDown();
	}

	FlatIsland* island = nullptr;
};

// Bones held by an animation: each distinct list once, and the keyframes.
uint64_t HeldBy(const Y3DAnim& animation)
{
	std::set<const glm::mat4*> lists;
	uint64_t held = animation.GetKeyframes().size() * sizeof(Y3DAnim::Keyframe);
	for (const auto& frame : animation.GetKeyframes())
	{
		if (!frame.bones.empty() && lists.insert(frame.bones.data()).second)
		{
			held += frame.bones.size() * sizeof(glm::mat4);
		}
	}
	return held;
}

// Encoded bytes held by the sound cache: each shared buffer once, and the views.
uint64_t HeldBySounds()
{
	std::set<const std::vector<uint8_t>*> buffers;
	uint64_t held = 0;
	for (const auto& [id, sound] : Locator::resources.value().GetSounds())
	{
		held += sound->sampleData.size() * sizeof(std::span<const uint8_t>);
		if (sound->sampleBytes && buffers.insert(sound->sampleBytes.get()).second)
		{
			held += sound->sampleBytes->size();
		}
	}
	return held;
}

uint64_t HeldByFootpaths()
{
	auto& registry = Locator::ecsRegistry.value();
	uint64_t held = 0;
	registry.View<ecs::components::Footpath>().Each([&](const ecs::components::Footpath& footpath)
	                                                { held += footpath.nodes.size() * sizeof(glm::vec3); });
	registry.View<ecs::components::FootpathLink>().Each([&](const ecs::components::FootpathLink& link)
	                                                    { held += link.footpaths.size() * sizeof(registry::Entity); });
	return held;
}

TEST_F(Amplification, SharedDataStaysSharedThroughTheLoaders)
{
	struct Row
	{
		const char* name;
		std::vector<uint8_t> bytes;
		std::function<Outcome(const std::vector<uint8_t>&)> load;
		bool loaded;
		std::string message; // a part of what is logged or raised; empty for none
		uint64_t factor;     // the held bytes stay within factor x the file's
	};

	const auto animation = [](const std::vector<uint8_t>& bytes)
	{
		Y3DAnim anim;
		Outcome outcome { anim.LoadFromBuffer(bytes), 0, {} };
		outcome.held = HeldBy(anim);
		// What the game asks of an animation is unchanged.
		EXPECT_EQ(anim.GetBoneMatrices(0).size(),
		          anim.GetKeyframes().empty() ? 0 : anim.GetKeyframes()[0].bones.size());
		return outcome;
	};
	const auto mesh = [](const std::vector<uint8_t>& bytes)
	{
		y3d::Y3DFile file;
		const auto result = file.OpenFromBuffer(bytes);
		Outcome outcome { result == y3d::Y3DResult::Success, 0, std::string(y3d::ResultToStr(result)) };
		if (outcome.loaded)
		{
			graphics::Y3DMesh gpu("amplified");
			gpu.Load(file);
			outcome.held = file.GetSkins().size() * sizeof(y3d::Y3DSkin) + gpu.GetSkins().size() * 131072;
		}
		return outcome;
	};
	const auto soundPack = [this](const std::vector<uint8_t>& bytes)
	{
		Locator::resources.emplace<resources::Resources>();
		Write("Audio/overlap.sad", bytes);
		LogCapture log("game");
		Outcome outcome { LoadGameResources(), 0, log.Text() };
		outcome.loaded = outcome.loaded && Locator::resources.value().GetSounds().Size() != 0;
		outcome.held = HeldBySounds();
		std::filesystem::remove(game / "Audio/overlap.sad");
		return outcome;
	};
	const auto footpaths = [this](const std::vector<uint8_t>& bytes)
	{
		Locator::ecsRegistry.value().Reset();
		island->queries = 0;
		Write("land1.fot", bytes);
		Outcome outcome;
		try
		{
			ecs::archetypes::FootpathArchetype::CreateFromFile(game / "land1.fot");
			outcome.loaded = true;
		}
		catch (const std::runtime_error& error)
		{
			outcome.message = error.what();
		}
		outcome.held = HeldByFootpaths() + island->queries * sizeof(glm::vec3);
		return outcome;
	};
	const auto mp3 = [](const std::vector<uint8_t>& bytes)
	{
		audio::AudioManager manager;
		audio::Sound sound;
		sound.name = "free.mp3";
		sound.sampleRate = 44100;
		sound.sampleData = { bytes };
		LogCapture log("audio");
		manager.CreateBuffer(sound);
		return Outcome { sound.pcmSize != 0, sound.pcmSize, log.Text() };
	};

	// A music pack played through the audio manager: what the track holds as it plays
	// (its buffers, its decoding and the places of its entries) and the encoded bytes
	// the sound cache holds for it.
	const std::string musicPath = (game / "Audio/music.sad").string();
	const auto music = [&](const std::vector<uint8_t>& bytes)
	{
		Locator::resources.emplace<resources::Resources>();
		Write("Audio/music.sad", bytes);
		audio::AudioManager manager;
		LogCapture log("audio");
		manager.PlayMusic(musicPath, audio::PlayType::Once);
		std::filesystem::remove(musicPath);
		const auto track = Locator::resources.value().GetSounds().Handle(resources::MakeResourceId(musicPath));
		const uint64_t held = manager.MusicBytesHeld();
		return Outcome { track && held != 0, HeldBySounds() + held, log.Text() };
	};
	// A sound pack loaded at start-up, then every sound of it played: each distinct
	// buffer's decoded samples and the encoded bytes.
	const auto playedPack = [this](const std::vector<uint8_t>& bytes)
	{
		Locator::resources.emplace<resources::Resources>();
		Write("Audio/overlap.sad", bytes);
		Outcome outcome { LoadGameResources(), 0, {} };
		std::filesystem::remove(game / "Audio/overlap.sad");
		audio::AudioManager manager;
		LogCapture log("audio");
		std::map<uint32_t, uint64_t> buffers;
		for (const auto& [id, sound] : Locator::resources.value().GetSounds())
		{
			manager.PlaySound(id, audio::PlayType::Once);
			outcome.loaded = outcome.loaded && sound->pcmSize != 0;
			buffers[sound->bufferId] = sound->pcmSize;
		}
		outcome.held = HeldBySounds();
		for (const auto& [buffer, size] : buffers)
		{
			outcome.held += size;
		}
		outcome.message = log.Text();
		return outcome;
	};
	const auto smallMp3 = testing::EncodeMp3(testing::SineTone(440.0, 8000, 1, 5.0), 1, 8000, 8);
	// 100,000 samples of 8-bit WAV whose header says 4 MHz: ten minutes at that rate
	// would be 2.4 billion samples; the bound counts it as 48 kHz.
	const auto fastWav =
	    testing::EncodeWithSndfile(std::vector<int16_t>(100000, 256), 1, 4000000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
	// Two skins that overlap by all but two bytes: they cannot both be in the file.
	auto overlapping = testing::BuildRepeatedSkinY3D(2);
	const uint32_t table = testing::ReadU32(overlapping, testing::Y3DLayout::kSkinOffsetsOffset);
	testing::PatchU32(overlapping, table + 4, testing::ReadU32(overlapping, table) + 2);
	overlapping.resize(overlapping.size() + 2);
	// A wave block of 40 KB and 60 samples: 60 copies would be 2.4 MB.
	const std::vector<uint8_t> wave(40000, 0x5A);
	const Row rows[] = {
		// 4,000 keyframes of one body of 300 bones: 77 MB if each kept its own copy.
		{ "anm one body", testing::BuildSharedBodyANM(4000, 300), animation, true, "", 8 },
		// One skin named 500 times: 500 skins of 128 KiB and as many textures.
		{ "y3d repeated skin", testing::BuildRepeatedSkinY3D(500), mesh, true, "Success", 2 },
		{ "y3d overlapping skins", overlapping, mesh, false, "Skin texture data is beyond the end of the file.", 0 },
		{ "sad identical ranges", testing::BuildOverlappingSoundPack(60, wave, 0), soundPack, true, "", 2 },
		{ "sad shifted ranges", testing::BuildOverlappingSoundPack(60, wave, 500), soundPack, true, "", 2 },
		// 300 nodes named by 2,000 entries of the footpath list: 600,000 nodes.
		{ "fot footpath list", testing::BuildBackReferenceFootpaths(300, 2000, 1, 1), footpaths, false,
		  "names its footpaths too often: 600000 nodes and 1 link entries", 1 },
		// One footpath of 100,000 nodes listed 30 times: fewer nodes than the file has
		// bytes, but more than the entities of a real file hold.
		{ "fot footpath list past the nodes bound", testing::BuildBackReferenceFootpaths(100000, 30, 1, 1), footpaths,
		  false, "names its footpaths too often: 3000000 nodes and 1 link entries", 1 },
		// 3,000 saved links naming one link of 2,000 entries: 6 million link entries.
		{ "fot saved links", testing::BuildBackReferenceFootpaths(1, 1, 3000, 2000), footpaths, false,
		  "names its footpaths too often: 1 nodes and 6000000 link entries", 1 },
		// 24,000 frames of 2,304 samples: more than ten minutes at 44100 Hz in stereo.
		{ "mp3 free format", testing::BuildFreeFormatMp3(24000), mp3, false,
		  "[error] Unable to decode sound: free.mp3, entry 1 of 1: The sound is longer than 600 seconds", 0 },
		// 2,000 entries over one MP3 of 5 s: 10,000 s, 160 MB if every entry were kept;
		// the track plays them all as it decodes.
		{ "music entries over one mp3", testing::BuildOverlappingSoundPack(2000, smallMp3, 0), music, true, "", 8 },
		// 8 entries over one free-format MP3 of 500 s: together 4,000 s.
		{ "music entries over one free-format mp3",
		  testing::BuildOverlappingSoundPack(8, testing::BuildFreeFormatMp3(6945, testing::FreeFormat::Mono8kHz), 0),
		  music, true, "", 105 },
		// One free-format MP3 of 576 s: kept once, at its size.
		{ "music one long free-format mp3",
		  testing::BuildOverlappingSoundPack(1, testing::BuildFreeFormatMp3(8000, testing::FreeFormat::Mono8kHz), 0),
		  music, true, "", 90 },
		// 3,000 entries of that WAV: 300 million samples, 600 MB if every entry were kept.
		{ "music entries over a wav of any rate", testing::BuildOverlappingSoundPack(3000, fastWav, 0), music, true, "",
		  30 },
		// 60 sounds over one WAV of 1 s, every one played: one buffer for them all.
		{ "sad identical ranges played",
		  testing::BuildOverlappingSoundPack(60,
		                                     testing::EncodeWithSndfile(testing::SineTone(440.0, 22050, 1, 1.0), 1,
		                                                                22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
		                                     0),
		  playedPack, true, "", 2 },
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		const auto outcome = row.load(row.bytes);
		EXPECT_EQ(outcome.loaded, row.loaded);
		EXPECT_NE(outcome.message.find(row.message), std::string::npos) << outcome.message;
		EXPECT_LE(outcome.held, row.factor * row.bytes.size())
		    << outcome.held << " bytes held for a file of " << row.bytes.size();
	}
}

// What the loaders share still reads as before: every sound of an overlapping
// pack holds its own range, a repeated skin is one texture, and footpath files
// within the bound keep one entity per listed footpath.
TEST_F(Amplification, SharedDataReadsAsItsOwnCopyWould)
{
	std::vector<uint8_t> wave(3000);
	for (size_t i = 0; i < wave.size(); ++i)
	{
		wave[i] = static_cast<uint8_t>(i * 7);
	}
	Write("Audio/overlap.sad", testing::BuildOverlappingSoundPack(3, wave, 1000));
	ASSERT_TRUE(LoadGameResources());
	auto& sounds = Locator::resources.value().GetSounds();
	for (uint32_t i = 0; i < 3; ++i)
	{
		const auto sound = sounds.Handle(resources::MakeResourceId("overlap.sad/" + std::to_string(i)));
		ASSERT_TRUE(sound) << i;
		ASSERT_EQ(sound->sampleData.size(), 1u);
		const std::vector<uint8_t> held(sound->sampleData[0].begin(), sound->sampleData[0].end());
		EXPECT_EQ(held, std::vector<uint8_t>(wave.begin() + 1000 * i, wave.end())) << i;
	}

	y3d::Y3DFile file;
	ASSERT_EQ(file.OpenFromBuffer(testing::BuildRepeatedSkinY3D(3)), y3d::Y3DResult::Success);
	ASSERT_EQ(file.GetSkins().size(), 1u);
	EXPECT_EQ(file.GetSkins()[0].id, 0x51u);
	EXPECT_EQ(file.GetSkins()[0].texels[65535], 0x0F0F);

	// 10 nodes, listed 40 times, and a link naming it 30 times: within the file's bytes.
	Write("land1.fot", testing::BuildBackReferenceFootpaths(10, 40, 2, 30));
	ecs::archetypes::FootpathArchetype::CreateFromFile(game / "land1.fot");
	auto& registry = Locator::ecsRegistry.value();
	EXPECT_EQ(registry.Count<ecs::components::Footpath>(), 40u);
	std::vector<registry::Entity> paths;
	registry.View<ecs::components::Footpath>().Each(
	    [&](registry::Entity entity, const ecs::components::Footpath& footpath)
	    {
		    EXPECT_EQ(footpath.nodes.size(), 10u);
		    paths.insert(paths.begin(), entity);
	    });
	size_t links = 0;
	registry.View<ecs::components::FootpathLink>().Each(
	    [&](const ecs::components::FootpathLink& link)
	    {
		    ++links;
		    // Every entry names the first entity of the footpath.
		    EXPECT_EQ(link.footpaths, std::vector<registry::Entity>(30, paths.front()));
	    });
	EXPECT_EQ(links, 2u);
}

} // namespace
} // namespace velmorand
