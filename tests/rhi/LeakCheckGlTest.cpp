// The leak check at the end of a GL test program: what the project's code loses is
// reported whatever the GL driver did, and what the driver keeps or loses is not.
// Each case is this program again, running only the child below.

#include "fixtures/TestSupport.h"
#include "rhi/GlTestWindow.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{
namespace
{

using velmorand::testing::CountOf;
using velmorand::testing::GlTestWindow;

// Loses a block of 77 bytes: the project's own leak, in a frame of its own name.
[[gnu::noinline]] void LeakOnPurpose()
{
	auto* lost = static_cast<volatile char*>(std::malloc(77));
	lost[0] = 1;
}

// Run only by the test below: a context made, a frame drawn and all shut down, as every
// GL suite does; then the leak when asked for.
TEST(LeakCheckGl, DISABLED_AContextAndALeakWhenAsked)
{
	{
		GlTestWindow window(64, 64);
		ASSERT_NE(window.Get(), nullptr) << SDL_GetError();
		Init desc;
		desc.type = RendererType::OpenGL;
		desc.platformData.nwh = window.Get();
		desc.resolution.width = 64;
		desc.resolution.height = 64;
		ASSERT_TRUE(init(desc));
		setViewClear(0, kClearColor, 0x336699ff);
		touch(0);
		frame();
		shutdown();
	}
	if (std::getenv("VELMORAND_LEAK_ON_PURPOSE") != nullptr)
	{
		LeakOnPurpose();
	}
}

#if defined(__SANITIZE_ADDRESS__)
velmorand::testing::RunResult RunChild(bool leak, bool bare)
{
	velmorand::testing::RunOptions options;
	if (leak)
	{
		options.setEnv["VELMORAND_LEAK_ON_PURPOSE"] = "1";
	}
	if (bare)
	{
		// Neither the suppressions nor the driver kept loaded: the check as it was.
		options.setEnv["LSAN_OPTIONS"] = "suppressions=";
		options.setEnv["VELMORAND_GL_DRIVER_UNLOADED"] = "1";
	}
	options.timeoutMs = 120000;
	return velmorand::testing::RunProgram(
	    std::filesystem::read_symlink("/proc/self/exe"),
	    { "--gtest_also_run_disabled_tests", "--gtest_filter=LeakCheckGl.DISABLED_AContextAndALeakWhenAsked" },
	    options);
}
#endif

TEST(LeakCheckGl, TheProjectsLeakIsReportedAndTheDriversAreNot)
{
#if defined(__SANITIZE_ADDRESS__)
	const auto clean = RunChild(false, false);
	EXPECT_EQ(clean.exitCode, 0) << clean.err;
	EXPECT_EQ(CountOf(clean.err, "LeakSanitizer"), 0u) << clean.err;

	const auto leaked = RunChild(true, false);
	EXPECT_NE(leaked.exitCode, 0);
	EXPECT_EQ(CountOf(leaked.err, "ERROR: LeakSanitizer: detected memory leaks"), 1u) << leaked.err;
	EXPECT_EQ(CountOf(leaked.err, "Direct leak of 77 byte(s) in 1 object(s) allocated from:"), 1u) << leaked.err;
	EXPECT_EQ(CountOf(leaked.err, "LeakOnPurpose"), 1u) << leaked.err;
	EXPECT_EQ(CountOf(leaked.err, " leak of "), 1u) << "only the project's own leak: " << leaked.err;

	// Where the driver loses memory on this processor, the check as it was reports it:
	// that is what the suppressions and the loaded driver leave out above.
	const auto bare = RunChild(false, true);
	if (bare.exitCode != 0)
	{
		EXPECT_NE(CountOf(bare.err, "ERROR: LeakSanitizer: detected memory leaks"), 0u) << bare.err;
		EXPECT_EQ(CountOf(bare.err, "LeakOnPurpose"), 0u) << bare.err;
	}
	RecordProperty("driver_leaks_without_the_suppressions", std::to_string(CountOf(bare.err, " leak of ")));
#else
	GTEST_SKIP() << "a build without the sanitizers checks no leaks";
#endif
}

} // namespace
} // namespace velmorand::rhi
