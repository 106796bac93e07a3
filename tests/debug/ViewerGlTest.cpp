// The resource viewers on the OpenGL back end: the mesh viewer's own frame buffer
// with a cube in it, and the texture viewer's image drawn by the GUI, read back
// from the PNGs the screenshot callback writes.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "Debug/Gui.h"
#include "Debug/MeshViewer.h"
#include "Debug/TextureViewer.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/TestWindowing.h"
#include "fixtures/Y3DBuilder.h"
#include "rhi/GlTestWindow.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <stb_image.h>
#include <velmorand/rhi/Rhi.h>

// Mesa's driver keeps allocations past exit that the leak checker cannot unwind
// into; the Noop suites check the engine's own memory.
extern "C" const char* __asan_default_options()
{
	return "detect_leaks=0";
}

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

using velmorand::testing::TestWindowing;

// RGBA pixels of a PNG, top row first.
struct Picture
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgba;

	[[nodiscard]] uint32_t At(int x, int y) const
	{
		const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
		return uint32_t { p[0] } << 16 | uint32_t { p[1] } << 8 | p[2];
	}
};

Picture Load(const std::filesystem::path& path)
{
	Picture picture;
	int channels = 0;
	stbi_uc* pixels = stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 4);
	if (pixels != nullptr)
	{
		picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
		stbi_image_free(pixels);
	}
	return picture;
}

class ViewerGl : public ::testing::Test
{
protected:
	static constexpr int kWidth = 1024;
	static constexpr int kHeight = 768;

	void SetUp() override
	{
		EnsureLoggers();
		if (window.Get() == nullptr)
		{
			GTEST_SKIP() << "no OpenGL window";
		}
		Locator::windowing.emplace<TestWindowing>(window.Get(), glm::ivec2 { kWidth, kHeight });
		Locator::renderer.set(graphics::RendererInterface::Create(rhi::RendererType::OpenGL, false));
		ASSERT_TRUE(Locator::renderer);
		ASSERT_EQ(rhi::getRendererType(), rhi::RendererType::OpenGL);
		Locator::resources.emplace<resources::Resources>();
	}
	void TearDown() override
	{
		Locator::resources.reset();
		Locator::renderer.reset();
		Locator::windowing.reset();
		Locator::engineConfig.reset();
	}

	resources::Resources& Resources() { return static_cast<resources::Resources&>(Locator::resources.value()); }

	GlTestWindow window { kWidth, kHeight };
	TempDir dir;
};

// A cube from -1 to 1 in one skin, each face wound both ways so culling keeps it.
Y3DSpec Cube(uint32_t skinId, uint16_t texel)
{
	Y3DPrimitiveSpec primitive;
	primitive.skinId = skinId;
	for (int i = 0; i < 8; ++i)
	{
		const std::array<float, 3> p { i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f };
		primitive.vertices.push_back(
		    { p, { 0.5f, 0.5f }, { p[0] / 1.7320508f, p[1] / 1.7320508f, p[2] / 1.7320508f } });
	}
	const std::array<std::array<uint16_t, 4>, 6> faces {
		{ { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 3, 7, 5 } }
	};
	for (const auto& [a, b, c, d] : faces)
	{
		primitive.indices.insert(primitive.indices.end(), { a, b, c, a, c, d, a, c, b, a, d, c });
	}
	Y3DSubmeshSpec submesh;
	submesh.flags = 0x20000000;
	submesh.primitives = { primitive };
	Y3DSpec spec;
	spec.submeshes = { submesh };
	spec.skins = { { skinId, texel } };
	return spec;
}

TEST_F(ViewerGl, TheMeshViewerDrawsTheMeshIntoItsFrameBuffer)
{
	// Opaque red in the skin's 4-bit BGRA.
	auto mesh = std::make_shared<graphics::Y3DMesh>("cube");
	ASSERT_TRUE(mesh->LoadFromBuffer(BuildY3D(Cube(7, 0xFF00)).bytes));
	Resources().GetMeshes().Insert(resources::MakeResourceId(0), mesh);

	debug::gui::MeshViewer viewer;
	viewer.Open();
	viewer.WindowUpdate();
	const auto path = dir / "meshviewer.png";
	rhi::requestScreenShot(viewer.GetFrameBuffer().GetHandle(), path.string().c_str());
	Locator::renderer.value().Frame();

	const Picture picture = Load(path);
	ASSERT_EQ(picture.width, 512);
	ASSERT_EQ(picture.height, 512);
	for (const auto& [x, y] : { std::pair { 0, 0 }, { 511, 0 }, { 0, 511 }, { 511, 511 } })
	{
		EXPECT_EQ(picture.At(x, y), 0x274659u) << x << "," << y;
	}
	// The skin's red under the unlit quarter of the object shader without a sky.
	const uint32_t centre = picture.At(256, 256);
	EXPECT_NEAR(static_cast<int>(centre >> 16), 0x40, 2) << std::hex << centre;
	EXPECT_EQ(centre & 0xFFFFu, 0u) << std::hex << centre;
}

TEST_F(ViewerGl, TheTextureViewerShowsTheTexturesFourColoursFlippedForOpenGl)
{
	// Red, green in the first row of texels; blue, white in the second.
	const std::array<uint8_t, 16> texels { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
	auto texture = std::make_shared<graphics::Texture2D>("quad");
	texture->Create(2, 2, 1, graphics::TextureFormat::RGBA8, graphics::Wrapping::ClampEdge, false, texels.data(),
	                static_cast<uint32_t>(texels.size()));
	Resources().GetTextures().Insert(5, texture);

	// The GUI without a platform back end, over the renderer's back buffer.
	Locator::windowing.reset();
	Locator::engineConfig.emplace().windowResolution = { kWidth, kHeight };
	auto gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
	ASSERT_NE(gui, nullptr);
	auto& concrete = static_cast<debug::gui::Gui&>(*gui);
	auto* viewer = concrete.FindWindow("Texture Viewer");
	ASSERT_NE(viewer, nullptr);
	viewer->Open();
	ImGui::SetCurrentContext(concrete.GetContext());
	ImGui::GetIO().IniFilename = nullptr;

	// Choose the texture: the first row of the list.
	gui->Loop();
	ImGuiWindow* list = nullptr;
	for (ImGuiWindow* w : GImGui->Windows)
	{
		if (std::string(w->Name).find("/texturesSelect_") != std::string::npos)
		{
			list = w;
		}
	}
	ASSERT_NE(list, nullptr);
	ImGuiIO& io = ImGui::GetIO();
	io.MousePos = { list->Pos.x + 20.0f, list->Pos.y + 10.0f };
	io.MouseDown[0] = true;
	gui->Loop();
	io.MouseDown[0] = false;
	gui->Loop();
	ASSERT_EQ(static_cast<debug::gui::TextureViewer*>(viewer)->GetSelectedTexture(), 5u);
	io.MousePos = { -FLT_MAX, -FLT_MAX };
	gui->Loop();

	// Where the 512 x 512 image lies: the image is the only textured quad not from
	// the font, found by its texture identifier.
	ImVec2 imageMin { -1.0f, -1.0f };
	for (int l = 0; l < ImGui::GetDrawData()->CmdListsCount; ++l)
	{
		const ImDrawList* drawList = ImGui::GetDrawData()->CmdLists[l];
		for (const ImDrawCmd& command : drawList->CmdBuffer)
		{
			if (reinterpret_cast<uintptr_t>(command.TextureId) ==
			    (uintptr_t { texture->GetNativeHandle().idx } | 0x10000))
			{
				const ImDrawVert& first = drawList->VtxBuffer[static_cast<int>(
				    drawList->IdxBuffer[static_cast<int>(command.IdxOffset)] + command.VtxOffset)];
				imageMin = first.pos;
			}
		}
	}
	ASSERT_GE(imageMin.x, 0.0f);

	Locator::renderer.value().ConfigureView(graphics::RenderViewId::Main, { kWidth, kHeight }, 0x000000ff);
	rhi::touch(static_cast<uint8_t>(graphics::RenderViewId::Main));
	gui->Draw();
	const auto path = dir / "texture.png";
	Locator::renderer.value().RequestScreenshot(path);
	Locator::renderer.value().Frame();

	const Picture picture = Load(path);
	ASSERT_EQ(picture.width, kWidth);
	const int x0 = static_cast<int>(imageMin.x);
	const int y0 = static_cast<int>(imageMin.y);
	// Images are flipped on OpenGL, where render targets lie bottom row first, so
	// a texture's first row shows at the bottom; left and right stay.
	EXPECT_EQ(picture.At(x0 + 128, y0 + 384), 0xFF0000u);
	EXPECT_EQ(picture.At(x0 + 384, y0 + 384), 0x00FF00u);
	EXPECT_EQ(picture.At(x0 + 128, y0 + 128), 0x0000FFu);
	EXPECT_EQ(picture.At(x0 + 384, y0 + 128), 0xFFFFFFu);
	// Its corners are the texture's too.
	EXPECT_EQ(picture.At(x0 + 2, y0 + 509), 0xFF0000u);
	EXPECT_EQ(picture.At(x0 + 509, y0 + 2), 0xFFFFFFu);
	gui.reset();
}

} // namespace
