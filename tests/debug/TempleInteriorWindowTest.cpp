/*
 * Runs the temple window against a counting temple placed in the locator, then once more with no
 * temple there. Each click goes through a whole GUI frame, and the window's next text shows
 * whether it followed the temple's state. The first test must empty the locator at its end, since
 * the second relies on finding no service in it.
 */
#include "3D/TempleInteriorInterface.h"
#include "Debug/TempleInterior.h"
#include "GuiTestSupport.h"
#include "Locator.h"

#include <gtest/gtest.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

class StandInTemple final : public TempleInteriorInterface
{
public:
	[[nodiscard]] bool Active() const override { return active; }
	[[nodiscard]] glm::vec3 GetPosition() const override { return glm::vec3(0.0f); }
	void Activate() override
	{
		active = true;
		// Counted apart from the flag, so a second activation by one click would show.
		++activations;
	}
	void Deactivate() override
	{
		active = false;
		++deactivations;
	}

	bool active = false;
	int activations = 0;
	int deactivations = 0;
};

} // namespace

TEST(TempleInteriorWindow, TheButtonEntersAndLeavesTheTemple)
{
	// The reference points into the locator and is valid only until the reset at the end of the
	// test.
	auto& temple = Locator::templeInterior.emplace<StandInTemple>();
	ImGuiTestContext gui;
	debug::gui::TempleInterior window;
	window.Open();
	const FrameFunction frame = [&] { gui.Frame([&] { window.WindowDraw(); }); };
	frame();
	EXPECT_EQ(FrameText(gui, window), "[ Enter temple ]");
	ASSERT_TRUE(ClickItem(frame, "Citadel", "Enter temple"));
	EXPECT_TRUE(temple.active);
	EXPECT_EQ(FrameText(gui, window), "[ Exit temple ]");
	ASSERT_TRUE(ClickItem(frame, "Citadel", "Exit temple"));
	EXPECT_FALSE(temple.active);
	EXPECT_EQ(temple.activations, 1);
	EXPECT_EQ(temple.deactivations, 1);
	Locator::templeInterior.reset();
}

TEST(TempleInteriorWindow, WithoutATempleServiceItSaysSo)
{
	ImGuiTestContext gui;
	debug::gui::TempleInterior window;
	window.Open();
	EXPECT_EQ(FrameText(gui, window), "No temple");
}
