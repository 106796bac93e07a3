// The GUI drawn by OpenGL: a windowless GUI over the renderer on a hidden test
// window, read back from the screenshot's PNG.

#include "Debug/Console.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/TestWindowing.h"
#include "rhi/GlTestWindow.h"

#include <cmath>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <velmorand/rhi/Rhi.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

using namespace velmorand;

namespace
{

using velmorand::testing::TestWindowing;

struct Picture
{
	explicit Picture(const std::filesystem::path& path)
	{
		data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
	}
	~Picture() { stbi_image_free(data); }
	Picture(const Picture&) = delete;
	Picture& operator=(const Picture&) = delete;

	// 0xRRGGBBAA
	[[nodiscard]] uint32_t At(int x, int y) const
	{
		const stbi_uc* p = data + (static_cast<size_t>(y) * width + x) * 4;
		return uint32_t { p[0] } << 24 | uint32_t { p[1] } << 16 | uint32_t { p[2] } << 8 | p[3];
	}

	stbi_uc* data = nullptr;
	int width = 0;
	int height = 0;
	int channels = 0;
};

constexpr int kWidth = 800;
constexpr int kHeight = 720;
constexpr uint32_t kClear = 0x274659ff;

// ImGui's dark style: the menu bar is (0.14, 0.14, 0.14), the text white.
constexpr uint32_t kMenuBarBg = 0x242424ff;
// The console's error lines, (1, 0.4, 0.4).
constexpr uint32_t kErrorText = 0xff6666ff;

// Channel by channel within a step of rounding.
bool Near(uint32_t a, uint32_t b)
{
	for (int shift = 0; shift < 32; shift += 8)
	{
		const int ca = static_cast<int>((a >> shift) & 0xff);
		const int cb = static_cast<int>((b >> shift) & 0xff);
		if (std::abs(ca - cb) > 2)
		{
			return false;
		}
	}
	return true;
}

class GuiGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		if (window.Get() == nullptr)
		{
			GTEST_SKIP() << "no OpenGL window";
		}
		Locator::windowing.emplace<TestWindowing>(window.Get(), glm::ivec2 { kWidth, kHeight });
		renderer = graphics::RendererInterface::Create(rhi::RendererType::OpenGL, false);
		ASSERT_NE(renderer, nullptr);
		// The GUI itself gets no window: it is driven through io.
		Locator::windowing.reset();
		Locator::engineConfig.emplace().windowResolution = { kWidth, kHeight };
		gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(gui, nullptr);
		ImGui::SetCurrentContext(static_cast<debug::gui::Gui&>(*gui).GetContext());
		velmorand::testing::PrepareHeadlessIo({ static_cast<float>(kWidth), static_cast<float>(kHeight) });
		ImGui::GetIO().MousePos = { -1.0f, -1.0f };
	}
	void TearDown() override
	{
		gui.reset();
		renderer.reset();
		Locator::engineConfig.reset();
	}

	// One frame of the scene's clear and the GUI, captured.
	std::filesystem::path Shoot()
	{
		EXPECT_FALSE(gui->Loop());
		const auto path = dir / "gui.png";
		renderer->ConfigureView(graphics::RenderViewId::Main, { kWidth, kHeight }, kClear);
		rhi::touch(static_cast<rhi::ViewId>(graphics::RenderViewId::Main));
		gui->Draw();
		renderer->RequestScreenshot(path);
		renderer->Frame();
		return path;
	}

	velmorand::testing::GlTestWindow window { kWidth, kHeight };
	velmorand::testing::TempDir dir;
	std::unique_ptr<graphics::RendererInterface> renderer;
	std::unique_ptr<debug::gui::DebugGuiInterface> gui;
};

TEST_F(GuiGl, MenuBarOverTheScene)
{
	Shoot(); // the first frame lays the windows out
	const Picture picture(Shoot());
	ASSERT_NE(picture.data, nullptr);
	ASSERT_EQ(picture.width, kWidth);
	ASSERT_EQ(picture.height, kHeight);

	const float barHeight = static_cast<debug::gui::Gui&>(*gui).GetMenuBarSize().y;
	ASSERT_GT(barHeight, 10.0f);
	const int below = static_cast<int>(barHeight) + 2;
	// Bar background above the labels and right of the last menu; the scene below.
	EXPECT_EQ(picture.At(2, 1), kMenuBarBg);
	EXPECT_EQ(picture.At(kWidth / 2, 1), kMenuBarBg);
	EXPECT_EQ(picture.At(kWidth / 2, static_cast<int>(barHeight) / 2), kMenuBarBg);
	EXPECT_EQ(picture.At(10, below), kClear);
	EXPECT_EQ(picture.At(kWidth - 1, kHeight - 1), kClear);

	// The labels are drawn from the font atlas: white glyph pixels in the bar's
	// left part, none below it.
	int white = 0;
	for (int y = 0; y < static_cast<int>(barHeight); ++y)
	{
		for (int x = 0; x < kWidth / 2; ++x)
		{
			white += picture.At(x, y) == 0xffffffff;
		}
	}
	EXPECT_GT(white, 20);
}

TEST_F(GuiGl, ConsoleWithItsErrorLineOverTheScene)
{
	auto& gui = static_cast<debug::gui::Gui&>(*this->gui);
	auto* console = dynamic_cast<debug::gui::Console*>(gui.FindWindow("Console"));
	ASSERT_NE(console, nullptr);
	console->Open();
	console->AddLog("an ordinary line");
	console->AddLog("[error]: something went wrong, and this line says so at length");
	console->AddLog("another ordinary line");
	Shoot();
	const Picture picture(Shoot());
	ASSERT_NE(picture.data, nullptr);

	ImGuiWindow* window = ImGui::FindWindowByName("Console");
	ASSERT_NE(window, nullptr);
	const ImRect rect = window->Rect();
	ASSERT_LT(rect.Max.y, static_cast<float>(kHeight));
	EXPECT_EQ(picture.At(kWidth / 2, 1), kMenuBarBg);

	// The window's background: (0.06, 0.06, 0.06) at alpha 0.94 over the scene.
	const auto blend = [](int shift)
	{
		const float scene = static_cast<float>((kClear >> shift) & 0xff) / 255.0f;
		return static_cast<uint32_t>(std::lround((0.06f * 0.94f + scene * 0.06f) * 255.0f)) << shift;
	};
	const uint32_t background = blend(24) | blend(16) | blend(8) | 0xff;
	const int left = static_cast<int>(rect.Min.x) + 3;
	const int bottom = static_cast<int>(rect.Max.y) - 3;
	EXPECT_TRUE(Near(picture.At(left, bottom), background)) << std::hex << picture.At(left, bottom);
	EXPECT_EQ(picture.At(static_cast<int>(rect.Max.x) + 5, bottom), kClear);

	// The error line in its colour, inside the console only.
	int inside = 0;
	int outside = 0;
	for (int y = 0; y < kHeight; ++y)
	{
		for (int x = 0; x < kWidth; ++x)
		{
			if (picture.At(x, y) == kErrorText)
			{
				++(rect.Contains(ImVec2(static_cast<float>(x), static_cast<float>(y))) ? inside : outside);
			}
		}
	}
	EXPECT_GT(inside, 30);
	EXPECT_EQ(outside, 0);
}

} // namespace
