#pragma once
// The renderer's answers to the rendering layer: fatal errors, trace text,
// screenshots (with what became of each); the shader cache and video capture are
// not offered.

#include "Graphics/ScreenshotOutcome.h"

#include <vector>
#include <velmorand/rhi/Callback.h>

namespace velmorand::graphics
{

class BgfxCallback final : public rhi::CallbackI
{
public:
	~BgfxCallback() override = default;
	// Logs twice and throws std::runtime_error with the whole message.
	void fatal(const char* filePath, uint16_t line, rhi::Fatal code, const char* str) override;
	void traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList) override;
	void profilerBegin(const char* name, uint32_t abgr, const char* filePath, uint16_t line) override;
	void profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line) override;
	void profilerEnd() override;
	uint32_t cacheReadSize(uint64_t id) override;
	bool cacheRead(uint64_t id, void* data, uint32_t size) override;
	void cacheWrite(uint64_t id, const void* data, uint32_t size) override;
	// Writes BGRA8 rows as a PNG when the path ends in ".png", and keeps the outcome.
	void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
	                uint32_t size, bool yflip) override;
	void captureBegin(uint32_t width, uint32_t height, uint32_t pitch, rhi::TextureFormat format, bool yflip) override;
	void captureEnd() override;
	void captureFrame(const void* data, uint32_t size) override;

	// The outcomes of the screenshots handed over since the last call, oldest first.
	// The layer answers within its frame call, on the caller's thread.
	std::vector<ScreenshotOutcome> TakeScreenshotOutcomes();

private:
	std::vector<ScreenshotOutcome> _screenshotOutcomes;
};

} // namespace velmorand::graphics
