// The texture viewer over the texture cache on the Noop renderer.

#include "Debug/TextureViewer.h"

#include "Graphics/Texture2D.h"
#include "ViewerTestSupport.h"

using namespace velmorand;
using namespace velmorand::testing;
using debug::gui::TextureViewer;

namespace
{

TEST(TextureFormatText, NamesTheGamesFormatsAndNumbersTheRest)
{
	EXPECT_EQ(debug::gui::TextureFormatText(rhi::TextureFormat::R8), "R8");
	EXPECT_EQ(debug::gui::TextureFormatText(rhi::TextureFormat::RGB8), "RGB8");
	// RGBA8 has no name of its own here: the expected text is the enumerator's number.
	EXPECT_EQ(debug::gui::TextureFormatText(rhi::TextureFormat::RGBA8),
	          std::to_string(static_cast<int>(rhi::TextureFormat::RGBA8)));
	EXPECT_EQ(debug::gui::TextureFormatText(rhi::TextureFormat::BC1), "0");
}

class TextureViewerTest : public ViewerTest
{
protected:
	std::shared_ptr<graphics::Texture2D> AddTexture(resources::ResourceId id, const std::string& name,
	                                                graphics::TextureFormat format)
	{
		auto texture = std::make_shared<graphics::Texture2D>(name);
		// Sized for the larger case, 3 x 2 texels of 4 bytes = 24; RGB8 uses only the first 3 x 2
		// x 3 = 18 of them, which is the size passed to Create.
		const std::vector<uint8_t> texels(2 * 3 * 4, 0x80);
		texture->Create(3, 2, 1, format, graphics::Wrapping::ClampEdge, false, texels.data(),
		                format == graphics::TextureFormat::RGB8 ? 18 : 24);
		Resources().GetTextures().Insert(id, texture);
		return texture;
	}
	void Frame()
	{
		gui.Frame([this] { viewer.WindowDraw(); });
	}

	// Tests draw it in two ways: Frame goes through WindowDraw, while VisibleText gets Draw alone
	// because it opens the ImGui window itself.
	TextureViewer viewer;
};

TEST_F(TextureViewerTest, ListsByNameAndShowsTheChosenTexture)
{
	AddTexture(10, "grass", graphics::TextureFormat::RGB8);
	const auto rock = AddTexture(11, "rock", graphics::TextureFormat::RGBA8);
	viewer.Open();
	// The list's child window exists only once it has been drawn, and ClickIn looks it up by name
	// before it runs a frame of its own.
	Frame();
	std::string text = VisibleText(gui, "Texture Viewer", [this] { viewer.Draw(); });
	EXPECT_NE(text.find("2 textures"), std::string::npos) << text;
	// Nothing is chosen yet, so the details must be absent.
	EXPECT_EQ(text.find("width:"), std::string::npos) << text;

	ASSERT_TRUE(ClickIn([this] { Frame(); }, "/texturesSelect_", "rock"));
	// 11 is the id rock was inserted under, so the row's label led to the right cache entry.
	EXPECT_EQ(viewer.GetSelectedTexture(), 11u);
	text = VisibleText(gui, "Texture Viewer", [this] { viewer.Draw(); });
	EXPECT_NE(text.find("width: 3, height: 2, format: " + std::to_string(static_cast<int>(rhi::TextureFormat::RGBA8))),
	          std::string::npos)
	    << "[" << text << "]";

	// The image is drawn with the texture's handle and the alpha-blending bit.
	const auto expected = static_cast<uintptr_t>(rock->GetNativeHandle().idx) | 0x10000u;
	bool found = false;
	// This is the draw data of the frame VisibleText has just run; another frame would replace it.
	const ImDrawData* data = ImGui::GetDrawData();
	for (int list = 0; list < data->CmdListsCount; ++list)
	{
		for (const ImDrawCmd& command : data->CmdLists[list]->CmdBuffer)
		{
			found = found || reinterpret_cast<uintptr_t>(command.TextureId) == expected;
		}
	}
	EXPECT_TRUE(found);

	// Gone from the cache: nothing of it is shown.
	Resources().GetTextures().Erase(11u);
	text = VisibleText(gui, "Texture Viewer", [this] { viewer.Draw(); });
	EXPECT_EQ(text.find("width:"), std::string::npos) << text;
	// The count drops from 2 to 1, and the wording stays plural.
	EXPECT_NE(text.find("1 textures"), std::string::npos) << text;
}

} // namespace
