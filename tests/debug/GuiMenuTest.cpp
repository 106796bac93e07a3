// The GUI's own frames driven through ImGui's io alone, as a user would: the
// menu bar's items found by sweeping the mouse until ImGui hovers them.

#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Game.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

class GuiMenu : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Arguments args;
		args.rendererType = rhi::RendererType::Noop;
		args.windowWidth = 800;
		args.windowHeight = 600;
		args.logFile = (dir / "velmorand.log").string();
		args.gamePath = (dir / "game").string();
		args.logLevels.fill(spdlog::level::trace);
		game = std::make_unique<Game>(std::move(args));
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		init.resolution.width = 800;
		init.resolution.height = 600;
		ASSERT_TRUE(rhi::init(init));
		gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(gui, nullptr);
		ImGui::SetCurrentContext(Get().GetContext());
		PrepareHeadlessIo({ 800.0f, 600.0f });
		ImGui::GetIO().MousePos = { -1.0f, -1.0f };
		frame = [this]() { quit = gui->Loop(); };
		frame();
	}
	void TearDown() override
	{
		gui.reset();
		rhi::shutdown();
		game.reset();
	}

	debug::gui::Gui& Get() const { return static_cast<debug::gui::Gui&>(*gui); }

	// Items of the menu bar sit under its own id.
	static ImGuiID MenuBarItem(const char* label)
	{
		ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
		return bar != nullptr ? ImHashStr(label, 0, bar->GetID("##menubar")) : 0;
	}
	bool ClickMenuBar(const char* label)
	{
		const auto position = FindItem(frame, "##MainMenuBar", MenuBarItem(label));
		if (position)
		{
			Click(frame, *position);
		}
		return position.has_value();
	}
	// Opens the menu bar's menu, then each submenu; the last popup is the innermost.
	bool OpenMenus(const char* top, std::initializer_list<const char*> submenus)
	{
		if (!ClickMenuBar(top))
		{
			return false;
		}
		int depth = 0;
		for (const char* submenu : submenus)
		{
			const std::string popup = fmt::format("##Menu_{:02d}", depth++);
			// Clicked, not only hovered: a menu opened on the way keeps a submenu
			// shut while the mouse has not moved towards it.
			const auto position = FindItem(frame, popup, ItemId(popup, submenu));
			if (!position)
			{
				return false;
			}
			Click(frame, *position);
			// Popups size themselves to their contents over the next frames.
			for (int i = 0; i < 3; ++i)
			{
				frame();
			}
		}
		return true;
	}
	static std::string Popup(int depth) { return fmt::format("##Menu_{:02d}", depth); }
	// Capture ▸ Screenshot: the path typed in place of the one there.
	bool TypeScreenshotPath(const std::string& path)
	{
		if (!ClickMenuBar("Capture") || !ClickItem(frame, Popup(0), "Screenshot"))
		{
			return false;
		}
		frame();
		PressKey(frame, ImGuiKey_End);
		for (std::size_t i = Get().GetScreenshotPath().size(); i > 0; --i)
		{
			PressKey(frame, ImGuiKey_Backspace);
		}
		TypeText(frame, path);
		return Get().GetScreenshotPath() == path;
	}

	TempDir dir;
	std::unique_ptr<Game> game;
	std::unique_ptr<debug::gui::DebugGuiInterface> gui;
	FrameFunction frame;
	bool quit = false;
};

TEST_F(GuiMenu, QuitEndsTheFrameBeforeAnythingElseIsDrawn)
{
	Locator::engineConfig.value().showGameDetailOverlay = true;
	frame();
	ImGuiWindow* overlay = ImGui::FindWindowByName("Game Details Overlay");
	ASSERT_NE(overlay, nullptr);
	const ImVec2 barSize = Get().GetMenuBarSize();
	EXPECT_EQ(barSize.x, 800.0f);
	EXPECT_GT(barSize.y, 10.0f);

	const auto position = FindItem(frame, "##MainMenuBar", MenuBarItem("Quit"));
	ASSERT_TRUE(position);
	EXPECT_FALSE(quit);
	Click(frame, *position);
	EXPECT_TRUE(quit);
	EXPECT_LT(overlay->LastFrameActive, ImGui::GetFrameCount()) << "drawn after Quit";
	EXPECT_EQ(ImGui::GetDrawData(), nullptr) << "nothing to draw after Quit";
	gui->Draw();
	EXPECT_EQ(gui->Loop(), false) << "the next frame starts afresh";
}

TEST_F(GuiMenu, ViewSwitchesAndGameSpeedWriteTheirSettings)
{
	auto& config = Locator::engineConfig.value();
	ASSERT_TRUE(config.drawSky);
	ASSERT_TRUE(OpenMenus("Debug", { "View" }));
	EXPECT_TRUE(ClickItem(frame, Popup(1), "Sky"));
	EXPECT_FALSE(config.drawSky);
	EXPECT_TRUE(ClickItem(frame, Popup(1), "Streams"));
	EXPECT_TRUE(config.drawStreams);

	PressKey(frame, ImGuiKey_Escape);
	ASSERT_TRUE(OpenMenus("Debug", { "Game Speed" }));
	EXPECT_TRUE(ClickItem(frame, Popup(1), "Fast"));
	EXPECT_EQ(game->GetGameSpeed(), 0.5f);
	ASSERT_TRUE(OpenMenus("Debug", { "Game Speed" }));
	EXPECT_TRUE(ClickItem(frame, Popup(1), "Slow"));
	EXPECT_EQ(game->GetGameSpeed(), 2.0f);
}

TEST_F(GuiMenu, AnInvalidLevelIsListedButCannotBeChosen)
{
	auto& fileSystem = Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
	fileSystem.SetGamePath(dir.Path());
	WriteText(dir / "Land1.lnd", "");
	const auto good = dir / "Good.txt";
	const auto bad = dir / "Bad.txt";
	WriteText(good, "START_GAME_MESSAGE(\"A Good Land\")\nLOAD_LANDSCAPE(\"Land1.lnd\")\n");
	WriteText(bad, "START_GAME_MESSAGE(\"B Bad Land\")\nLOAD_LANDSCAPE(\"Missing.lnd\")\n");
	auto& levels = Locator::resources.emplace<resources::Resources>().GetLevels();
	levels.Load("good", good, Level::LevelType::Playground);
	levels.Load("bad", bad, Level::LevelType::Playground);
	ASSERT_TRUE(levels.Handle("good")->IsValid());
	ASSERT_FALSE(levels.Handle("bad")->IsValid());
	// Gone from disk, so choosing it only logs that LoadMap could not find it.
	std::filesystem::remove(good);
	std::filesystem::remove(bad);

	ASSERT_TRUE(OpenMenus("Load Island", { "Playground Islands" }));
	LogCapture log("game");
	EXPECT_TRUE(ClickItem(frame, Popup(1), "B Bad Land")) << "listed";
	EXPECT_FALSE(log.Contains("Could not find script")) << log.Text();
	EXPECT_NE(ImGui::FindWindowByName(Popup(1).c_str())->Active, false) << "the menu stays open";
	EXPECT_TRUE(ClickItem(frame, Popup(1), "A Good Land"));
	EXPECT_TRUE(log.Contains("Could not find script " + good.string())) << log.Text();

	Locator::resources.reset();
	Locator::fileSystem.reset();
}

TEST_F(GuiMenu, FocusFollowsTheEventKindAndImGuisCaptureFlags)
{
	SDL_Event quitEvent {};
	quitEvent.type = SDL_QUIT;
	SDL_Event resized {};
	resized.type = SDL_WINDOWEVENT;
	resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
	SDL_Event moved {};
	moved.type = SDL_WINDOWEVENT;
	moved.window.event = SDL_WINDOWEVENT_MOVED;
	SDL_Event motion {};
	motion.type = SDL_MOUSEMOTION;
	SDL_Event key {};
	key.type = SDL_KEYDOWN;
	SDL_Event keyUp {};
	keyUp.type = SDL_KEYUP;
	SDL_Event text {};
	text.type = SDL_TEXTINPUT;

	struct Case
	{
		const char* name;
		const SDL_Event* event;
		bool overMenu; // mouse over the menu bar
		bool typing;   // a text field active
	};
	const auto expectAll = [&](bool overMenu, bool typing)
	{
		const std::pair<const char*, std::pair<const SDL_Event*, bool>> table[] = {
			{ "quit", { &quitEvent, false } }, { "size changed", { &resized, false } },
			{ "moved", { &moved, overMenu } }, { "motion", { &motion, overMenu } },
			{ "key down", { &key, typing } },  { "key up", { &keyUp, typing } },
			{ "text", { &text, typing } },
		};
		for (const auto& [name, entry] : table)
		{
			EXPECT_EQ(gui->ProcessEvent(*entry.first), entry.second)
			    << name << " over=" << overMenu << " typing=" << typing;
			EXPECT_EQ(gui->StealsFocus(), entry.second) << name;
		}
	};

	MoveMouse(frame, { 400.0f, 300.0f });
	expectAll(false, false);
	MoveMouse(frame, { 400.0f, 5.0f });
	expectAll(true, false);

	// Typing into the screenshot path: the keyboard and text go to the GUI.
	ASSERT_TRUE(ClickMenuBar("Capture"));
	ASSERT_TRUE(ClickItem(frame, Popup(0), "Screenshot"));
	frame();
	expectAll(true, true);
	PressKey(frame, ImGuiKey_End);
	for (int i = 0; i < 14; ++i)
	{
		PressKey(frame, ImGuiKey_Backspace);
	}
	TypeText(frame, "shot.png");
	EXPECT_EQ(Get().GetScreenshotPath(), "shot.png");
	ASSERT_TRUE(ClickItem(frame, Popup(0), "Capture"));
	ASSERT_TRUE(game->GetRequestedScreenshot());
	EXPECT_EQ(game->GetRequestedScreenshot()->second, std::filesystem::path("shot.png"));
}

// Capture refuses what the command line's --screenshot-path refuses: a file the game
// reads, made yet or not, and the log's own file. The refusal is logged as a capture
// that could not be written is, and nothing is asked of the renderer.
TEST_F(GuiMenu, ACaptureOnAFileTheGameReadsOrOnTheLogIsRefused)
{
	std::filesystem::create_directories(dir / "game/Scripts");
	const std::string log = (dir / "velmorand.log").string();
	const std::vector<std::pair<std::string, std::string>> cases = {
		{ (dir / "game/Scripts/new.png").string(),
		  "it is a file the game reads, inside " + (dir / "game/Scripts").string() },
		{ (dir / "game/Data/new.png").string(), "it is a file the game reads, inside " + (dir / "game/Data").string() },
		{ log, "it is the same file as the log, " + log },
	};
	for (const auto& [path, reason] : cases)
	{
		SCOPED_TRACE(path);
		// Absent, or the same file with what it held still at its start (the log grows).
		struct stat earlier
		{
		};
		const bool existed = ::stat(path.c_str(), &earlier) == 0;
		const auto before = existed ? ReadText(path) : std::string();
		ASSERT_TRUE(TypeScreenshotPath(path));
		LogCapture graphics("graphics");
		ASSERT_TRUE(ClickItem(frame, Popup(0), "Capture"));
		EXPECT_EQ(graphics.Text(), "[error] Failed to save Screenshot (800x600) at " + path + ": " + reason + "\n");
		EXPECT_FALSE(game->GetRequestedScreenshot());
		struct stat now
		{
		};
		ASSERT_EQ(::stat(path.c_str(), &now) == 0, existed);
		if (existed)
		{
			EXPECT_EQ(now.st_ino, earlier.st_ino);
			EXPECT_TRUE(ReadText(path).starts_with(before));
		}
		PressKey(frame, ImGuiKey_Escape);
	}
	EXPECT_FALSE(std::filesystem::exists(dir / "game/Data"));
	EXPECT_TRUE(std::filesystem::is_empty(dir / "game/Scripts"));
}

} // namespace
