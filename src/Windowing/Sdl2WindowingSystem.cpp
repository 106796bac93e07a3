#include "Windowing/Sdl2WindowingSystem.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#if !defined(__linux__)
#include <SDL_syswm.h>
#endif

#include <iostream>
#include <stdexcept>
#include <string>

namespace velmorand::windowing
{

namespace
{

// Tools and tests may run without the game's loggers.
std::shared_ptr<spdlog::logger> GraphicsLogger()
{
	return spdlog::get("graphics");
}

std::string SdlError()
{
	return SDL_GetError();
}

// Without a display SDL falls back to a driver that shows nothing, and a windowed run
// would go on unseen with exit 0. Asked for (SDL_VIDEODRIVER), that is what the user wants.
void SayWhenTheWindowIsUnseen()
{
	const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
	const char* taken = SDL_GetCurrentVideoDriver();
	if ((asked != nullptr && *asked != '\0') || taken == nullptr)
	{
		return;
	}
	const std::string driver = taken;
	if (driver != "offscreen" && driver != "dummy")
	{
		return;
	}
	const auto message = fmt::format("No display could be opened: SDL took its {} video driver, so the window is "
	                                 "not shown (SDL_VIDEODRIVER={} asks for that)",
	                                 driver, driver);
	if (auto logger = GraphicsLogger())
	{
		SPDLOG_LOGGER_WARN(logger, "{}", message);
	}
	std::cerr << message << std::endl;
}

} // namespace

uint32_t Sdl2WindowingSystem::WindowFlags(DisplayMode displayMode)
{
	constexpr uint32_t windowed = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_RESIZABLE;
	switch (displayMode)
	{
	case DisplayMode::Fullscreen:
		return windowed | SDL_WINDOW_FULLSCREEN;
	case DisplayMode::Borderless:
		return windowed | SDL_WINDOW_FULLSCREEN_DESKTOP;
	case DisplayMode::Windowed:
		break;
	}
	return windowed; // any other value counts as Windowed
}

Sdl2WindowingSystem::Sdl2WindowingSystem(const std::string& title, int width, int height, DisplayMode displayMode,
                                         uint32_t extraFlags)
{
	SDL_version compiled;
	SDL_version linked;
	SDL_VERSION(&compiled);
	SDL_GetVersion(&linked);
	if (auto logger = GraphicsLogger())
	{
		SPDLOG_LOGGER_INFO(logger, "Initializing SDL...");
		SPDLOG_LOGGER_INFO(logger, "SDL Version/Compiled {}.{}.{}", compiled.major, compiled.minor, compiled.patch);
		SPDLOG_LOGGER_INFO(logger, "SDL Version/Linked {}.{}.{}", linked.major, linked.minor, linked.patch);
	}

	// A harness (or a second window) may have initialised SDL already.
	if (SDL_WasInit(0) == 0)
	{
		SDL_SetMainReady();
		if (SDL_Init(0) != 0)
		{
			throw std::runtime_error("Could not initialize SDL: " + SdlError());
		}
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			throw std::runtime_error("Could not initialize SDL Video Subsystem: " + SdlError());
		}
		if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
		{
			throw std::runtime_error("Could not initialize SDL Timer Subsystem: " + SdlError());
		}
	}

	SayWhenTheWindowIsUnseen();

	SDL_ShowCursor(SDL_DISABLE);
	// The rendering layer creates its own graphics context.
	SDL_SetHint("SDL_VIDEO_EXTERNAL_CONTEXT", "1");

	const uint32_t flags = WindowFlags(displayMode) | extraFlags;
	_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
	if (_window == nullptr)
	{
		const std::string error = SdlError();
		if (auto logger = GraphicsLogger())
		{
			SPDLOG_LOGGER_ERROR(logger, "Failed to create SDL2 window: '{}'", error);
		}
		throw std::runtime_error("Failed creating SDL2 window: " + error);
	}
}

Sdl2WindowingSystem::~Sdl2WindowingSystem()
{
	SDL_DestroyWindow(_window);
}

NativeHandles Sdl2WindowingSystem::GetNativeHandles() const
{
#if defined(__linux__)
	// The OpenGL rendering layer draws through SDL's own GL context, so it takes
	// the SDL window itself; this also works with drivers that have no native
	// window at all (offscreen, KMS/DRM).
	return { _window, nullptr };
#else
	SDL_SysWMinfo wmi;
	SDL_VERSION(&wmi.version);
	if (!SDL_GetWindowWMInfo(_window, &wmi))
	{
		throw std::runtime_error("Failed getting native window info: " + SdlError());
	}
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
	if (wmi.subsystem == SDL_SYSWM_WINDOWS)
	{
		return { wmi.info.win.window, nullptr };
	}
#endif
	throw std::runtime_error("Unsupported platform or window manager: " +
	                         std::to_string(static_cast<int>(wmi.subsystem)));
#endif
}

uint32_t Sdl2WindowingSystem::GetWindowId() const
{
	return SDL_GetWindowID(_window);
}

glm::ivec2 Sdl2WindowingSystem::GetSize() const
{
	glm::ivec2 size { 0, 0 };
	SDL_GetWindowSize(_window, &size.x, &size.y);
	return size;
}

float Sdl2WindowingSystem::GetAspectRatio() const
{
	const glm::ivec2 size = GetSize();
	if (size.y != 0)
	{
		_lastAspectRatio = static_cast<float>(size.x) / static_cast<float>(size.y);
	}
	return _lastAspectRatio;
}

void Sdl2WindowingSystem::SetDisplayMode(DisplayMode displayMode)
{
	const uint32_t flag = displayMode == DisplayMode::Fullscreen || displayMode == DisplayMode::Borderless
	                          ? SDL_WINDOW_FULLSCREEN_DESKTOP
	                          : 0;
	if (SDL_SetWindowFullscreen(_window, flag) != 0)
	{
		throw std::runtime_error("SDL_SetWindowFullscreen Error: " + SdlError());
	}
}

} // namespace velmorand::windowing
