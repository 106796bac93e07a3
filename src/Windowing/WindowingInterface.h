#pragma once
// The game's one window: its native handles for the rendering layer, its SDL id
// (to recognise its own events), its size and its display mode.

#include <cstdint>
#include <glm/vec2.hpp>

struct SDL_Window;

namespace velmorand::windowing
{

// Stored as the command-line words "windowed", "fullscreen" and "borderless".
enum class DisplayMode : uint8_t
{
	Windowed = 0,
	Fullscreen = 1,
	Borderless = 2,
};

struct NativeHandles
{
	void* nativeWindow;
	void* nativeDisplay; // null where the window system has no display handle
};

class WindowingInterface
{
public:
	[[nodiscard]] virtual SDL_Window* GetWindow() const = 0;
	[[nodiscard]] virtual NativeHandles GetNativeHandles() const = 0;
	[[nodiscard]] virtual uint32_t GetWindowId() const = 0;
	// Width and height in screen units.
	[[nodiscard]] virtual glm::ivec2 GetSize() const = 0;
	[[nodiscard]] virtual float GetAspectRatio() const = 0;
	virtual void SetDisplayMode(DisplayMode displayMode) = 0;

protected:
	// Implementations are held by shared pointers made for the concrete class;
	// a protected destructor keeps anyone from deleting through the interface.
	~WindowingInterface() = default;
};

} // namespace velmorand::windowing
