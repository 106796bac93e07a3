/*
 * Answers window queries with the pointer and size given at construction, so resizing the SDL
 * window later changes neither GetSize nor the aspect ratio.
 */
#pragma once
// The window service over a test window, for renderers made on OpenGL.

#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <glm/vec2.hpp>

namespace velmorand::testing
{

class TestWindowing final : public windowing::WindowingInterface
{
public:
	TestWindowing(SDL_Window* window, glm::ivec2 size) : _window(window), _size(size) {}
	[[nodiscard]] SDL_Window* GetWindow() const override { return _window; }
	[[nodiscard]] windowing::NativeHandles GetNativeHandles() const override { return { _window, nullptr }; }
	[[nodiscard]] uint32_t GetWindowId() const override { return 1; }
	[[nodiscard]] glm::ivec2 GetSize() const override { return _size; }
	[[nodiscard]] float GetAspectRatio() const override
	{
		return static_cast<float>(_size.x) / static_cast<float>(_size.y);
	}
	void SetDisplayMode(windowing::DisplayMode) override {}

private:
	// Borrowed: nothing here destroys it, so whoever made the window must keep it alive longer
	// than this service.
	SDL_Window* _window;
	glm::ivec2 _size;
};

} // namespace velmorand::testing
