// The sanitized game run on its own, not through a test program: its leak check leaves
// out what the test programs' leaves out (the GL driver's own allocations, by name),
// so that a run that draws ends as it played.

#include "e2e/SampleGame.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{

TEST(GameLeakCheck, AnOpenGLRunEndsWithoutAReport)
{
#if defined(__SANITIZE_ADDRESS__)
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto log = dir / "velmorand.log";
	const auto shot = dir / "frame.png";
	RunOptions options;
	options.workingDirectory = dir.Path();
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	// The sanitizers' options as a user's shell has them: none.
	options.unsetEnv = { "ASAN_OPTIONS", "LSAN_OPTIONS" };
	options.timeoutMs = 120000;
	const auto run = RunProgram(ProgramPath("velmorand"),
	                            { "-b", "OpenGL", "-W", "160", "-H", "120", "-g", game.string(), "-l", log.string(),
	                              "-n", "2", "--screenshot-frame", "1", "--screenshot-path", shot.string() },
	                            options);
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(CountOf(run.err, "Sanitizer"), 0u) << run.err;
	EXPECT_EQ(CountOf(run.err, "Suppressions used"), 0u) << run.err;
	// It drew, and the driver was loaded: its frame was read back.
	ASSERT_TRUE(fs::exists(shot)) << run.err;
	EXPECT_GT(fs::file_size(shot), 100u);
#else
	GTEST_SKIP() << "a build without the sanitizers checks no leaks";
#endif
}

} // namespace
