/*
 * Checks the profiler's table of stage names, its ring of 100 frames and the nesting levels it
 * records. A new profiler stands on the ring's last index, 99, so the tests that record call
 * Frame() first, which moves it to index 0.
 */
#include "Common/Profiler.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace velmorand;
using Stage = Profiler::Stage;

TEST(Profiler, StageNames)
{
	ASSERT_EQ(Profiler::StageNames.size(), 27u);
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::PhysicsUpdate)], "Physics Update");
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::SceneDraw)], "Encode Draw Scene");
	// Two stages share this name, so a name alone does not tell which stage is meant.
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::ReflectionDrawSky)], "Draw Sky");
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::MainPassDrawSky)], "Draw Sky");
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::GuiDraw)], "Encode GUI Draw");
	EXPECT_EQ(Profiler::StageNames[static_cast<int>(Stage::RendererFrame)], "Renderer Frame");
}

TEST(Profiler, FrameRingStartsAtTheEndAndWraps)
{
	Profiler profiler;
	EXPECT_EQ(profiler.GetCurrentFrameIndex(), 99);
	profiler.Frame();
	EXPECT_EQ(profiler.GetCurrentFrameIndex(), 0);
	EXPECT_NE(profiler.GetFrame(0).frameStart, 0);
	// One reading of the time both ends a frame and starts the next, so no gap lies between them.
	EXPECT_EQ(profiler.GetFrame(99).frameEnd, profiler.GetFrame(0).frameStart);

	profiler.Begin(Stage::GameLogic);
	profiler.End(Stage::GameLogic);
	// A copy, since the same slot is looked at again once the ring has come round.
	const auto first = profiler.GetFrame(0).entries[static_cast<int>(Stage::GameLogic)];
	ASSERT_TRUE(first.ended);

	// From index 0, the 99th call reaches 99 and the 100th wraps to 0.
	for (int i = 0; i < 100; ++i)
	{
		profiler.Frame();
	}
	EXPECT_EQ(profiler.GetCurrentFrameIndex(), 0);
	EXPECT_EQ(profiler.GetPreviousFrameIndex(), 99);
	// Not reopened: the entry of 100 frames ago is still there.
	const auto kept = profiler.GetFrame(0).entries[static_cast<int>(Stage::GameLogic)];
	EXPECT_EQ(kept.start, first.start);
	EXPECT_TRUE(kept.ended);
	EXPECT_GE(profiler.GetFrame(0).frameStart, profiler.GetFrame(99).frameStart);
}

TEST(Profiler, NestingLevels)
{
	Profiler profiler;
	profiler.Frame();
	{
		Profiler::Scope outer(profiler, Stage::GameLogic);
		// Destroyed before the outer scope, so its span must lie within the outer one. An entry
		// keeps the level found when it began, 0 and then 1, while the profiler stands at 2.
		Profiler::Scope inner(profiler, Stage::PathfindingUpdate);
		EXPECT_EQ(profiler.GetCurrentLevel(), 2);
	}
	const auto& entries = profiler.GetFrame(profiler.GetCurrentFrameIndex()).entries;
	EXPECT_EQ(entries[static_cast<int>(Stage::GameLogic)].level, 0);
	EXPECT_EQ(entries[static_cast<int>(Stage::PathfindingUpdate)].level, 1);
	EXPECT_LE(entries[static_cast<int>(Stage::GameLogic)].start,
	          entries[static_cast<int>(Stage::PathfindingUpdate)].start);
	EXPECT_GE(entries[static_cast<int>(Stage::GameLogic)].end, entries[static_cast<int>(Stage::PathfindingUpdate)].end);
	EXPECT_EQ(profiler.GetCurrentLevel(), 0);
}

TEST(Profiler, StageOutOfRangeChangesNothing)
{
	Profiler profiler;
	profiler.Frame();
	// The 27 stages are numbered 0 to 26, so 27 is the first value refused. The refusal has to
	// come before the level is touched, or it would not still be 0 below.
	EXPECT_THROW(profiler.Begin(static_cast<Stage>(27)), std::out_of_range);
	EXPECT_THROW(profiler.End(static_cast<Stage>(200)), std::out_of_range);
	EXPECT_EQ(profiler.GetCurrentLevel(), 0);
}
