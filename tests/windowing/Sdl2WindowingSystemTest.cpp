/*
 * Checks the SDL2 windowing class against SDL itself: tests open a window through Open, then ask
 * SDL about its flags, hints, subsystems and cursor and compare the answers with the class's own.
 * SDL's state is global to the process, so the fixture shuts it down around each test. The
 * remaining tests make construction fail and compare the exception, and for a failed window also
 * the log, with SDL's error text. A video driver able to open windows has to be available.
 */
#include "Windowing/Sdl2WindowingSystem.h"

#include "fixtures/LogCapture.h"

#include <SDL.h>
#include <cstdlib>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace velmorand;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using windowing::DisplayMode;
using windowing::Sdl2WindowingSystem;

namespace
{

// Every test starts with SDL shut down, as the program does before its window.
class Sdl2WindowingSystemTest : public ::testing::Test
{
protected:
	// Clearing the hints matters to the tests that look for SDL_VIDEO_EXTERNAL_CONTEXT: a value
	// found there must have been set after this point.
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		SDL_Quit();
		SDL_ClearHints();
	}
	// Windows are locals of the test bodies, so they are destroyed before SDL is shut down here.
	void TearDown() override { SDL_Quit(); }

	// 1280 x 1024 is what the aspect ratio of 1.25 in the tests rests on. If the constructor
	// throws, the exception passes through to the caller.
	static std::unique_ptr<Sdl2WindowingSystem> Open(DisplayMode mode = DisplayMode::Windowed, uint32_t extraFlags = 0)
	{
		return std::make_unique<Sdl2WindowingSystem>("velmorand", 1280, 1024, mode, extraFlags);
	}
};

// The macro yields the version of the headers and SDL_GetVersion that of the loaded library. They
// can differ, so the expected text is put together at run time.
std::string VersionLines()
{
	SDL_version compiled;
	SDL_version linked;
	SDL_VERSION(&compiled);
	SDL_GetVersion(&linked);
	return fmt::format("[info] Initializing SDL...\n"
	                   "[info] SDL Version/Compiled {}.{}.{}\n"
	                   "[info] SDL Version/Linked {}.{}.{}\n",
	                   compiled.major, compiled.minor, compiled.patch, linked.major, linked.minor, linked.patch);
}

// Desktop fullscreen is 0x1001 and includes the plain fullscreen bit 0x0001, so comparing the
// masked value tells the two apart, where testing for a non-zero result would not.
constexpr uint32_t k_FullscreenBits = SDL_WINDOW_FULLSCREEN_DESKTOP; // both fullscreen bits

} // namespace

TEST_F(Sdl2WindowingSystemTest, OpensWindowAndAnswersAboutIt)
{
	// Has to exist before Open, since the expected lines are written during construction.
	velmorand::testing::LogCapture log("graphics");
	ASSERT_EQ(SDL_WasInit(0), 0u);
	const auto window = Open();

	EXPECT_EQ(log.Text(), VersionLines());
	EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_TIMER), SDL_INIT_VIDEO | SDL_INIT_TIMER);
	ASSERT_NE(window->GetWindow(), nullptr);
	EXPECT_STREQ(SDL_GetWindowTitle(window->GetWindow()), "velmorand");
	EXPECT_EQ(window->GetSize(), glm::ivec2(1280, 1024));
	EXPECT_FLOAT_EQ(window->GetAspectRatio(), 1.25f);
	EXPECT_NE(window->GetWindowId(), 0u);
	EXPECT_EQ(window->GetWindowId(), SDL_GetWindowID(window->GetWindow()));
	EXPECT_EQ(SDL_GetWindowFromID(window->GetWindowId()), window->GetWindow());
	// SDL_QUERY only reads the cursor state; the window must already have hidden the cursor.
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	EXPECT_STREQ(SDL_GetHint("SDL_VIDEO_EXTERNAL_CONTEXT"), "1");

	// The OpenGL layer draws through SDL's context, so it is handed the SDL window.
	const windowing::NativeHandles handles = window->GetNativeHandles();
	EXPECT_EQ(handles.nativeWindow, window->GetWindow());
	EXPECT_EQ(handles.nativeDisplay, nullptr);

	// Resizes behind the class's back, so GetSize and the aspect ratio must come from the live
	// window and not from the constructor's arguments: 800 / 400 = 2.
	SDL_SetWindowSize(window->GetWindow(), 800, 400);
	EXPECT_EQ(window->GetSize(), glm::ivec2(800, 400));
	EXPECT_FLOAT_EQ(window->GetAspectRatio(), 2.0f);
}

TEST_F(Sdl2WindowingSystemTest, AlreadyInitialisedSdlIsLeftAsItIs)
{
	// Starts video without the timer, so the check below can tell whether the constructor ran its
	// own initialisation.
	ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	velmorand::testing::LogCapture log("graphics");
	const auto window = Open();

	// The timer subsystem is only started when the window initialises SDL itself.
	EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER), 0u);
	// The version lines, the hidden cursor and the hint are expected even when SDL was already
	// running.
	EXPECT_EQ(log.Text(), VersionLines());
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	EXPECT_STREQ(SDL_GetHint("SDL_VIDEO_EXTERNAL_CONTEXT"), "1");
	EXPECT_EQ(window->GetSize(), glm::ivec2(1280, 1024));
}

TEST_F(Sdl2WindowingSystemTest, DisplayModesGiveTheirWindowFlags)
{
	struct Case
	{
		DisplayMode mode;
		uint32_t creationFlags;
		uint32_t fullscreenBits;
	};
	// The modes share 0x2220 and differ in the fullscreen bits: plain fullscreen adds 0x0001,
	// borderless adds 0x1001.
	const Case cases[] = {
		{ DisplayMode::Windowed, 0x2220, 0 },
		{ DisplayMode::Fullscreen, 0x2221, SDL_WINDOW_FULLSCREEN },
		{ DisplayMode::Borderless, 0x3221, SDL_WINDOW_FULLSCREEN_DESKTOP },
		{ static_cast<DisplayMode>(7), 0x2220, 0 }, // unknown values count as windowed
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(static_cast<int>(c.mode));
		EXPECT_EQ(Sdl2WindowingSystem::WindowFlags(c.mode), c.creationFlags);
		const auto window = Open(c.mode);
		const uint32_t flags = SDL_GetWindowFlags(window->GetWindow());
		// Only the fullscreen bits and the resizable flag are compared on the live window, because
		// SDL adds state flags of its own, such as shown or focused.
		EXPECT_EQ(flags & k_FullscreenBits, c.fullscreenBits);
		EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
	}
}

TEST_F(Sdl2WindowingSystemTest, SwitchingModesUsesDesktopFullscreen)
{
	const auto window = Open(DisplayMode::Borderless);
	window->SetDisplayMode(DisplayMode::Windowed);
	EXPECT_EQ(SDL_GetWindowFlags(window->GetWindow()) & k_FullscreenBits, 0u);
	window->SetDisplayMode(DisplayMode::Fullscreen);
	// A window created in Fullscreen mode has only the plain bit, as the previous test shows, but
	// switching to that mode later gives desktop fullscreen.
	EXPECT_EQ(SDL_GetWindowFlags(window->GetWindow()) & k_FullscreenBits, SDL_WINDOW_FULLSCREEN_DESKTOP);
	// Fullscreen and Borderless end in the same bits here, so going back to a window first makes
	// the last check depend on the last call.
	window->SetDisplayMode(DisplayMode::Windowed);
	window->SetDisplayMode(DisplayMode::Borderless);
	EXPECT_EQ(SDL_GetWindowFlags(window->GetWindow()) & k_FullscreenBits, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(Sdl2WindowingSystemTest, ExtraFlagsReachTheWindow)
{
	// (A flag that loads no graphics library: the GL driver's own allocations would
	// show up as leaks under the sanitizer once SDL unloads it.)
	const auto window = Open(DisplayMode::Windowed, SDL_WINDOW_BORDERLESS);
	// Taking away the window's frame is separate from DisplayMode::Borderless. 0x2220 does not
	// contain this flag, so it can only have come from the extra argument.
	EXPECT_NE(SDL_GetWindowFlags(window->GetWindow()) & SDL_WINDOW_BORDERLESS, 0u);
}

TEST_F(Sdl2WindowingSystemTest, FailedWindowIsLoggedAndThrown)
{
	velmorand::testing::LogCapture log("graphics");
	// No Metal on this video driver.
	try
	{
		Open(DisplayMode::Windowed, SDL_WINDOW_METAL);
		FAIL() << "no error";
	}
	catch (const std::runtime_error& e)
	{
		// Read after the constructor has thrown, so the comparison holds only if no later SDL call
		// replaced the error in the meantime.
		const std::string sdlError = SDL_GetError();
		// An empty SDL error would let the next check pass without showing that a reason is
		// reported.
		ASSERT_FALSE(sdlError.empty());
		EXPECT_EQ(std::string(e.what()), "Failed creating SDL2 window: " + sdlError);
		EXPECT_THAT(log.Text(), HasSubstr("[error] Failed to create SDL2 window: '" + sdlError + "'\n"));
	}
}

TEST_F(Sdl2WindowingSystemTest, FailedVideoSubsystemIsThrown)
{
	const char* previous = std::getenv("SDL_VIDEODRIVER");
	// A copy is needed because setenv may invalidate the pointer that getenv returned; afterwards
	// that pointer is only compared with null.
	const std::string saved = previous != nullptr ? previous : "";
	// SDL looks at this variable when it starts video, and SetUp has shut SDL down, so the
	// constructor must start it again and meets the unknown driver.
	setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
	try
	{
		Open();
		FAIL() << "no error";
	}
	catch (const std::runtime_error& e)
	{
		EXPECT_THAT(e.what(), StartsWith("Could not initialize SDL Video Subsystem: "));
		// The text must be longer than its prefix, so some reason from SDL has to follow.
		EXPECT_GT(std::string(e.what()).size(), std::string("Could not initialize SDL Video Subsystem: ").size());
	}
	// A variable that was not set before is removed again, not left as an empty string.
	if (previous != nullptr)
	{
		setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
	}
	else
	{
		unsetenv("SDL_VIDEODRIVER");
	}
}
