/*
 * Draws the land island window headless over the Noop renderer and checks its text, its two map
 * images and its bump sliders. The window takes its island from the Locator while drawing, so each
 * test puts an island, a placeholder or nothing there before running a frame. Text comes from
 * ImGui's log, while images are found by searching the window's draw list for quads that carry a
 * texture's id.
 */
#include "3D/LandIsland.h"
#include "3D/UnloadedIsland.h"
#include "Debug/GuiImage.h"
#include "Debug/LandIsland.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/Texture2D.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

// Must equal the window's own name, since the draw list lookup and the slider's id both start from
// it.
constexpr const char* k_Window = "Land Island";

// The screen rectangle of the quads the window drew with the texture.
std::optional<ImRect> ImageRect(ImTextureID texture)
{
	const ImGuiWindow* window = ImGui::FindWindowByName(k_Window);
	if (window == nullptr)
	{
		return std::nullopt;
	}
	const ImDrawList& list = *window->DrawList;
	// Stays empty when no command carries the texture, which is how a test tells that an image was
	// not drawn.
	std::optional<ImRect> rect;
	for (const ImDrawCmd& command : list.CmdBuffer)
	{
		if (command.TextureId != texture)
		{
			continue;
		}
		for (unsigned i = 0; i < command.ElemCount; ++i)
		{
			// A command's indices start at IdxOffset and count vertices from its VtxOffset;
			// leaving out either would read another command's points.
			const ImVec2 p = list.VtxBuffer[list.IdxBuffer[command.IdxOffset + i] + command.VtxOffset].pos;
			if (!rect)
			{
				// Starting from the first point keeps the origin out of the bounds, which a zero
				// rectangle would drag in.
				rect = ImRect(p, p);
			}
			rect->Add(p);
		}
	}
	return rect;
}

class LandIslandWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		ASSERT_NE(renderer, nullptr);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		Locator::engineConfig.emplace();
		window.Open();
	}
	void TearDown() override
	{
		// The island holds a height map texture and a footprint frame buffer, so it goes while the
		// renderer that made them still stands.
		Locator::landIsland.reset();
		Locator::engineConfig.reset();
		Locator::fileSystem.reset();
		renderer.reset();
	}

	std::unique_ptr<graphics::RendererInterface> renderer;
	TempDir dir;
	ImGuiTestContext gui;
	debug::gui::LandIsland window;
};

} // namespace

TEST_F(LandIslandWindowTest, AnIslandOfTenByFiveBlocksShowsItsMapsAtTheirAspect)
{
	// Two blocks at opposite corners span 10 x 5 blocks of the grid.
	IslandSpec spec;
	// The span is the difference of the corners, 11 - 1 = 10 by 6 - 1 = 5. The height map's 160x80
	// is 16 for each of those; the footprints' 2816x1536 is 256 for each of 11 x 6, with both end
	// blocks counted.
	spec.blocks = { MakeIslandBlock(1, 1), MakeIslandBlock(11, 6) };
	spec.countries = { MakeIslandCountry() };
	const auto path = dir.Path() / "land.lnd";
	WriteIsland(path, spec);
	auto& island = Locator::landIsland.emplace<LandIsland>(path);

	const std::string text = FrameText(gui, window);
	EXPECT_NE(text.find("Block Count: 2\nCountry Count: 1"), std::string::npos) << text;
	EXPECT_NE(text.find("> Height Map\n    Resolution: 160x80"), std::string::npos) << text;
	EXPECT_NE(text.find("> Footprints\n    Resolution: 2816x1536"), std::string::npos) << text;

	// ImageRect reads the draw list left by the latest frame, so this frame goes through
	// WindowDraw, which draws the window as a whole.
	gui.Frame([&] { window.WindowDraw(); });
	const auto heightMap = ImageRect(debug::gui::MakeTextureId(island.GetHeightMap().GetNativeHandle()));
	ASSERT_TRUE(heightMap.has_value());
	// Both images are 512 wide and take their height from the texture: 512 * 80 / 160 = 256 here,
	// and about 279.3 for the footprints.
	EXPECT_FLOAT_EQ(heightMap->GetWidth(), 512.0f);
	EXPECT_FLOAT_EQ(heightMap->GetHeight(), 256.0f);
	const auto footprints =
	    ImageRect(debug::gui::MakeTextureId(island.GetFootprintFramebuffer().GetColorAttachment().GetNativeHandle()));
	ASSERT_TRUE(footprints.has_value());
	EXPECT_FLOAT_EQ(footprints->GetWidth(), 512.0f);
	EXPECT_FLOAT_EQ(footprints->GetHeight(), 512.0f * 1536.0f / 2816.0f);
}

TEST_F(LandIslandWindowTest, AnIslandOfOneBlockHasNoHeightMapImage)
{
	IslandSpec spec;
	// A single block is both corners at once, so the span is zero and the height map is reported
	// as 0x0.
	spec.blocks = { MakeIslandBlock(4, 4) };
	spec.countries = { MakeIslandCountry() };
	const auto path = dir.Path() / "land.lnd";
	WriteIsland(path, spec);
	auto& island = Locator::landIsland.emplace<LandIsland>(path);

	const std::string text = FrameText(gui, window);
	EXPECT_NE(text.find("Resolution: 0x0"), std::string::npos) << text;
	gui.Frame([&] { window.WindowDraw(); });
	EXPECT_FALSE(ImageRect(debug::gui::MakeTextureId(island.GetHeightMap().GetNativeHandle())).has_value());
}

TEST_F(LandIslandWindowTest, ThePlaceholderIslandIsNeverAsked)
{
	// Every call of the placeholder throws, so a clean frame asked it nothing.
	Locator::landIsland.emplace<UnloadedIsland>();
	const std::string text = FrameText(gui, window);
	EXPECT_NE(text.find("Small Bump\n--------------------------------\nNo landscape loaded"), std::string::npos)
	    << text;
	// An empty Locator slot has to give the same message as the placeholder island.
	Locator::landIsland.reset();
	EXPECT_NE(FrameText(gui, window).find("No landscape loaded"), std::string::npos);
}

TEST_F(LandIslandWindowTest, TheBumpSlidersEditTheEngineSettings)
{
	Locator::landIsland.emplace<UnloadedIsland>();
	const FrameFunction frame = [&] { gui.Frame([&] { window.WindowDraw(); }); };
	frame();
	const auto slider = FindItem(frame, k_Window, ItemId(k_Window, "Small Bump"));
	ASSERT_TRUE(slider.has_value());
	// A click sets a slider by how far along its track it lands; the point found lies near the low
	// end, hence a value under 0.1.
	Click(frame, *slider);
	// The other strength keeps its 1.0, which shows that the two sliders edit separate settings.
	EXPECT_FLOAT_EQ(Locator::engineConfig.value().bumpMapStrength, 1.0f);
	EXPECT_LT(Locator::engineConfig.value().smallBumpMapStrength, 0.1f);
}
