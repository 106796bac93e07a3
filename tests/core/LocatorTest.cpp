/*
 * Checks the slots of the service locator: reading an empty one throws, filling one again destroys
 * what it held, and ShutDownServices copes with slots that were never filled. The slots are shared
 * by the whole process, so a test that fills one empties it before it ends.
 */
#include "Locator.h"

#include "Audio/AudioManagerNoOp.h"
#include "Common/Profiler.h"
#include "EngineConfig.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

using namespace velmorand;

TEST(Locator, EmptySlotThrowsNamingIt)
{
	Locator::sky.reset();
	EXPECT_FALSE(Locator::sky.has_value());
	try
	{
		(void)Locator::sky.value();
		FAIL() << "no exception";
	}
	catch (const std::logic_error& e)
	{
		EXPECT_NE(std::string(e.what()).find("Locator::sky"), std::string::npos) << e.what();
	}
}

TEST(Locator, EmplaceReplacesAndReleases)
{
	auto& first = Locator::engineConfig.emplace();
	first.timeOfDay = 3.0f;
	// Watches the first config without owning it, so its expiry shows that the slot held the last
	// reference.
	const std::weak_ptr<EngineConfig> firstHeld = Locator::engineConfig.get();
	auto& second = Locator::engineConfig.emplace();
	EXPECT_TRUE(firstHeld.expired());
	EXPECT_EQ(&Locator::engineConfig.value(), &second);
	// A new config starts at 12, so the 3 written to the first was not carried over.
	EXPECT_FLOAT_EQ(second.timeOfDay, 12.0f);

	Locator::audioManager.set(std::make_unique<audio::AudioManagerNoOp>());
	EXPECT_FLOAT_EQ(Locator::audioManager.value().GetEmitterProgress(registry::null), 1.0f);
	Locator::audioManager.set(std::unique_ptr<audio::AudioManagerNoOp>());
	EXPECT_FALSE(Locator::audioManager);
	Locator::engineConfig.reset();
}

TEST(Locator, ShutDownAfterAFailedEngineStart)
{
	// Only what exists before the renderer: profiler, settings.
	Locator::profiler.emplace();
	Locator::engineConfig.emplace();
	ShutDownServices();
	EXPECT_FALSE(Locator::profiler);
	EXPECT_FALSE(Locator::engineConfig);
	ShutDownServices(); // twice is harmless
}
