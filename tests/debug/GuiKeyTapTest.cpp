// The GUI on a real (hidden, offscreen) SDL window with ImGui's SDL back end: key
// events pushed into SDL's queue and polled as the game polls them, a frame at a
// time. ImGui reads a key as held or not once a frame, so a quick tap whose press
// and release arrive in one frame is the case that matters.

#include "Debug/Console.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestWindowing.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class GuiKeyTaps : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
		_window = SDL_CreateWindow("velmorand test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
		                           SDL_WINDOW_HIDDEN);
		ASSERT_NE(_window, nullptr) << SDL_GetError();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		ASSERT_TRUE(rhi::init(init));
		Locator::engineConfig.emplace().windowResolution = { kWidth, kHeight };
		Locator::windowing.emplace<velmorand::testing::TestWindowing>(_window, glm::ivec2 { kWidth, kHeight });
		_gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(_gui, nullptr);
		auto& gui = static_cast<debug::gui::Gui&>(*_gui);
		ASSERT_FALSE(gui.IsHeadless()) << "the SDL back end is under test";
		ImGui::GetIO().IniFilename = nullptr;
		_console = dynamic_cast<debug::gui::Console*>(gui.FindWindow("Console"));
		ASSERT_NE(_console, nullptr);
		_console->Open();
		Frame({});
		Frame({});
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}
	void TearDown() override
	{
		_gui.reset();
		Locator::windowing.reset();
		Locator::engineConfig.reset();
		rhi::shutdown();
		if (_window != nullptr)
		{
			SDL_DestroyWindow(_window);
		}
	}

	[[nodiscard]] SDL_Event Key(uint32_t type, SDL_Scancode scancode) const
	{
		SDL_Event event {};
		event.type = type;
		event.key.windowID = SDL_GetWindowID(_window);
		event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		event.key.keysym.scancode = scancode;
		event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
		return event;
	}
	[[nodiscard]] SDL_Event Text(const std::string& text) const
	{
		SDL_Event event {};
		event.type = SDL_TEXTINPUT;
		event.text.windowID = SDL_GetWindowID(_window);
		text.copy(event.text.text, sizeof event.text.text - 1);
		return event;
	}
	[[nodiscard]] std::vector<SDL_Event> Tap(SDL_Scancode scancode) const
	{
		return { Key(SDL_KEYDOWN, scancode), Key(SDL_KEYUP, scancode) };
	}

	// One frame as the game runs it: what is in SDL's queue is polled and handed to
	// the GUI, then the GUI's frame.
	void Frame(const std::vector<SDL_Event>& events)
	{
		for (auto event : events)
		{
			ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
		}
		SDL_Event polled;
		while (SDL_PollEvent(&polled) != 0)
		{
			(void)_gui->ProcessEvent(polled);
		}
		EXPECT_FALSE(_gui->Loop());
	}
	void Frames(int count)
	{
		for (int i = 0; i < count; ++i)
		{
			Frame({});
		}
	}

	SDL_Window* _window = nullptr;
	std::unique_ptr<debug::gui::DebugGuiInterface> _gui;
	debug::gui::Console* _console = nullptr;
};

TEST_F(GuiKeyTaps, EachBackspaceTappedWithinOneFrameDeletesOneCharacter)
{
	Frame({ Text("abcdef") });
	ASSERT_STREQ(_console->GetInput(), "abcdef") << "the command line has the keyboard";
	// Each tap whole in one frame, on consecutive frames.
	for (int i = 0; i < 3; ++i)
	{
		Frame(Tap(SDL_SCANCODE_BACKSPACE));
	}
	Frames(4);
	EXPECT_STREQ(_console->GetInput(), "abc");

	// Two taps and a letter in a single frame keep their order too.
	auto events = Tap(SDL_SCANCODE_BACKSPACE);
	const auto again = Tap(SDL_SCANCODE_BACKSPACE);
	events.insert(events.end(), again.begin(), again.end());
	events.push_back(Key(SDL_KEYDOWN, SDL_SCANCODE_X));
	events.push_back(Text("x"));
	events.push_back(Key(SDL_KEYUP, SDL_SCANCODE_X));
	Frame(events);
	Frames(6);
	EXPECT_STREQ(_console->GetInput(), "ax");
}

TEST_F(GuiKeyTaps, AReturnTappedWithinOneFrameRunsTheLine)
{
	auto events = std::vector<SDL_Event> { Text("help") };
	const auto enter = Tap(SDL_SCANCODE_RETURN);
	events.insert(events.end(), enter.begin(), enter.end());
	Frame(events);
	Frames(2);
	ASSERT_FALSE(_console->GetHistory().empty());
	EXPECT_EQ(_console->GetHistory().back(), "help");
	EXPECT_STREQ(_console->GetInput(), "");
	const auto& items = _console->GetItems();
	EXPECT_NE(std::find(items.begin(), items.end(), "Commands:"), items.end());
}

} // namespace
