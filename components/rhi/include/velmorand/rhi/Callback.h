#pragma once
// What the layer reports back to its user: fatal errors, trace text, profiler
// markers, the shader cache, screenshots and video capture.

#include <cstdarg>
#include <cstdint>
#include <velmorand/rhi/TextureFormat.h>

namespace velmorand::rhi
{

enum class Fatal : uint8_t
{
	DebugCheck,
	InvalidShader,
	UnableToInitialize,
	UnableToCreateTexture,
	DeviceLost,

	Count
};

class CallbackI
{
public:
	virtual ~CallbackI() = default;
	virtual void fatal(const char* filePath, uint16_t line, Fatal code, const char* str) = 0;
	virtual void traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList) = 0;
	virtual void profilerBegin(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
	virtual void profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
	virtual void profilerEnd() = 0;
	virtual uint32_t cacheReadSize(uint64_t id) = 0;
	virtual bool cacheRead(uint64_t id, void* data, uint32_t size) = 0;
	virtual void cacheWrite(uint64_t id, const void* data, uint32_t size) = 0;
	// BGRA8 rows of `pitch` bytes; yflip: the first row is the bottom of the image.
	virtual void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
	                        uint32_t size, bool yflip) = 0;
	virtual void captureBegin(uint32_t width, uint32_t height, uint32_t pitch, TextureFormat format, bool yflip) = 0;
	virtual void captureEnd() = 0;
	virtual void captureFrame(const void* data, uint32_t size) = 0;
};

} // namespace velmorand::rhi
