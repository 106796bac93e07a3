/*
 * Turns the rendering layer's fatal errors into log lines and an exception, and its screenshot
 * pixels into PNG files. Messages go to the "graphics" logger, looked up at each use and tested
 * for null, so the callbacks also work without it. screenShot appends an outcome to a list that
 * TakeScreenshotOutcomes hands over and empties; an empty failure text there stands for a saved
 * file. The profiler hooks do nothing, the shader cache always answers as empty, and video capture
 * just warns.
 */
#include "Graphics/BgfxCallback.h"

#include "Common/StringUtils.h"
#include "Graphics/PngFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::graphics
{
namespace
{
std::shared_ptr<spdlog::logger> Logger()
{
	// spdlog::get returns null when no logger of that name is registered, which is why callers
	// test the result.
	return spdlog::get("graphics");
}

const char* CodeName(rhi::Fatal code)
{
	static constexpr std::array<const char*, 5> kNames = { "DebugCheck", "InvalidShader", "UnableToInitialize",
		                                                   "UnableToCreateTexture", "DeviceLost" };
	const auto index = static_cast<size_t>(code);
	// The value is the index, so the table must keep the order of rhi::Fatal: 4 gives
	// "DeviceLost", while 5 is past the end and gives "Unknown".
	return index < kNames.size() ? kNames[index] : "Unknown";
}

} // namespace

void BgfxCallback::fatal(const char* filePath, uint16_t line, rhi::Fatal code, const char* str)
{
	const char* codeName = CodeName(code);
	if (auto logger = Logger())
	{
		SPDLOG_LOGGER_CRITICAL(logger, "bgfx: {}:{}: FATAL ({}): {}", filePath, line, codeName, str);
		// The macro above records this source line as the origin; this call records the layer's
		// own file and line instead.
		logger->log(spdlog::source_loc { filePath, line, "" }, spdlog::level::critical, "FATAL ({}): {}", codeName,
		            str);
	}
	// Thrown after the logging, so the log has the message whatever a caller does with the
	// exception.
	throw std::runtime_error(std::string("bgfx: ") + filePath + ":" + std::to_string(line) + ": FATAL (" + codeName +
	                         "): " + str);
}

void BgfxCallback::traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList)
{
	std::array<char, 8192> buffer;
	va_list first;
	// vsnprintf uses up the list it is given, so each pass works on a copy and argList stays fit
	// for a second one. Each va_copy needs its va_end.
	va_copy(first, argList);
	int length = std::vsnprintf(buffer.data(), buffer.size(), format, first);
	va_end(first);
	std::string text;
	// The returned length leaves out the terminator: a text of 8192 characters needs 8193 bytes,
	// so equality already means it was cut.
	if (length >= static_cast<int>(buffer.size()))
	{
		// Too long for the buffer: again, into one of exactly the right size, with
		// a fresh copy of the arguments.
		std::vector<char> large(static_cast<size_t>(length) + 1);
		va_list second;
		va_copy(second, argList);
		length = std::vsnprintf(large.data(), large.size(), format, second);
		va_end(second);
		if (length > 0)
		{
			text.assign(large.data(), static_cast<size_t>(length));
		}
	}
	else if (length > 0)
	{
		text.assign(buffer.data(), static_cast<size_t>(length));
	}
	if (length <= 0)
	{
		if (auto logger = Logger())
		{
			logger->log(spdlog::source_loc { filePath, line, "" }, spdlog::level::err,
			            "bgfx: failed to format message: {}", format);
		}
		return;
	}
	if (!text.empty() && text.back() == '\n')
	{
		text.pop_back();
	}
	// The layer's trace text is not wanted in the log.
}

void BgfxCallback::profilerBegin(const char*, uint32_t, const char*, uint16_t) {}

void BgfxCallback::profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) {}

void BgfxCallback::profilerEnd() {}

uint32_t BgfxCallback::cacheReadSize(uint64_t)
{
	// Zero bytes says there is no entry, in keeping with cacheRead's false and with cacheWrite,
	// which drops what it is given.
	return 0;
}

bool BgfxCallback::cacheRead(uint64_t, void*, uint32_t)
{
	return false;
}

void BgfxCallback::cacheWrite(uint64_t, const void*, uint32_t) {}

void BgfxCallback::screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                              uint32_t size, bool yflip)
{
	auto logger = Logger();
	if (logger)
	{
		SPDLOG_LOGGER_INFO(logger, "Taking a screenshot...");
	}
	// Added before any check, so the early returns below leave an outcome too. The reference holds
	// because nothing else is appended before the method ends.
	auto& outcome = _screenshotOutcomes.emplace_back(ScreenshotOutcome { filePath, {} });
	const std::string extension = std::filesystem::path(filePath).extension().string();
	// "shot.PNG" is a PNG file too.
	if (ToLower(extension) != ".png")
	{
		outcome.failure =
		    fmt::format("Not Implemented: {} screenshot ({}x{}) requested at {}", extension, width, height, filePath);
		if (logger)
		{
			SPDLOG_LOGGER_WARN(logger, "{}", outcome.failure);
		}
		return;
	}
	std::string failure;
	// Multiplied in 64 bits, so that a large pitch and height cannot wrap and pass. Rows may be
	// padded but need 4 bytes a pixel: 100x50 with a pitch of 512 needs at least 25600 bytes. The
	// loops below rely on this to stay within data.
	if (uint64_t { pitch } * height > size || pitch < uint64_t { width } * 4)
	{
		failure = "fewer pixels than the size says";
	}
	else
	{
		// BGRA rows to RGBA rows, top row first.
		std::vector<uint8_t> rgba(size_t { width } * height * 4);
		const auto* src = static_cast<const uint8_t*>(data);
		for (uint32_t y = 0; y < height; ++y)
		{
			// A flipped image has its bottom row first: with a height of 50, y = 0 reads row 49
			// and y = 49 reads row 0. The source steps by pitch and the output by width * 4, which
			// drops the padding.
			const uint8_t* row = src + size_t { pitch } * (yflip ? height - 1 - y : y);
			uint8_t* out = rgba.data() + size_t { width } * 4 * y;
			for (uint32_t x = 0; x < width; ++x)
			{
				// Red and blue change places: the bytes 10, 20, 30, 255 become 30, 20, 10, 255.
				out[4 * x + 0] = row[4 * x + 2];
				out[4 * x + 1] = row[4 * x + 1];
				out[4 * x + 2] = row[4 * x + 0];
				out[4 * x + 3] = row[4 * x + 3];
			}
		}
		failure = WritePngFile(filePath, width, height, rgba.data());
	}
	// Both the size check and the PNG writer report through this text; empty means success.
	if (!failure.empty())
	{
		outcome.failure = ScreenshotFailure(width, height, filePath, failure);
		if (logger)
		{
			SPDLOG_LOGGER_ERROR(logger, "{}", outcome.failure);
		}
		return;
	}
	if (logger)
	{
		SPDLOG_LOGGER_INFO(logger, "Screenshot ({}x{}) saved at {}", width, height, filePath);
	}
}

std::string ScreenshotFailure(uint32_t width, uint32_t height, const std::string& path, const std::string& reason)
{
	return fmt::format("Failed to save Screenshot ({}x{}) at {}: {}", width, height, path, reason);
}

std::vector<ScreenshotOutcome> BgfxCallback::TakeScreenshotOutcomes()
{
	// The exchange leaves the member empty, so each outcome is handed over once.
	return std::exchange(_screenshotOutcomes, {});
}

void BgfxCallback::captureBegin(uint32_t width, uint32_t height, uint32_t, rhi::TextureFormat, bool)
{
	if (auto logger = Logger())
	{
		SPDLOG_LOGGER_WARN(logger, "Not Implemented: Video Capture Begin ({}x{}) requested", width, height);
	}
}

void BgfxCallback::captureEnd()
{
	if (auto logger = Logger())
	{
		SPDLOG_LOGGER_WARN(logger, "Not Implemented: Video Capture End requested");
	}
}

void BgfxCallback::captureFrame(const void*, uint32_t)
{
	if (auto logger = Logger())
	{
		SPDLOG_LOGGER_WARN(logger, "Not Implemented: Video Capture Frame requested");
	}
}

} // namespace velmorand::graphics
