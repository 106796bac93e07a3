// Resource ids, the caches of the resource service and the sound loader.

#include "Resources/Resources.h"

#include "Audio/Sound.h"
#include "Locator.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <velmorand/pack/PackFile.h>
#include <velmorand/registry/HashedString.h>

namespace velmorand::resources
{
namespace
{

TEST(ResourceId, KeysFormattedAndHashed)
{
	EXPECT_EQ(MakeResourceId(""), 2166136261u);
	// A number is written out in decimal and the text is hashed, so 12 and "12" are one id.
	// Entries loaded by pack index can therefore be found by their text.
	EXPECT_EQ(MakeResourceId(12), MakeResourceId("12"));
	EXPECT_EQ(MakeResourceId(std::size_t { 12 }), registry::HashName("12"));
	// A byte of 0x80 and above counts as negative, sign-extended.
	EXPECT_EQ(MakeResourceId("\x80"), 83079839u);
	EXPECT_EQ(MakeResourceId(std::string("temple/a")), MakeResourceId("temple/a"));
}

// The header starts zeroed, so a name shorter than its field is followed by zeros. The whole
// length is copied, so the name must fit the field.
pack::AudioSampleHeader Header(const std::string& name)
{
	pack::AudioSampleHeader header {};
	std::memcpy(header.name.data(), name.data(), name.size());
	header.unknown0 = 4001;
	header.sampleRate = 22050;
	header.unknown4 = 576;
	// As a signed 32-bit value this is 4294967294 - 4294967296 = -2, the pitch expected of the
	// sound.
	header.pitch = 0xFFFFFFFE;
	header.unknown6 = 612;
	header.unknown8 = 628;
	header.length = 99; // not a field of the sound
	return header;
}

TEST(SoundLoader, EveryHeaderValueLandsInItsField)
{
	const std::vector<std::vector<uint8_t>> data { { 1, 2, 3 }, { 4 } };
	const auto sound = SoundLoader {}(FromBufferTag {}, Header("c:\\audio\\sfx/hit.wav"), data);
	ASSERT_TRUE(sound);
	// The path mixes both separators, and the name is what follows the last of either kind. A name
	// without a separator, as at the end of this test, is kept whole.
	EXPECT_EQ(sound->name, "hit.wav");
	EXPECT_EQ(sound->id, 4001);
	EXPECT_EQ(sound->sampleRate, 22050);
	EXPECT_EQ(sound->unknown576, 576u);
	EXPECT_EQ(sound->unknownZero, 0u);
	EXPECT_EQ(sound->volume, 1.0f);
	EXPECT_EQ(sound->pitch, -2);
	EXPECT_EQ(sound->unknown612, 612u);
	EXPECT_EQ(sound->channelLayout, audio::ChannelLayout::Mono);
	EXPECT_EQ(sound->unknown628, 628u);
	EXPECT_EQ(sound->bufferId, 0u);
	// Must hold before the loop, which indexes both lists by the length of data.
	ASSERT_EQ(sound->sampleData.size(), data.size());
	for (size_t i = 0; i < data.size(); ++i)
	{
		EXPECT_EQ(std::vector<uint8_t>(sound->sampleData[i].begin(), sound->sampleData[i].end()), data[i]) << i;
	}
	EXPECT_EQ(sound->pcmSize, 0u);

	EXPECT_EQ(SoundLoader {}(FromBufferTag {}, Header("plain"), std::vector<std::vector<uint8_t>> {})->name, "plain");
}

TEST(Caches, ASecondLoadOfAKeyReturnsTheFirstEntry)
{
	Resources resources;
	auto& sounds = resources.GetSounds();
	const auto [first, inserted] = sounds.Load("group/1", Header("a.wav"), {});
	EXPECT_TRUE(inserted);
	const auto [second, again] = sounds.Load("group/1", Header("b.wav"), {});
	EXPECT_FALSE(again);
	// The second header is dropped: a load under a key already present changes nothing and returns
	// the stored entry, with false in place of true.
	EXPECT_EQ(second->second->name, "a.wav");
	EXPECT_EQ(second->first, MakeResourceId("group/1"));
	EXPECT_TRUE(ResourceCacheContains(sounds, "group/1"));
	EXPECT_TRUE(sounds.Contains("group/1"));
	EXPECT_FALSE(ResourceCacheContains(sounds, "group/2"));
	EXPECT_EQ(sounds.Handle("group/1"), sounds.Handle(MakeResourceId("group/1")));

	// The audio service stores and drops sounds it made itself.
	sounds.Insert(7, std::make_shared<audio::Sound>());
	// A ResourceId is taken as it is. The plain number 7 passed to MakeResourceId would be hashed
	// as the text "7" and give another id.
	EXPECT_TRUE(sounds.Contains(ResourceId { 7 }));
	EXPECT_TRUE(sounds.Erase(7));
}

TEST(Caches, ShutDownEmptiesTheGpuAndSoundCachesOnly)
{
	auto& resources = Locator::resources.emplace<Resources>();
	// Kept from before the shutdown, because the caches are inspected through it afterwards; the
	// Resources object has to outlive ShutDownServices for that.
	const auto held = Locator::resources.get();
	resources.GetSounds().Load("s", Header("s"), {});
	resources.GetCreatureMinds().Load("mind.txt", "Scripts/CreatureMind/mind.txt");
	resources.GetLights().Insert(1, std::make_shared<Lights>());
	resources.GetLevels().Insert(2, std::make_shared<Level>("l", "l.txt", "", Level::LevelType::Campaign, true));
	ShutDownServices();
	EXPECT_TRUE(held->GetSounds().Empty());
	// Creature minds, lights and levels keep their single entry through the shutdown, whether it
	// was loaded or inserted directly.
	EXPECT_EQ(held->GetCreatureMinds().Size(), 1u);
	EXPECT_EQ(held->GetLights().Size(), 1u);
	EXPECT_EQ(held->GetLevels().Size(), 1u);
}

} // namespace
} // namespace velmorand::resources
