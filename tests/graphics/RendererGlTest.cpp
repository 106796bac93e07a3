// The renderer service on the OpenGL back end: a clear colour read back from the
// PNG the screenshot callback writes.

#include <gtest/gtest.h>
#include <velmorand/rhi/Rhi.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "Graphics/Renderer.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/TestWindowing.h"
#include "rhi/GlTestWindow.h"

#include <stb_image.h>

namespace velmorand::graphics
{
namespace
{

using velmorand::testing::TestWindowing;

TEST(RendererGl, ScreenshotPngHoldsTheClearColourTopRowFirst)
{
	velmorand::testing::EnsureLoggers();
	velmorand::testing::GlTestWindow window(64, 48);
	if (window.Get() == nullptr)
	{
		GTEST_SKIP() << "no OpenGL window";
	}
	Locator::windowing.emplace<TestWindowing>(window.Get(), glm::ivec2 { 64, 48 });
	auto renderer = RendererInterface::Create(rhi::RendererType::Vulkan, false); // falls back to OpenGL
	ASSERT_NE(renderer, nullptr);
	EXPECT_EQ(rhi::getRendererType(), rhi::RendererType::OpenGL);

	velmorand::testing::TempDir dir;
	const auto path = dir / "shot.png";
	renderer->ConfigureView(RenderViewId::Main, { 64, 48 }, 0x274659ff);
	// The GUI view paints the top quarter, so the PNG's row order shows.
	rhi::setViewClear(3, rhi::kClearColor, 0xff8000ff);
	rhi::setViewRect(3, 0, 0, 64, 12);
	rhi::touch(2);
	rhi::touch(3);
	velmorand::testing::LogCapture log("graphics");
	renderer->RequestScreenshot(path);
	renderer->Frame();
	EXPECT_TRUE(log.Contains("[info] Screenshot (64x48) saved at " + path.string())) << log.Text();

	int width = 0;
	int height = 0;
	int channels = 0;
	stbi_uc* pixels = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
	ASSERT_NE(pixels, nullptr);
	EXPECT_EQ(width, 64);
	EXPECT_EQ(height, 48);
	auto at = [&](int x, int y)
	{
		const stbi_uc* p = pixels + (size_t(y) * width + x) * 4;
		return uint32_t { p[0] } << 24 | uint32_t { p[1] } << 16 | uint32_t { p[2] } << 8 | p[3];
	};
	EXPECT_EQ(at(5, 40), 0x274659ffu);
	EXPECT_EQ(at(63, 47), 0x274659ffu);
	EXPECT_EQ(at(5, 2), 0xff8000ffu);
	stbi_image_free(pixels);

	renderer.reset();
	Locator::windowing.reset();
}

} // namespace
} // namespace velmorand::graphics
