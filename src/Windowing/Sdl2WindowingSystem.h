#pragma once
// The game window on SDL2. Owns the SDL window and destroys it when it goes.

#include "Windowing/WindowingInterface.h"

#include <string>

namespace velmorand::windowing
{

class Sdl2WindowingSystem final : public WindowingInterface
{
public:
	// Initialises SDL's video and timer subsystems unless something already
	// initialised SDL, then opens the window. extraFlags are added to the flags of
	// the display mode (a graphics API flag such as SDL_WINDOW_OPENGL).
	// Throws std::runtime_error when SDL or the window cannot be set up.
	Sdl2WindowingSystem(const std::string& title, int width, int height, DisplayMode displayMode, uint32_t extraFlags);
	~Sdl2WindowingSystem();
	Sdl2WindowingSystem(const Sdl2WindowingSystem&) = delete;
	Sdl2WindowingSystem& operator=(const Sdl2WindowingSystem&) = delete;

	[[nodiscard]] SDL_Window* GetWindow() const override { return _window; }
	[[nodiscard]] NativeHandles GetNativeHandles() const override;
	[[nodiscard]] uint32_t GetWindowId() const override;
	[[nodiscard]] glm::ivec2 GetSize() const override;
	// With a zero height (a minimised window on some systems) the last good ratio
	// is returned, 1.0 before any, so projections never become infinite.
	[[nodiscard]] float GetAspectRatio() const override;
	// Fullscreen and Borderless both switch to desktop fullscreen; exclusive
	// fullscreen is only used when the window is created in Fullscreen mode.
	void SetDisplayMode(DisplayMode displayMode) override;

	// The SDL window flags a window of this mode is created with, before the extra flags.
	[[nodiscard]] static uint32_t WindowFlags(DisplayMode displayMode);

private:
	SDL_Window* _window = nullptr;
	mutable float _lastAspectRatio = 1.0f;
};

} // namespace velmorand::windowing
