// The GUI over the rendering layer's Noop device: what reaches the layer, seen by
// its recorder, from hand-made draw data.

#include "Debug/Gui.h"
#include "Debug/GuiImage.h"
#include "EngineConfig.h"
#include "Locator.h"
#include "OutputPaths.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <imgui.h>
#include <new>
#include <regex>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::debug::gui;

namespace
{

// Records the calls that reach the rendering layer as text and compares them with what the GUI was
// given to draw. SetUp installs the recorder before it creates the GUI, so calls first holds the
// creation of programs, uniforms and the font texture; HandleOf reads handles from there. A
// drawing test then clears calls, passes TestList commands wrapped in TestDrawData to
// RenderDrawData and filters the result with DrawCalls. Two plain tests cover texture ids and the
// UV flip without a device, and the last two follow the settings file through the GUI's
// destruction.
class GuiNoop : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		// Room for 100 GUI vertices and 300 indices a frame.
		init.limits.transientVbSize = 100 * 20;
		// A GUI vertex takes 20 bytes and an index 2, so the limits are 2000 and 600 bytes.
		init.limits.transientIbSize = 300 * 2;
		ASSERT_TRUE(rhi::init(init));
		// The lambda holds this fixture's pointer, so TearDown has to take it out again before the
		// fixture dies.
		rhi::setRecorder([this](std::string_view call, std::string_view args)
		                 { calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
		Locator::engineConfig.emplace();
		Locator::engineConfig.value().windowResolution = { 800, 600 };
		gui = Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(gui, nullptr);
		ImGui::SetCurrentContext(Get().GetContext());
		// Without a name ImGui neither reads nor writes a settings file, so these tests leave none
		// in the working directory; the last two set a name again.
		ImGui::GetIO().IniFilename = nullptr;
	}
	void TearDown() override
	{
		// Done while the device is up, since the destructor destroys textures, uniforms and
		// programs. A test may have reset the pointer already; resetting an empty one does
		// nothing.
		gui.reset();
		Locator::engineConfig.reset();
		rhi::setRecorder({});
		rhi::shutdown();
	}

	Gui& Get() const { return static_cast<Gui&>(*gui); }

	// The handle a recorded create call returned.
	std::string HandleOf(const std::string& call, const std::string& needle) const
	{
		for (const auto& text : calls)
		{
			// The bracket makes the call name match in full, so createTexture would not find
			// createTexture2D. The first call that matches and has a handle wins; "?" is returned
			// otherwise, which the pattern below can never yield.
			if (text.rfind(call + "(", 0) == 0 && text.find(needle) != std::string::npos)
			{
				std::smatch match;
				if (std::regex_search(text, match, std::regex("handle=(\\w+)")))
				{
					return match[1];
				}
			}
		}
		return "?";
	}

	std::vector<std::string> DrawCalls() const
	{
		std::vector<std::string> found;
		for (const auto& text : calls)
		{
			// setViewRect and setViewTransform are left out, so a test that needs them searches
			// calls itself. With the bracket added no call matches two names, so none is listed
			// twice.
			for (const char* prefix : { "setScissor", "setState", "setTexture", "setUniform", "setVertexBuffer",
			                            "setIndexBuffer", "submit", "begin", "end", "setViewMode" })
			{
				if (text.rfind(std::string(prefix) + "(", 0) == 0)
				{
					found.push_back(text);
				}
			}
		}
		return found;
	}

	std::unique_ptr<DebugGuiInterface> gui;
	std::vector<std::string> calls;
};

// A command list of `vertices` vertices whose commands draw `indices` each.
struct TestList
{
	// Needs a current ImGui context for the shared data. The vertices get no values, since the
	// checks look at counts and offsets and not at contents.
	explicit TestList(int vertices) : list(ImGui::GetDrawListSharedData())
	{
		list.VtxBuffer.resize(vertices);
		list.IdxBuffer.resize(0);
	}
	void Add(ImVec4 clip, uint64_t textureId, unsigned int elements, unsigned int vtxOffset = 0)
	{
		ImDrawCmd command;
		command.ClipRect = clip;
		command.TextureId = ToImTextureId(textureId);
		command.VtxOffset = vtxOffset;
		// The number of indices so far, read before the buffer grows: commands of 6, 3, 3 and 3
		// elements start at 0, 6, 9 and 12.
		command.IdxOffset = static_cast<unsigned int>(list.IdxBuffer.size());
		command.ElemCount = elements;
		list.IdxBuffer.resize(list.IdxBuffer.size() + static_cast<int>(elements));
		list.CmdBuffer.push_back(command);
	}
	ImDrawList list;
};

struct TestDrawData
{
	// ImDrawData takes a bare pointer into the member vector, which itself holds bare pointers to
	// the lists. The lists therefore have to outlive this object, and a copy of it would still
	// point into the first one.
	explicit TestDrawData(std::vector<ImDrawList*> lists) : pointers(std::move(lists))
	{
		data.Valid = true;
		data.CmdLists = pointers.data();
		data.CmdListsCount = static_cast<int>(pointers.size());
		data.DisplayPos = { 0.0f, 0.0f };
		data.DisplaySize = { 800.0f, 600.0f };
		data.FramebufferScale = { 1.0f, 1.0f };
	}
	std::vector<ImDrawList*> pointers;
	ImDrawData data;
};

TEST_F(GuiNoop, CreatedWithoutAWindowItIsHeadlessWithTheConfiguredDisplay)
{
	EXPECT_TRUE(Get().IsHeadless());
	ImGui::SetCurrentContext(Get().GetContext());
	EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 800.0f);
	EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 600.0f);
	EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 1.0f / 60.0f);
	EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_bgfx");
	EXPECT_NE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset, 0);
	EXPECT_EQ(Get().GetScreenshotPath(), "screenshot.png");

	// Both programs, the uniforms and the white font atlas as BGRA8.
	EXPECT_NE(HandleOf("createProgram", ""), "invalid");
	EXPECT_NE(HandleOf("createUniform", "name=u_imageLodEnabled type=2 num=1"), "?");
	EXPECT_NE(HandleOf("createUniform", "name=s_tex type=0"), "?");
	EXPECT_NE(HandleOf("createTexture2D", "format=BGRA8"), "?");
	int programs = 0;
	for (const auto& text : calls)
	{
		// HandleOf stops at the first program, so both are counted here; a call adds 1 if its
		// handle is valid.
		programs += text.rfind("createProgram(", 0) == 0 && text.find("handle=invalid") == std::string::npos;
	}
	EXPECT_EQ(programs, 2);

	// Headless frames run without the platform back end; the GUI goes quietly.
	gui->SetScale(1.0f);
	EXPECT_FALSE(gui->Loop());
	gui->Draw();
	calls.clear();
	gui.reset();
	for (const char* destroyed : { "destroyUniform", "destroyTexture", "destroyProgram" })
	{
		EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
		                        [&](const std::string& text) { return text.rfind(destroyed, 0) == 0; }))
		    << destroyed;
	}
}

TEST_F(GuiNoop, ScaleIsTakenFromTheDefaultSizesSoItNeverCompounds)
{
	ImGui::SetCurrentContext(Get().GetContext());
	const ImGuiStyle defaults;
	// 1.5 comes twice: a padding of 8 must be 12 both times, where scaling the scaled size would
	// give 18. The final 1.0 must bring the defaults back.
	for (const float scale : { 1.5f, 1.5f, 2.0f, 1.0f })
	{
		gui->SetScale(scale);
		const ImGuiStyle& style = ImGui::GetStyle();
		EXPECT_EQ(style.WindowPadding.x, std::trunc(defaults.WindowPadding.x * scale)) << scale;
		EXPECT_EQ(style.ItemSpacing.y, std::trunc(defaults.ItemSpacing.y * scale)) << scale;
		EXPECT_EQ(style.ScrollbarSize, std::trunc(defaults.ScrollbarSize * scale)) << scale;
		EXPECT_EQ(ImGui::GetIO().FontGlobalScale, scale);
	}
}

TEST_F(GuiNoop, EachCommandIsOneSubmitToTheGuiViewWithItsTextureStateAndScissor)
{
	ImGui::SetCurrentContext(Get().GetContext());
	const std::string font = HandleOf("createTexture2D", "format=BGRA8");
	const std::string program = HandleOf("createProgram", "vsh=");
	std::string imageProgram;
	// Finds the other program, the one used for images with a mip level. The regex reduces the
	// recorded text to its handle.
	for (const auto& text : calls)
	{
		if (text.rfind("createProgram(", 0) == 0 && text.find("handle=" + program) == std::string::npos)
		{
			imageProgram = std::regex_replace(text, std::regex(".*handle=(\\w+).*"), "$1");
		}
	}
	const std::string lodUniform = HandleOf("createUniform", "name=u_imageLodEnabled");
	const std::string sampler = HandleOf("createUniform", "name=s_tex");

	// A clip's size is cut after the subtraction: 110.9 - 10.5 = 100.4 gives a width of 100, and
	// 220 - 20.25 = 199.75 a height of 199. The second clip is clamped to 0 and 65535, the range
	// of 16 bits, and its vertex offset of 4 leaves 12 - 4 = 8 vertices.
	TestList list(12);
	list.Add({ 10.5f, 20.25f, 110.9f, 220.0f }, 0, 6);             // font, blended
	list.Add({ -5.0f, -7.0f, 70000.0f, 90000.0f }, 0x10007, 3, 4); // handle 7, blended
	list.Add({ 1.0f, 2.0f, 3.0f, 4.0f }, 0x0009, 3);               // handle 9, opaque
	list.Add({ 0.0f, 0.0f, 800.0f, 600.0f }, 0x03010005, 3);       // handle 5, blended, mip 3
	list.Add({ 800.0f, 0.0f, 900.0f, 100.0f }, 0, 3);              // right of the display
	list.Add({ 0.0f, 0.0f, 10.0f, 10.0f }, 0, 0);                  // nothing to draw
	TestDrawData data({ &list.list });
	// The handles above come from the calls dropped here, so they have to be read first.
	calls.clear();
	Get().RenderDrawData(&data.data);

	const std::string blended = "state=0x010000000656500f";
	const std::string opaque = "state=0x010000000000000f";
	// Compared as a whole, so order counts and the last two commands are shown to add nothing: one
	// starts at x = 800, just past the display, and the other has no elements. Only the command
	// with mip 3 sets the uniform and takes the image program.
	const std::vector<std::string> expected = {
		"setViewMode(view=3 mode=1)",
		"begin(forThread=false)",
		"setScissor(x=10 y=20 width=100 height=199)",
		"setState(" + blended + " rgba=0x00000000)",
		"setTexture(stage=0 sampler=" + sampler + " texture=" + font + " flags=0xffffffff)",
		"setVertexBuffer(stream=0 transient start=0 num=12)",
		"setIndexBuffer(transient first=0 num=6)",
		"submit(view=3 program=" + program + " depth=0 flags=0xff)",
		"setScissor(x=0 y=0 width=65535 height=65535)",
		"setState(" + blended + " rgba=0x00000000)",
		"setTexture(stage=0 sampler=" + sampler + " texture=7 flags=0xffffffff)",
		"setVertexBuffer(stream=0 transient start=4 num=8)",
		"setIndexBuffer(transient first=6 num=3)",
		"submit(view=3 program=" + program + " depth=0 flags=0xff)",
		"setScissor(x=1 y=2 width=2 height=2)",
		"setState(" + opaque + " rgba=0x00000000)",
		"setTexture(stage=0 sampler=" + sampler + " texture=9 flags=0xffffffff)",
		"setVertexBuffer(stream=0 transient start=0 num=12)",
		"setIndexBuffer(transient first=9 num=3)",
		"submit(view=3 program=" + program + " depth=0 flags=0xff)",
		"setScissor(x=0 y=0 width=800 height=600)",
		"setUniform(handle=" + lodUniform + " num=1)",
		"setState(" + blended + " rgba=0x00000000)",
		"setTexture(stage=0 sampler=" + sampler + " texture=5 flags=0xffffffff)",
		"setVertexBuffer(stream=0 transient start=0 num=12)",
		"setIndexBuffer(transient first=12 num=3)",
		"submit(view=3 program=" + imageProgram + " depth=0 flags=0xff)",
		"end()",
	};
	EXPECT_EQ(DrawCalls(), expected);
	EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
	                        [](const std::string& text) {
		                        return text.rfind("setViewTransform(view=3 viewMatrix=false projMatrix=true)", 0) == 0;
	                        }));
	EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
	                        [](const std::string& text)
	                        { return text == "setViewRect(view=3 x=0 y=0 width=800 height=600)"; }));
}

TEST_F(GuiNoop, ListsPastTheTransientBuffersAreSkippedWithAllThatFollow)
{
	ImGui::SetCurrentContext(Get().GetContext());
	// 60 of 100 vertices leave 40, so the next list of 60 does not fit. The third needs 3 and
	// would fit, yet it is skipped too: drawing ends at the first list without room. The 63
	// indices stay far below 300 and play no part.
	TestList first(60);
	first.Add({ 0.0f, 0.0f, 10.0f, 10.0f }, 0, 30);
	TestList tooMany(60); // 120 vertices would not fit in 100
	tooMany.Add({ 0.0f, 0.0f, 10.0f, 10.0f }, 0, 30);
	TestList small(3);
	small.Add({ 0.0f, 0.0f, 10.0f, 10.0f }, 0, 3);
	TestDrawData data({ &first.list, &tooMany.list, &small.list });
	calls.clear();
	Get().RenderDrawData(&data.data);
	const auto draws = DrawCalls();
	EXPECT_EQ(std::count_if(draws.begin(), draws.end(),
	                        [](const std::string& text) { return text.rfind("submit(", 0) == 0; }),
	          1);
	EXPECT_EQ(
	    std::count_if(draws.begin(), draws.end(), [](const std::string& text) { return text.rfind("begin(", 0) == 0; }),
	    1);

	// An empty display draws nothing at all.
	data.data.DisplaySize = { 0.0f, 600.0f };
	calls.clear();
	Get().RenderDrawData(&data.data);
	EXPECT_TRUE(DrawCalls().empty());
}

TEST(GuiTextureId, DecodesHandleBlendingAndMipLevel)
{
	const rhi::TextureHandle font { 42 };
	struct Case
	{
		// Bits 0 to 15 hold the texture, bit 16 turns blending on and bits 24 to 31 hold the mip
		// level, so 0x03010005 is texture 5, blended, mip 3. An id of 0 is the exception: it
		// selects the font and is blended although bit 16 is clear.
		uint64_t id;
		uint16_t texture;
		uint64_t state;
		uint8_t mip;
	};
	const Case cases[] = {
		{ 0, 42, 0x010000000656500F, 0 },
		{ 0x10000 | 7, 7, 0x010000000656500F, 0 },
		{ 7, 7, 0x010000000000000F, 0 },
		{ 0x03000000 | 0x10000 | 5, 5, 0x010000000656500F, 3 },
		{ 0xFF000000 | 0xFFFF, 0xFFFF, 0x010000000000000F, 255 },
	};
	for (const auto& c : cases)
	{
		const auto binding = DecodeTextureId(c.id, font);
		EXPECT_EQ(binding.texture.idx, c.texture) << std::hex << c.id;
		EXPECT_EQ(binding.state, c.state) << std::hex << c.id;
		EXPECT_EQ(binding.mip, c.mip) << std::hex << c.id;
	}
	// By default blending is on and the mip level is 0. With false bit 16 stays clear, and the 3
	// goes into the top byte.
	EXPECT_EQ(FromImTextureId(MakeTextureId({ 5 })), 0x10005u);
	EXPECT_EQ(FromImTextureId(MakeTextureId({ 5 }, false, 3)), 0x03000005u);
}

TEST(GuiTextureId, UvIsFlippedOnTheOpenGlRenderersOnly)
{
	for (int type = 0; type < static_cast<int>(rhi::RendererType::Count); ++type)
	{
		const auto renderer = static_cast<rhi::RendererType>(type);
		// Set anew for each renderer, as the call changes them in place. The 0.25 tells a flip
		// from a swap: 1 - 0.25 = 0.75, where a swap would give 1.
		ImVec2 uv0(0.0f, 0.25f);
		ImVec2 uv1(1.0f, 1.0f);
		FlipUvForRenderer(renderer, uv0, uv1);
		const bool gl = renderer == rhi::RendererType::OpenGL || renderer == rhi::RendererType::OpenGLES;
		EXPECT_EQ(uv0.x, 0.0f);
		EXPECT_EQ(uv1.x, 1.0f);
		EXPECT_EQ(uv0.y, gl ? 0.75f : 0.25f) << rhi::GetRendererName(renderer);
		EXPECT_EQ(uv1.y, gl ? 0.0f : 1.0f) << rhi::GetRendererName(renderer);
	}
}

} // namespace

// The GUI's settings file, read before its first frame, is replaced whole at its end:
// a second name of the earlier file keeps the earlier bytes, so nothing was written
// over them in place, and no other file is left beside it.
TEST_F(GuiNoop, TheSettingsFileIsReadAndReplacedWhole)
{
	velmorand::testing::TempDir dir;
	const auto previous = std::filesystem::current_path();
	std::filesystem::current_path(dir.Path());
	// ImGui drops a section it has no reader for when it saves.
	const std::string earlier =
	    "[Window][Debug##Default]\nPos=10,20\nSize=400,400\nCollapsed=0\n\n[Old][Section]\nkept=no\n\n";
	velmorand::testing::WriteText("imgui.ini", earlier);
	std::filesystem::create_hard_link("imgui.ini", "earlier.ini");
	// Has to be set before the first Loop, because ImGui loads its settings in the first frame.
	// ImGui keeps just the pointer, so the name must live as long as the context; a literal does.
	ImGui::GetIO().IniFilename = "imgui.ini";
	ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
	ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
	EXPECT_FALSE(gui->Loop());
	gui.reset();
	const auto saved = velmorand::testing::ReadText("imgui.ini");
	const auto names = []
	{
		std::vector<std::string> found;
		for (const auto& entry : std::filesystem::directory_iterator("."))
		{
			found.push_back(entry.path().filename().string());
		}
		std::sort(found.begin(), found.end());
		return found;
	}();
	// Left before dir is destroyed; the check below therefore reaches the second name through dir.
	std::filesystem::current_path(previous);
	// The position survives, so the file was read; the section missing below shows that it was
	// also written again.
	EXPECT_NE(saved.find("[Window][Debug##Default]\nPos=10,20\n"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("[Old][Section]"), std::string::npos) << saved;
	EXPECT_EQ(velmorand::testing::ReadText(dir / "earlier.ini"), earlier);
	EXPECT_EQ(names, (std::vector<std::string> { "earlier.ini", "imgui.ini" }));
}

// The GUI's teardown needs no memory for its settings: what its frames kept is written
// whole, and memory that runs out in that save (here in the judgement of the file) leaves
// the file as it was and lets no failure out of the destructor.
TEST_F(GuiNoop, ATeardownWhoseSettingsSaveRunsOutOfMemoryLetsNothingOut)
{
	velmorand::testing::TempDir dir;
	const auto previous = std::filesystem::current_path();
	std::filesystem::current_path(dir.Path());
	const std::string earlier = "[Window][Debug##Default]\nPos=10,20\nSize=400,400\n\n[Old][Section]\nkept=no\n\n";
	velmorand::testing::WriteText("imgui.ini", earlier);
	ImGui::GetIO().IniFilename = "imgui.ini";
	ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
	ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
	EXPECT_FALSE(gui->Loop());
	// Set after Loop, so that the save in the destructor is what meets it.
	SetOutputJudge([](const std::filesystem::path&) -> std::string { throw std::bad_alloc(); });
	// unique_ptr::reset is noexcept, so an exception leaving the destructor would end the whole
	// test program and not just fail this line.
	EXPECT_NO_THROW(gui.reset());
	SetOutputJudge({});
	const auto saved = velmorand::testing::ReadText("imgui.ini");
	std::filesystem::current_path(previous);
	// The [Old][Section] entry is still there, which a finished save would have dropped, as in the
	// test above.
	EXPECT_EQ(saved, earlier);
}
