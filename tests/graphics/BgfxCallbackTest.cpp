/*
 * Checks what the bgfx callback writes to the graphics log and to disk, and what it throws, when
 * it is called as the renderer would call it. The fixture sets up the loggers and holds a new
 * callback for each test; a LogCapture on the stack collects the lines that the test then
 * searches. Screenshots are judged by the log line and mostly by the file as well, the other calls
 * by the log, the exception or the returned value.
 */
#include "Graphics/BgfxCallback.h"

#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <cstdarg>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace velmorand::graphics
{
namespace
{
using velmorand::testing::LogCapture;

class BgfxCallbackTest : public ::testing::Test
{
protected:
	void SetUp() override { velmorand::testing::EnsureLoggers(); }

	// traceVargs takes a va_list, which has to be started inside a variadic function, so this
	// stands between the tests and the callback.
	void Trace(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		callback.traceVargs("layer.cpp", 12, format, args);
		va_end(args);
	}

	BgfxCallback callback;
};

TEST_F(BgfxCallbackTest, ScreenshotOnlyForPngPaths)
{
	velmorand::testing::TempDir dir;
	// 2 x 2 BGRA rows with 4 bytes of padding each, bottom row first.
	const std::vector<uint8_t> pixels = { 0,   0, 255, 255, 0, 255, 0, 255, 9, 9, 9, 9,
		                                  255, 0, 0,   255, 0, 0,   0, 255, 9, 9, 9, 9 };
	struct Case
	{
		std::string name;
		std::string logged;
		bool written;
	};
	const std::string unwritable = (dir / "missing" / "shot.png").string();
	// The extension decides, without regard to case: PNG is written and jpg is not. A name without
	// one leaves the extension empty, hence the two spaces after the colon.
	const Case cases[] = {
		{ "shot.png", "[info] Screenshot (2x2) saved at " + (dir / "shot.png").string(), true },
		{ "shot.jpg", "[warning] Not Implemented: .jpg screenshot (2x2) requested at " + (dir / "shot.jpg").string(),
		  false },
		{ "shot.PNG", "[info] Screenshot (2x2) saved at " + (dir / "shot.PNG").string(), true },
		{ "shot", "[warning] Not Implemented:  screenshot (2x2) requested at " + (dir / "shot").string(), false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		LogCapture log("graphics");
		const std::string path = (dir / c.name).string();
		// The pitch of 12 is 2 x 4 bytes of pixels plus 4 of padding, and two such rows make the
		// 24 bytes passed as the size.
		callback.screenShot(path.c_str(), 2, 2, 12, pixels.data(), static_cast<uint32_t>(pixels.size()), true);
		EXPECT_TRUE(log.Contains("[info] Taking a screenshot...")) << log.Text();
		EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
		EXPECT_EQ(std::filesystem::exists(path), c.written);
	}
	const auto png = velmorand::testing::ReadBytes(dir / "shot.png");
	ASSERT_GT(png.size(), 8u);
	EXPECT_EQ(png[1], 'P');

	LogCapture log("graphics");
	callback.screenShot(unwritable.c_str(), 2, 2, 12, pixels.data(), static_cast<uint32_t>(pixels.size()), true);
	EXPECT_TRUE(
	    log.Contains("[error] Failed to save Screenshot (2x2) at " + unwritable + ": No such file or directory"))
	    << log.Text();
}

TEST_F(BgfxCallbackTest, AScreenshotThatDoesNotFitIsNotReportedSaved)
{
	if (!std::filesystem::exists("/dev/full"))
	{
		GTEST_SKIP() << "no /dev/full";
	}
	// /dev/full opens and takes no byte, as a full disk does.
	velmorand::testing::TempDir dir;
	const auto path = dir / "full.png";
	// The link gives /dev/full a name ending in .png, without which the callback would not try to
	// write.
	std::filesystem::create_symlink("/dev/full", path);
	const std::vector<uint8_t> pixels(2 * 2 * 4, 128);
	LogCapture log("graphics");
	callback.screenShot(path.c_str(), 2, 2, 8, pixels.data(), static_cast<uint32_t>(pixels.size()), false);
	EXPECT_TRUE(log.Contains("[error] Failed to save Screenshot (2x2) at " + path.string() +
	                         ": No space left on device"))
	    << log.Text();
	// So small an image can wait in a write buffer until it is flushed or closed, so success may
	// be logged only after that.
	EXPECT_FALSE(log.Contains("saved")) << log.Text();
}

TEST_F(BgfxCallbackTest, FatalLogsTwiceAndThrowsTheWholeText)
{
	LogCapture log("graphics");
	try
	{
		callback.fatal("renderer_gl.cpp", 42, rhi::Fatal::InvalidShader, "link failed");
		FAIL() << "no exception";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "bgfx: renderer_gl.cpp:42: FATAL (InvalidShader): link failed");
	}
	// The second line lacks the bgfx prefix and the position, so neither check can be met by the
	// other's line.
	EXPECT_TRUE(log.Contains("[critical] bgfx: renderer_gl.cpp:42: FATAL (InvalidShader): link failed"));
	EXPECT_TRUE(log.Contains("[critical] FATAL (InvalidShader): link failed"));
}

TEST_F(BgfxCallbackTest, TraceFormatsAndReportsOnlyEmptyResults)
{
	LogCapture log("graphics");
	Trace("\n");
	Trace("%s", std::string(20000, 'x').c_str()); // longer than the first buffer
	Trace("value %d\n", 7);
	EXPECT_EQ(log.Text(), "");
	// An empty result is reported with the format string, as there is no text to show; the lone
	// newline above does not count as empty.
	Trace("%s", "");
	EXPECT_TRUE(log.Contains("[error] bgfx: failed to format message: %s")) << log.Text();
}

TEST_F(BgfxCallbackTest, VideoCaptureIsNotImplemented)
{
	LogCapture log("graphics");
	callback.captureBegin(640, 480, 2560, rhi::TextureFormat::BGRA8, false);
	callback.captureFrame(nullptr, 0);
	callback.captureEnd();
	EXPECT_TRUE(log.Contains("[warning] Not Implemented: Video Capture Begin (640x480) requested"));
	EXPECT_TRUE(log.Contains("[warning] Not Implemented: Video Capture Frame requested"));
	EXPECT_TRUE(log.Contains("[warning] Not Implemented: Video Capture End requested"));
	EXPECT_EQ(callback.cacheReadSize(1), 0u);
	EXPECT_FALSE(callback.cacheRead(1, nullptr, 0));
}

} // namespace
} // namespace velmorand::graphics
