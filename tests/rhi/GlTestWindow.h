#pragma once
// A hidden SDL window with an OpenGL-capable surface for the GL suites
// (SDL_VIDEODRIVER=offscreen gives Mesa's llvmpipe without a display), and a
// callback that keeps the screenshots it is handed.

#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <velmorand/rhi/Callback.h>

namespace velmorand::testing
{

class GlTestWindow
{
public:
	GlTestWindow(int width, int height)
	{
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			return;
		}
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		_window = SDL_CreateWindow("velmorand test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
		                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	}
	~GlTestWindow()
	{
		if (_window != nullptr)
		{
			SDL_DestroyWindow(_window);
		}
		// SDL stays initialised: unloading the GL driver would hide what it allocated
		// from the leak checker's suppressions.
	}
	GlTestWindow(const GlTestWindow&) = delete;
	GlTestWindow& operator=(const GlTestWindow&) = delete;

	[[nodiscard]] SDL_Window* Get() const { return _window; }

private:
	SDL_Window* _window = nullptr;
};

struct Shot
{
	std::string path;
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t pitch = 0;
	bool yflip = false;
	std::vector<uint8_t> bgra;

	// BGRA of the pixel at (x, y), y counted from the top of the image.
	[[nodiscard]] uint32_t At(uint32_t x, uint32_t y) const
	{
		const uint32_t row = yflip ? height - 1 - y : y;
		const uint8_t* p = bgra.data() + size_t { row } * pitch + size_t { x } * 4;
		return uint32_t { p[2] } << 24 | uint32_t { p[1] } << 16 | uint32_t { p[0] } << 8 | p[3]; // as 0xRRGGBBAA
	}
};

class RecordingCallback : public rhi::CallbackI
{
public:
	void fatal(const char* filePath, uint16_t line, rhi::Fatal code, const char* str) override
	{
		fatals.push_back({ code, std::string(filePath) + ":" + std::to_string(line) + " " + str });
	}
	void traceVargs(const char*, uint16_t, const char*, va_list) override {}
	void profilerBegin(const char*, uint32_t, const char*, uint16_t) override {}
	void profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) override {}
	void profilerEnd() override {}
	uint32_t cacheReadSize(uint64_t) override { return 0; }
	bool cacheRead(uint64_t, void*, uint32_t) override { return false; }
	void cacheWrite(uint64_t, const void*, uint32_t) override {}
	void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
	                uint32_t size, bool yflip) override
	{
		Shot shot { filePath, width, height, pitch, yflip, {} };
		shot.bgra.resize(size);
		std::memcpy(shot.bgra.data(), data, size);
		shots.push_back(std::move(shot));
	}
	void captureBegin(uint32_t, uint32_t, uint32_t, rhi::TextureFormat, bool) override {}
	void captureEnd() override {}
	void captureFrame(const void*, uint32_t) override {}

	std::vector<std::pair<rhi::Fatal, std::string>> fatals;
	std::vector<Shot> shots;
};

} // namespace velmorand::testing
