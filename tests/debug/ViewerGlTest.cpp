// The resource viewers on the OpenGL back end: the mesh viewer's own frame buffer
// with a cube in it, and the texture viewer's image drawn by the GUI, read back
// from the PNGs the screenshot callback writes; the land island window's dumps of
// the textures read back from the GPU.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "3D/LandIsland.h"
#include "Debug/Gui.h"
#include "Debug/LandIsland.h"
#include "Debug/MeshViewer.h"
#include "Debug/TextureViewer.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/TestWindowing.h"
#include "fixtures/Y3DBuilder.h"
#include "rhi/GlTestWindow.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <stb_image.h>
#include <velmorand/rhi/Rhi.h>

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

// The current folder for the scope: the dumps are written in it.
struct InFolder
{
	explicit InFolder(const std::filesystem::path& path) : previous(std::filesystem::current_path())
	{
		std::filesystem::current_path(path);
	}
	~InFolder() { std::filesystem::current_path(previous); }
	InFolder(const InFolder&) = delete;
	InFolder& operator=(const InFolder&) = delete;
	std::filesystem::path previous;
};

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
		Locator::landIsland.reset();
		Locator::fileSystem.reset();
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

// Dump Textures writes each layer of the island's materials as the GPU holds it into
// dump/, made when it is missing; a dump that cannot be written says why.
TEST_F(ViewerGl, TheLandIslandWindowDumpsItsMaterialsIntoAFolderItMakes)
{
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
	Locator::engineConfig.emplace();
	IslandSpec spec;
	spec.blocks = { MakeIslandBlock(1, 1), MakeIslandBlock(3, 2) };
	spec.countries = { MakeIslandCountry() };
	spec.materials = 2;
	spec.materialTexel = 0xFC00; // opaque red in BGR5A1
	WriteIsland(dir / "land.lnd", spec);
	Locator::landIsland.emplace<LandIsland>(dir / "land.lnd");
	const InFolder inDir(dir.Path());

	ImGuiTestContext gui({ 1280.0f, 2000.0f });
	debug::gui::LandIsland window;
	window.Open();
	// Tall enough that the buttons below the two maps are in view.
	const FrameFunction frame = [&]
	{
		gui.Frame(
		    [&]
		    {
			    window.WindowDraw();
			    ImGui::SetWindowSize("Land Island", { 600.0f, 1900.0f });
		    });
	};
	// The new size holds from the second frame on.
	frame();
	frame();
	{
		LogCapture graphics("graphics");
		ASSERT_TRUE(ClickItem(frame, "Land Island", "Dump Textures"));
		EXPECT_EQ(graphics.Text(), "[info] Writing texture layer 0 to dump/LandIslandMaterialArray_0.png.\n"
		                           "[info] Writing texture layer 1 to dump/LandIslandMaterialArray_1.png.\n");
	}
	for (const char* name : { "dump/LandIslandMaterialArray_0.png", "dump/LandIslandMaterialArray_1.png" })
	{
		SCOPED_TRACE(name);
		const Picture picture = Load(name);
		ASSERT_EQ(picture.width, 256);
		ASSERT_EQ(picture.height, 256);
		std::size_t red = 0;
		for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
		{
			red += picture.rgba[i] == 0xFF && picture.rgba[i + 1] == 0 && picture.rgba[i + 2] == 0 &&
			               picture.rgba[i + 3] == 0xFF
			           ? 1
			           : 0;
		}
		EXPECT_EQ(red, 256u * 256u);
	}

	// A folder where the picture would go, and one where the height map would.
	std::filesystem::remove("dump/LandIslandMaterialArray_0.png");
	std::filesystem::create_directory("dump/LandIslandMaterialArray_0.png");
	std::filesystem::create_directory("dump.raw");
	{
		LogCapture graphics("graphics");
		LogCapture game("game");
		ASSERT_TRUE(ClickItem(frame, "Land Island", "Dump Textures"));
		ASSERT_TRUE(ClickItem(frame, "Land Island", "Dump Heightmap"));
		EXPECT_TRUE(graphics.Contains("[error] Writing texture to dump/LandIslandMaterialArray_0.png failed: Is a "
		                              "directory\n"))
		    << graphics.Text();
		EXPECT_TRUE(game.Contains("[error] Could not write dump.raw: Is a directory\n")) << game.Text();
	}
	// No folder can be made where a file is in the way.
	std::filesystem::remove_all("dump");
	WriteText("dump", "");
	{
		LogCapture graphics("graphics");
		ASSERT_TRUE(ClickItem(frame, "Land Island", "Dump Textures"));
		EXPECT_TRUE(graphics.Contains("[error] Writing texture to dump/LandIslandMaterialArray_0.png failed: the "
		                              "folder dump could not be made: Not a directory\n"))
		    << graphics.Text();
	}
}

} // namespace
