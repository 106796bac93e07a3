// Memory written into after it was freed, through the built game drawing the sample
// game with OpenGL on the software driver: a copy of the game built without the
// sanitizers (their quarantine holds freed memory back, and they see nothing the
// driver's own code writes), with small blocks freed held back and looked at again
// before the C library has them back (freed_watch.so). The driver's threads are held up
// where they wake a condition's waiters, as a busy machine may stop them there: a GL
// object the game gives back while a thread of the driver still finishes with it is
// then written into after its free in nearly every run, where on an idle machine it is
// once in hundreds.

#include "e2e/SampleGame.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{

struct WatchedRun
{
	RunResult result;
	std::vector<std::string> log;
	std::string looked;
};

WatchedRun RunWatched(const fs::path& dir, const std::vector<std::string>& extra)
{
	const auto log = dir / "velmorand.log";
	const auto looked = dir / "looked.txt";
	RunOptions options;
	options.workingDirectory = dir;
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["LD_PRELOAD"] = ProgramPath("freed_watch.so").string();
	options.setEnv["VELMORAND_SLOW_BROADCAST"] = "200";
	options.setEnv["VELMORAND_FREED_LOOKED"] = looked.string();
	options.timeoutMs = 120000;
	std::vector<std::string> args = { "-g", SampleGame().string(), "-b", "OpenGL", "-l", log.string() };
	args.insert(args.end(), extra.begin(), extra.end());
	WatchedRun run;
	run.result = RunProgram(ProgramPath(VELMORAND_UNSANITIZED_GAME), args, options);
	run.log = fs::exists(log) ? LogLines(log) : std::vector<std::string>();
	run.looked = fs::exists(looked) ? ReadText(looked) : std::string();
	return run;
}

// The lines the watch says, if any.
std::vector<std::string> WatchLines(const std::string& err)
{
	std::vector<std::string> lines;
	size_t from = 0;
	while (from < err.size())
	{
		const size_t end = std::min(err.find('\n', from), err.size());
		const std::string line = err.substr(from, end - from);
		if (line.rfind("freed-watch:", 0) == 0)
		{
			lines.push_back(line);
		}
		from = end + 1;
	}
	return lines;
}

struct Window
{
	const char* name;
	std::vector<std::string> args;
	friend void PrintTo(const Window& window, std::ostream* out) { *out << window.name; }
};

class FreedMemory : public ::testing::TestWithParam<Window>
{
};

// Start-up's hundreds of frames, each with its GPU timer's stamps and its pieces'
// fences, and then frames of the level: nothing is written into memory after its free,
// and the run ends as it does unwatched.
TEST_P(FreedMemory, NothingTheGameGaveBackIsWrittenInto)
{
	for (int attempt = 0; attempt < 3; ++attempt)
	{
		TempDir dir;
		const WatchedRun run = RunWatched(dir.Path(), GetParam().args);
		ASSERT_EQ(WatchLines(run.result.err), std::vector<std::string> {}) << "run " << attempt;
		ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
		ASSERT_FALSE(run.log.empty());
		EXPECT_NE(run.log.front().find("A new run of velmorand begins"), std::string::npos) << run.log.front();
		// The watch looked at what was freed: a run it did not watch shows nothing.
		ASSERT_EQ(run.looked.rfind("looked at ", 0), 0u) << run.looked;
		EXPECT_GT(std::stoull(run.looked.substr(10)), 10000u) << run.looked;
	}
}

INSTANTIATE_TEST_SUITE_P(Windows, FreedMemory,
                         ::testing::Values(Window { "Small", { "-W", "160", "-H", "120", "-n", "3" } },
                                           Window { "AsANewUserRunsIt", { "-n", "20" } }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
