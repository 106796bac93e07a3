// Every kind of file the game loads, crafted to make a few bytes stand for much,
// through the real start-up and level load (OpenGL on the offscreen driver): what it
// costs in memory above the same game without it, a quit during its load obeyed
// within a second with the quit line last, its log bounded, and the run played or
// refused as it must be.

#include "Frames.h"
#include "HostileLoads.h"
#include "SampleGame.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

// A child's peak on Linux counts this process's size when it was forked: with no
// quarantine this process stays small, so that the files crafted for earlier rows do
// not show in a later row's peak.
extern "C" const char* __asan_default_options()
{
	return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{

std::vector<HostileLoad> AllLoads()
{
	std::vector<HostileLoad> all;
	for (const auto& rows : { MeshLoads(), PackLoads(), ChallengeLoads(), LevelLoads(), FolderLoads() })
	{
		all.insert(all.end(), rows.begin(), rows.end());
	}
	return all;
}

struct GameRun
{
	RunResult result;
	std::string log;
	Image frame;
};

RunOptions Options(const fs::path& dir)
{
	RunOptions options;
	options.workingDirectory = dir;
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["ALSOFT_LOGFILE"] = (dir / "openal.log").string();
	// Freed memory is not held back, so that the peak is what the game holds; the GL
	// driver keeps allocations to the end that it cannot free.
	options.setEnv["ASAN_OPTIONS"] = k_MeasuredGameSanitizerOptions;
	options.timeoutMs = 300000;
	return options;
}

std::vector<std::string> Arguments(const fs::path& game, const fs::path& log, const char* frames)
{
	return { "-W", "160", "-H", "120", "-g", game.string(), "-l", log.string(), "-n", frames };
}

// One frame of the game in `dir`, and its screenshot: to its end, or as far as
// start-up goes; ended at once (SIGKILL) should it load the row's file more often
// than the row allows.
GameRun RunOnce(const fs::path& dir, const fs::path& game, const HostileLoad* row = nullptr)
{
	const auto log = dir / "velmorand.log";
	const auto shot = dir / "frame.png";
	auto arguments = Arguments(game, log, "1");
	arguments.insert(arguments.end(), { "--screenshot-frame", "0", "--screenshot-path", shot.string() });
	GameRun run;
	auto options = Options(dir);
	std::optional<FileWatch> opens;
	if (row != nullptr && row->mostLoads != 0)
	{
		opens.emplace(game / row->loadedFile, FileWatch::Event::Opened);
		options.signal = SIGKILL;
		options.signalWhen = [&] { return opens->Seen(row->mostLoads + 1); };
	}
	run.result = RunProgram(ProgramPath("velmorand"), arguments, options);
	EXPECT_FALSE(run.result.endAfterSignal.has_value())
	    << "the run loaded " << (row != nullptr ? row->loadedFile : "") << " more than "
	    << (row != nullptr ? row->mostLoads : 0) << " times";
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	run.frame = ReadPng(shot);
	return run;
}

// The sample game without any crafted file, measured once in this program.
const GameRun& Baseline()
{
	static const GameRun baseline = []
	{
		static TempDir dir;
		const auto game = CopySampleGame(dir.Path());
		return RunOnce(dir.Path(), game);
	}();
	return baseline;
}

class LoadBounds : public ::testing::TestWithParam<HostileLoad>
{
};

TEST_P(LoadBounds, AFileCostsWhatItHoldsAndAQuitEndsItsLoad)
{
	const auto& row = GetParam();
	const auto& baseline = Baseline();
	ASSERT_EQ(baseline.result.exitCode, 0) << baseline.result.err;
	ASSERT_GT(baseline.result.peakResidentKiB, 0);

	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto file = row.write(game);

	const auto run = RunOnce(dir.Path(), game, &row);
	EXPECT_FALSE(run.result.timedOut);
	EXPECT_EQ(run.result.exitCode, row.exitCode) << run.result.err;
	if (!row.errHolds.empty())
	{
		EXPECT_NE(run.result.err.find(row.errHolds), std::string::npos) << run.result.err;
	}
	EXPECT_EQ(run.result.err.find("bad_alloc"), std::string::npos) << run.result.err;
	const long extraKiB = run.result.peakResidentKiB - baseline.result.peakResidentKiB;
	EXPECT_LE(extraKiB, row.maxExtraKiB) << "peak " << run.result.peakResidentKiB << " KiB against "
	                                     << baseline.result.peakResidentKiB << " KiB without the file";
	EXPECT_LE(run.log.size(), baseline.log.size() + row.maxExtraLogBytes)
	    << run.log.substr(run.log.size() - std::min<std::size_t>(run.log.size(), 3000));
	for (const auto& part : row.logHolds)
	{
		EXPECT_NE(run.log.find(part), std::string::npos)
		    << part << "\n"
		    << run.log.substr(0, std::min<std::size_t>(run.log.size(), 6000));
	}
	for (const auto& part : row.logLacks)
	{
		EXPECT_EQ(run.log.find(part), std::string::npos) << part << "\n" << run.log.substr(run.log.find(part));
	}
	if (row.drawsAsWithout)
	{
		// The frame's own motion (the water, the sky) differs a little from run to run;
		// a mesh or texture missing differs by far more.
		EXPECT_LT(MeanDifference(run.frame, baseline.frame), 1.0);
	}

	// Again, until a quit: SIGTERM sent once the file's load is under way.
	const auto quitLog = dir / "quit.log";
	FileWatch watch(file, row.under);
	bool sent = false;
	auto options = Options(dir.Path());
	options.signal = SIGTERM;
	options.signalWhen = [&] { return sent = sent || watch.Seen(row.times); };
	const auto quit = RunProgram(ProgramPath("velmorand"), Arguments(game, quitLog, "0"), options);
	EXPECT_FALSE(quit.timedOut);
	if (row.exitCode != 0 && !quit.endAfterSignal)
	{
		// Refused before the signal could come.
		EXPECT_EQ(quit.exitCode, row.exitCode) << quit.err;
		return;
	}
	ASSERT_TRUE(quit.endAfterSignal.has_value()) << "the load of " << file.string() << " was never seen";
	EXPECT_LT(*quit.endAfterSignal, std::chrono::seconds(1)) << quit.endAfterSignal->count() << " ms";
	const auto log = ReadText(quitLog);
	if (quit.exitCode == 0)
	{
		EXPECT_TRUE(log.ends_with("] Quitting on SIGTERM\n"))
		    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
	}
	else
	{
		// The file was refused, which ends start-up, before the quit could.
		EXPECT_EQ(quit.exitCode, row.exitCode) << quit.err;
	}
}

INSTANTIATE_TEST_SUITE_P(EveryFileKind, LoadBounds, ::testing::ValuesIn(AllLoads()),
                         [](const ::testing::TestParamInfo<HostileLoad>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LoadBounds);

} // namespace
