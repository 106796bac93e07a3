// An island built on the OpenGL back end: its textures and meshes are real GPU
// objects.

#include "3D/LandIsland.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "rhi/GlTestWindow.h"

#include <gtest/gtest.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::testing
{
namespace
{
// Hands an existing SDL window to the code that looks up windowing through the Locator. It borrows
// the window, which the test's GlTestWindow must keep alive.
class TestWindowing final : public windowing::WindowingInterface
{
public:
	explicit TestWindowing(SDL_Window* window) : _window(window) {}
	[[nodiscard]] SDL_Window* GetWindow() const override { return _window; }
	[[nodiscard]] windowing::NativeHandles GetNativeHandles() const override { return { _window, nullptr }; }
	[[nodiscard]] uint32_t GetWindowId() const override { return 1; }
	[[nodiscard]] glm::ivec2 GetSize() const override { return { 64, 48 }; }
	[[nodiscard]] float GetAspectRatio() const override { return 1.0f; }
	void SetDisplayMode(windowing::DisplayMode) override {}

private:
	SDL_Window* _window;
};

TEST(LandIslandGl, BuildsItsTexturesAndBlockMeshes)
{
	EnsureLoggers();
	GlTestWindow window(64, 48);
	// Without a window the test is skipped, not failed, so the suite still runs on machines that
	// have no display.
	if (window.Get() == nullptr)
	{
		GTEST_SKIP() << "no OpenGL window";
	}
	// Registered before the renderer is created and reset after it is gone, so the window can be
	// found for the renderer's whole life.
	Locator::windowing.emplace<TestWindowing>(window.Get());
	auto renderer = graphics::RendererInterface::Create(rhi::RendererType::OpenGL, false);
	ASSERT_NE(renderer, nullptr);
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();

	TempDir dir;
	IslandSpec spec;
	// Two neighbours along x, away from the origin, so map sizes must follow the blocks in use and
	// not their absolute indices.
	spec.blocks = { MakeIslandBlock(2, 3, 40), MakeIslandBlock(3, 3, 80) };
	spec.countries = { MakeIslandCountry() };
	spec.materials = 2;
	WriteIsland(dir.Path() / "land.lnd", spec);
	{
		// The inner scope destroys the island, and with it the GPU objects, before the renderer is
		// reset.
		LandIsland island(dir.Path() / "land.lnd");
		for (const auto* texture :
		     { &island.GetAlbedoArray(), &island.GetBump(), &island.GetHeightMap(), &island.GetNoiseMap() })
		{
			SCOPED_TRACE(texture->GetName());
			EXPECT_TRUE(rhi::isValid(texture->GetNativeHandle()));
		}
		// Neighbouring blocks share their edge samples: 2 * 16 + 1 = 33 across and 16 + 1 = 17
		// down.
		EXPECT_EQ(island.GetHeightMap().GetWidth(), 33);
		EXPECT_EQ(island.GetHeightMap().GetHeight(), 17);
		// One layer for each of the two materials in the spec.
		EXPECT_EQ(island.GetAlbedoArray().GetLayers(), 2);
		EXPECT_TRUE(rhi::isValid(island.GetFootprintFramebuffer().GetHandle()));
		EXPECT_EQ(island.GetFootprintFramebuffer().GetWidth(), 512);
		ASSERT_EQ(island.GetBlocks().size(), 2u);
		EXPECT_TRUE(rhi::isValid(island.GetBlocks()[1].GetMesh().GetVertexBuffer().GetHandle()));
		// 485 / 160 is just over 3 on both axes, which selects block (3, 3) at altitude 80, a
		// height of 53.6.
		EXPECT_FLOAT_EQ(island.GetHeightAt({ 485.0f, 485.0f }), 80 * 0.67f);
		// Runs a frame while the island's textures and buffers still exist.
		rhi::frame();
	}
	Locator::fileSystem.reset();
	renderer.reset();
	Locator::windowing.reset();
}

} // namespace
} // namespace velmorand::testing
