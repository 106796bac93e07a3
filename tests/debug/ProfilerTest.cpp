// ImVec2 arithmetic of ImGui's internal header.
#define IMGUI_DEFINE_MATH_OPERATORS

#include "Debug/Profiler.h"

#include "Common/Profiler.h"
#include "Debug/ProfilerFlame.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "GuiInspect.h"
#include "Locator.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;
using debug::gui::PlotFlame;

namespace
{

// One block of the graph. Times are in whatever unit the caller plots; level 0 is the outermost.
struct FlameItem
{
	float start;
	float end;
	uint8_t level;
	const char* caption;
};

// The callback through which PlotFlame reads its data, one item per index. Any output may be null
// when the caller doesn't need that value, so each is checked before it is written.
void FlameItemGetter(float* start, float* end, uint8_t* level, const char** caption, const void* data, int index)
{
	const FlameItem& item = static_cast<const FlameItem*>(data)[index];
	if (start != nullptr)
	{
		*start = item.start;
	}
	if (end != nullptr)
	{
		*end = item.end;
	}
	if (level != nullptr)
	{
		*level = item.level;
	}
	if (caption != nullptr)
	{
		*caption = item.caption;
	}
}

class FlameTest : public ::testing::Test
{
protected:
	// One frame of a window holding only the graph, 400 wide, height computed.
	ImGuiWindow* Plot(const std::vector<FlameItem>& items, float scaleMin = 0.0f, float scaleMax = FLT_MAX)
	{
		// ImGui keeps a window after its frame ends, so the returned pointer can be used to
		// inspect what was drawn. By default the scale starts at 0 and FLT_MAX leaves the upper
		// end to be taken from the items.
		gui.Frame(
		    [&]
		    {
			    ImGui::SetNextWindowPos({ 10.0f, 10.0f });
			    ImGui::SetNextWindowSize({ 600.0f, 300.0f });
			    ImGui::Begin("Flame");
			    PlotFlame("CPU", &FlameItemGetter, items.data(), static_cast<int>(items.size()), 0, "overlay", scaleMin,
			              scaleMax, { 400.0f, 0.0f });
			    ImGui::End();
		    });
		return ImGui::FindWindowByName("Flame");
	}
	[[nodiscard]] static ImU32 BlockColour(ImGuiCol colour = ImGuiCol_PlotHistogram)
	{
		// The top byte of an ImGui colour is its alpha. The mask turns an opaque 0xFF into 0x77
		// and leaves the colour itself alone, which gives the exact value to search for in the
		// draw list.
		return ImGui::GetColorU32(colour) & 0x77FFFFFF;
	}
	[[nodiscard]] static std::vector<ImRect> Frames(const ImGuiWindow& window)
	{
		return FilledRects(window, ImGui::GetColorU32(ImGuiCol_FrameBg));
	}

	ImGuiTestContext gui;
};

TEST_F(FlameTest, BlocksStackByLevelFromTheBottomAndSpreadByTime)
{
	// Three levels deep: C lies within A, and D within C. A and B share level 0 and meet at 10.
	const std::vector<FlameItem> items = {
		{ 0.0f, 10.0f, 0, "A" },
		{ 10.0f, 20.0f, 0, "B" },
		{ 2.0f, 8.0f, 1, "C" },
		{ 3.0f, 5.0f, 2, "D" },
	};
	ImGuiWindow* window = Plot(items);
	const ImGuiStyle& style = ImGui::GetStyle();
	const float block = ImGui::GetTextLineHeight() + 2.0f * style.FramePadding.y;

	const auto frames = Frames(*window);
	ASSERT_EQ(frames.size(), 1u);
	const ImRect frame = frames[0];
	EXPECT_EQ(frame.GetWidth(), 400.0f);
	// One row of text, three paddings and a block for each of the three levels. With a text line
	// of 13 and a padding of 3, a block is 19 and the frame 9 + 13 + 57 = 79 high.
	EXPECT_EQ(frame.GetHeight(), 3.0f * style.FramePadding.y + ImGui::GetTextLineHeight() + 3.0f * block);
	const ImRect inner(frame.Min + style.FramePadding, frame.Max - style.FramePadding);

	const auto blocks = FilledRects(*window, BlockColour());
	ASSERT_EQ(blocks.size(), 4u);
	// Relies on blocks being drawn in the order of the items.
	const ImRect &a = blocks[0], &b = blocks[1], &c = blocks[2], &d = blocks[3];
	for (const ImRect& r : blocks)
	{
		EXPECT_FLOAT_EQ(r.GetHeight(), block);
	}
	// The outermost level fills the bottom row; each level sits one block higher.
	EXPECT_FLOAT_EQ(a.Max.y, inner.Max.y);
	EXPECT_FLOAT_EQ(b.Min.y, a.Min.y);
	// Screen y grows downwards, so a higher block has the smaller Min.y.
	EXPECT_FLOAT_EQ(a.Min.y - c.Min.y, block);
	EXPECT_FLOAT_EQ(a.Min.y - d.Min.y, 2.0f * block);
	// The range runs from 0 to the largest end, 20, across the inner width.
	EXPECT_FLOAT_EQ(a.Min.x, inner.Min.x);
	EXPECT_FLOAT_EQ(a.Max.x, inner.Min.x + inner.GetWidth() / 2.0f);
	EXPECT_FLOAT_EQ(b.Max.x, inner.Max.x);
	// D runs from 3 to 5 of 20, so it spans 15% to 25% of the inner width.
	EXPECT_FLOAT_EQ(d.Min.x, inner.Min.x + inner.GetWidth() * 3.0f / 20.0f);
	EXPECT_FLOAT_EQ(d.Max.x, inner.Min.x + inner.GetWidth() * 5.0f / 20.0f);

	// Over a block: its duration, and the block lit; over the frame: the total.
	MoveMouse([&] { Plot(items); }, d.GetCenter());
	window = Plot(items);
	// The duration is the end minus the start, 5 - 3.
	EXPECT_EQ(TooltipText(), "D:2");
	EXPECT_EQ(FilledRects(*window, BlockColour(ImGuiCol_PlotHistogramHovered)).size(), 1u);
	// The top right corner lies over no block: only the low row of B reaches that far right.
	MoveMouse([&] { Plot(items); }, { inner.Max.x - 2.0f, inner.Min.y + 2.0f });
	Plot(items);
	EXPECT_EQ(TooltipText(), "Total:20");
}

TEST_F(FlameTest, AnEmptyRangeDrawsOnlyTheFrame)
{
	const std::vector<FlameItem> same = { { 5.0f, 5.0f, 0, "A" }, { 5.0f, 5.0f, 1, "B" } };
	struct Case
	{
		std::vector<FlameItem> items;
		float scaleMin;
		float scaleMax;
	};
	// Three ways to a range without width: both ends taken from items that start and end at 5, a
	// given minimum of 5 that equals the largest end, and no items to take an end from.
	for (const Case& c :
	     std::vector<Case> { { same, FLT_MAX, FLT_MAX }, { same, 5.0f, FLT_MAX }, { {}, 0.0f, FLT_MAX } })
	{
		ImGuiWindow* window = Plot(c.items, c.scaleMin, c.scaleMax);
		EXPECT_EQ(Frames(*window).size(), 1u);
		EXPECT_TRUE(FilledRects(*window, BlockColour()).empty());
		EXPECT_EQ(DrawnText(*window), "Flame") << "the title only: neither overlay nor label";
	}
}

TEST(ProfilerGetters, ConvertToMillisecondsFromTheFrameStart)
{
	velmorand::Profiler::FrameData frame {};
	// Ticks count 10,000 to the millisecond: the entry begins 25,000 ticks after the frame, at 2.5
	// ms, and ends 40,000 after it, at 4 ms.
	frame.frameStart = 1'000'000;
	frame.entries[3] = { 2, 1'025'000, 1'040'000, true };
	float start = 0.0f;
	float end = 0.0f;
	uint8_t level = 0;
	const char* caption = nullptr;
	// Index 3 picks both the entry and the stage's caption, while the level comes from the entry
	// itself.
	debug::gui::CpuStageGetter(&start, &end, &level, &caption, &frame, 3);
	EXPECT_FLOAT_EQ(start, 2.5f);
	EXPECT_FLOAT_EQ(end, 4.0f);
	EXPECT_EQ(level, 2);
	EXPECT_STREQ(caption, "SDL Input");

	rhi::ViewStats views[2] {};
	std::snprintf(views[1].name, sizeof(views[1].name), "Main Pass");
	views[1].gpuTimeBegin = 3000;
	views[1].gpuTimeEnd = 5000;
	rhi::Stats stats {};
	stats.gpuTimeBegin = 1000;
	stats.numViews = 2;
	stats.viewStats = views;
	// At 1,000,000 ticks a second, a view running from 3000 to 5000 in a frame begun at 1000 spans
	// 2 to 4 ms. A frequency of 0 can't be divided by, and both times are then 0.
	for (const auto& [frequency, expectedStart, expectedEnd] :
	     std::vector<std::tuple<int64_t, float, float>> { { 1'000'000, 2.0f, 4.0f }, { 0, 0.0f, 0.0f } })
	{
		stats.gpuTimerFreq = frequency;
		// A value the getter would not produce, so the 0 expected below must have been written by
		// this call.
		level = 9;
		debug::gui::GpuViewGetter(&start, &end, &level, &caption, &stats, 1);
		EXPECT_FLOAT_EQ(start, expectedStart);
		EXPECT_FLOAT_EQ(end, expectedEnd);
		EXPECT_EQ(level, 0);
		EXPECT_STREQ(caption, "Main Pass");
	}
}

// Runs the profiler window against a no-op renderer and a fresh profiler, both reached through the
// Locator.
class ProfilerWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		auto renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		ASSERT_NE(renderer, nullptr);
		Locator::renderer.set(std::move(renderer));
		Locator::profiler.emplace();
	}
	void TearDown() override
	{
		// Filled only by the checkbox test.
		Locator::engineConfig.reset();
		Locator::profiler.reset();
		Locator::renderer.reset();
	}

	void Frame()
	{
		gui.Frame([this] { window.WindowDraw(); });
	}
	// Asks the renderer rather than the window, so the tests see that the switch arrived.
	[[nodiscard]] bool Profiling() const { return Locator::renderer.value().GetBgfxProfile(); }

	// Tall enough for the details to be drawn.
	ImGuiTestContext gui { { 1280.0f, 2400.0f } };
	debug::gui::Profiler window;
};

TEST_F(ProfilerWindowTest, OpenAndCloseSwitchTheLayersProfiler)
{
	window.Open();
	EXPECT_TRUE(Profiling());
	window.Close();
	EXPECT_FALSE(Profiling());
	window.Toggle();
	EXPECT_TRUE(Profiling());

	// The title-bar button goes through Close too.
	Frame();
	// The window is known to ImGui only once it has been drawn, hence the frame before the lookup.
	// ImGui derives the close button's id from "#CLOSE" within the window.
	const FrameFunction frame = [this] { Frame(); };
	const ImGuiID closeId = ImGui::FindWindowByName("Profiler")->GetID("#CLOSE");
	ASSERT_TRUE(FindItem(frame, "Profiler", closeId, 2.0f).has_value());
	// FindItem has left the mouse on the button, so its position is where to click.
	Click(frame, ImGui::GetIO().MousePos);
	EXPECT_FALSE(window.IsOpen());
	EXPECT_FALSE(Profiling());
}

TEST_F(ProfilerWindowTest, TheCheckboxesSwitchTheScenesParts)
{
	auto& config = Locator::engineConfig.emplace();
	// The pointers lead into the config held by the Locator, so they show at once what a checkbox
	// has changed.
	const std::vector<std::pair<const char*, bool*>> switches = {
		{ "Sky", &config.drawSky },
		{ "Water", &config.drawWater },
		{ "Island", &config.drawIsland },
		{ "Entities", &config.drawEntities },
		{ "Sprites", &config.drawSprites },
		{ "TestModel", &config.drawTestModel },
		{ "Debug Cross", &config.drawDebugCross },
	};
	window.Open();
	const FrameFunction frame = [this] { Frame(); };
	frame();
	for (const auto& [label, value] : switches)
	{
		ASSERT_TRUE(*value) << label;
		ASSERT_TRUE(ClickItem(frame, "Profiler", label)) << label;
		for (const auto& [other, otherValue] : switches)
		{
			// Only the clicked switch may be off. Comparing the label pointers is enough, as both
			// come from the same list. The switch is then put back on for the next round.
			EXPECT_EQ(*otherValue, other != label) << label << " clicked, " << other << " read";
		}
		*value = true;
	}
}

TEST_F(ProfilerWindowTest, TheRingsHoldZerosUntilWrittenAndWrapAfterAHundredFrames)
{
	window.Open();
	for (int i = 0; i < 3; ++i)
	{
		// Makes each frame last at least a millisecond, which the lower bound below depends on.
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		Locator::renderer.value().Frame();
		Frame();
	}
	const auto& times = window.GetFrameTimes();
	const auto& fps = window.GetFpsValues();
	for (std::size_t i = 0; i < 3; ++i)
	{
		EXPECT_GE(times[i], 1.0f) << i;
		// Frames per second from milliseconds: a frame of 4 ms gives 250.
		EXPECT_NEAR(fps[i], 1000.0f / times[i], 0.01f) << i;
	}
	for (std::size_t i = 3; i < times.size(); ++i)
	{
		ASSERT_EQ(times[i], 0.0f) << i;
		ASSERT_EQ(fps[i], 0.0f) << i;
	}
	// The index names the slot to be written next.
	EXPECT_EQ(window.GetFrameTimesIndex(), 3);
	for (int i = 0; i < 100; ++i)
	{
		Frame();
	}
	// A hundred more frames go once round the ring: (3 + 100) % 100 is 3 again.
	EXPECT_EQ(window.GetFrameTimesIndex(), 3);
}

TEST_F(ProfilerWindowTest, UnaccountedTimeSubtractsOnlyTheOutermostStages)
{
	using Stage = velmorand::Profiler::Stage;
	auto& profiler = Locator::profiler.value();
	// Opens the frame to be measured. The second call to Frame closes it, which makes it the
	// previous frame read below.
	profiler.Frame();
	profiler.Begin(Stage::PhysicsUpdate);
	profiler.Begin(Stage::PathfindingUpdate); // nested: already inside Physics Update
	std::this_thread::sleep_for(std::chrono::milliseconds(3));
	profiler.End(Stage::PathfindingUpdate);
	profiler.End(Stage::PhysicsUpdate);
	profiler.Begin(Stage::UpdateAudio);
	std::this_thread::sleep_for(std::chrono::milliseconds(1));
	profiler.End(Stage::UpdateAudio);
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	profiler.Frame();

	const auto& frame = profiler.GetFrame(profiler.GetPreviousFrameIndex());
	// Ticks to milliseconds, as in the getters.
	const auto ms = [](int64_t ticks) { return static_cast<double>(ticks) / 1e4; };
	const auto duration = [&](Stage stage)
	{
		const auto& entry = frame.entries[static_cast<std::size_t>(stage)];
		return ms(entry.end - entry.start);
	};
	const double full = ms(frame.frameEnd - frame.frameStart);
	// Pathfinding is left out because the physics time contains it. In a frame of 6 ms with 3 of
	// physics and 1 of audio, 2 remain; taking off the nested 3 as well would give -1.
	const double unaccounted = full - duration(Stage::PhysicsUpdate) - duration(Stage::UpdateAudio);
	// Makes sure the nested stage is long enough for a double subtraction to stand out against the
	// tolerance at the end.
	ASSERT_GT(duration(Stage::PathfindingUpdate), 2.0);

	window.Open();
	Frame();
	// A window can be resized by name only after it has been drawn, and the next frame then has
	// the height to draw the details.
	ImGui::SetWindowSize("Profiler", { 650.0f, 2300.0f });
	Frame();
	const std::string text = DrawnText(*ImGui::FindWindowByName("Profiler"));
	char expected[64];
	// The labels are written without spaces, the form in which DrawnText returns them. The nested
	// stage is still listed, directly after its parent.
	std::snprintf(expected, sizeof(expected), "FullFrame:%0.3fPhysicsUpdate:%0.3fPathfindingUpdate:%0.3f", full,
	              duration(Stage::PhysicsUpdate), duration(Stage::PathfindingUpdate));
	EXPECT_NE(text.find(expected), std::string::npos) << text;
	std::snprintf(expected, sizeof(expected), "Audio:%0.3f", duration(Stage::UpdateAudio));
	EXPECT_NE(text.find(expected), std::string::npos) << text;
	// The window sums the stages before subtracting, so the last printed digit may round either way.
	const auto at = text.find("Unaccounted:");
	ASSERT_NE(at, std::string::npos) << text;
	// std::stod stops at the first character that can't belong to the number, so the text that
	// follows does no harm.
	EXPECT_NEAR(std::stod(text.substr(at + std::strlen("Unaccounted:"))), unaccounted, 0.0015) << text;
}

} // namespace
