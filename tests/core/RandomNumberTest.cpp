/*
 * Checks that each thread gets a generator of its own, seeded from the clock, and keeps it between
 * calls.
 */
#include "Common/RandomNumberManager.h"

#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using namespace velmorand;

TEST(RandomNumbers, OneTimeSeededGeneratorPerThread)
{
	RandomNumberManagerProduction manager;
	EXPECT_FALSE(manager.GetMutex().has_value());

	// The second may turn between the two readings, so either one may be the seed.
	const auto before = static_cast<uint32_t>(std::time(nullptr));
	auto& generator = manager.GetGenerator();
	const auto after = static_cast<uint32_t>(std::time(nullptr));
	EXPECT_EQ(&generator, &manager.GetGenerator());

	// Seeded with the time in seconds when first asked for in this thread.
	const auto firstDraw = std::mt19937(before)();
	const auto alternative = std::mt19937(after)();
	// Drawing from a copy leaves the generator at its start, so b, its second draw, must equal the
	// copy's second.
	std::mt19937 copy = generator;
	const auto drawn = copy();
	EXPECT_TRUE(drawn == firstDraw || drawn == alternative);

	const auto a = generator();
	const auto b = manager.GetGenerator()();
	EXPECT_EQ(b, copy());
	(void)a;

	const std::mt19937* other = nullptr;
	std::thread([&] { other = &manager.GetGenerator(); }).join();
	EXPECT_NE(other, &generator);
}
