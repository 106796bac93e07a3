/*
 * Draws on a real OpenGL context to check that the sky images reach the right layers of the
 * texture. The window and renderer come first, then the game folder and file system, because the
 * Sky reads its images on construction. The inner block ends before shutdown, so the sky is
 * destroyed while the renderer still runs.
 */
#include "3D/Sky.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "rhi/GlTestWindow.h"

#include <gtest/gtest.h>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{
namespace
{

// The nine images, read back from the GPU: image k of the layer order lands in layer k.
TEST(SkyGl, EachImageInItsLayer)
{
	testing::GlTestWindow window(64, 64);
	if (window.Get() == nullptr)
	{
		GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
	}
	testing::EnsureLoggers();
	rhi::Init init;
	init.type = rhi::RendererType::OpenGL;
	init.platformData.nwh = window.Get();
	init.resolution.width = 64;
	init.resolution.height = 64;
	ASSERT_TRUE(rhi::init(init));
	{
		const testing::TempDir game;
		testing::WriteWeatherSystem(game.Path());
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>().SetGamePath(game.Path());
		const Sky sky;
		constexpr std::size_t layerTexels = 256 * 256;
		std::vector<uint16_t> texels(9 * layerTexels);
		const uint32_t ready = rhi::readTexture(sky.GetTexture().GetNativeHandle(), texels.data());
		// The read finishes only at the returned frame number, so frames are advanced until then;
		// texels must stay alive meanwhile.
		while (rhi::frame() < ready)
		{
		}
		for (std::size_t layer = 0; layer < 9; ++layer)
		{
			SCOPED_TRACE(layer);
			// Layer 8 starts at texel 524288 and holds 9.
			EXPECT_EQ(texels[layer * layerTexels], layer + 1);
			EXPECT_EQ(texels[layer * layerTexels + layerTexels - 1], layer + 1);
		}
		Locator::fileSystem.reset();
	}
	rhi::shutdown();
}

} // namespace
} // namespace velmorand
