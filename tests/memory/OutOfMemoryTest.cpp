// Memory that runs out anywhere in a run of the sample game, from before main to the
// exit, through the built program, drawing (OpenGL on SDL's offscreen driver, a few
// frames) and not (Noop): an allocation of the process (operator new, or malloc and its
// kin, the libraries' own too) made to fail, that one alone or it and every one after
// it, at points spread over the whole run and densely over its start and its teardown;
// and the whole run under address-space limits from 40 MiB to 1.5 GiB. Each run plays
// on, or exits 1 with "<file or step>: not enough memory to load it" on standard error
// and in the log; never a signal, an abort, a sanitizer's report, a hang or a bare
// "std::bad_alloc".

#include "e2e/SampleGame.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{
constexpr std::string_view k_Reason = ": not enough memory to load it";
// The steps that are no file, as the game names them.
const std::set<std::string> k_Steps = { "the command line", "start-up", "the renderer", "the frame loop" };

struct Counts
{
	uint64_t allocations = 0;
	uint64_t physics = 0;
	uint64_t unhooked = 0;
	uint64_t failed = 0;
	uint64_t malloc = 0; // of them, malloc's and its kin's
};

Counts ReadCounts(const fs::path& file)
{
	Counts counts;
	std::ifstream in(file);
	std::string word;
	in >> word >> counts.allocations >> word >> counts.physics >> word >> counts.unhooked >> word >> counts.failed >>
	    word >> counts.malloc;
	return counts;
}

// The renderers a run is swept with: Noop, which draws nothing (one frame), and OpenGL.
const std::vector<std::string> k_Renderers = { "Noop", "OpenGL" };

std::vector<std::string> Arguments(const fs::path& game, const fs::path& log, const std::string& renderer = "Noop")
{
	return { "-b", renderer, "-W", "160", "-H", "120", "-g", game.string(), "-l", log.string(), "-n", "3" };
}

RunOptions GameOptions(const fs::path& dir)
{
	RunOptions options;
	options.workingDirectory = dir;
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	return options;
}

struct GameRun
{
	RunResult result;
	std::string log;
	Counts counts;
};

// The game's options with the failing allocator preloaded; failAt 0 fails nothing.
RunOptions FailingOptions(const fs::path& dir, uint64_t failAt, bool after, bool newOnly = false)
{
	auto options = GameOptions(dir);
	options.setEnv["LD_PRELOAD"] = ProgramPath("failing_allocator.so").string();
	// A run ended for memory leaves what it built to the process's end.
	options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
	options.setEnv["VELMORAND_FAIL_AT"] = std::to_string(failAt);
	options.setEnv["VELMORAND_FAIL_AFTER"] = after ? "1" : "0";
	options.setEnv["VELMORAND_FAIL_NEW_ONLY"] = newOnly ? "1" : "0";
	options.timeoutMs = 120000;
	return options;
}

// The sanitized game with the failing allocator preloaded; failAt 0 fails nothing.
GameRun RunFailing(const fs::path& dir, const fs::path& game, const std::string& renderer, uint64_t failAt, bool after,
                   bool newOnly = false)
{
	const auto log = dir / "velmorand.log";
	const auto countsFile = dir / "allocations.txt";
	fs::remove(log);
	fs::remove(countsFile);
	auto options = FailingOptions(dir, failAt, after, newOnly);
	options.setEnv["VELMORAND_ALLOCATIONS"] = countsFile.string();
	GameRun run;
	run.result = RunProgram(ProgramPath("velmorand"), Arguments(game, log, renderer), options);
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	run.counts = ReadCounts(countsFile);
	return run;
}

// The lines of standard error that end so.
std::vector<std::string> LinesEnding(const std::string& text, std::string_view end)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
	{
		if (line.ends_with(end))
		{
			lines.push_back(line);
		}
	}
	return lines;
}

// Those that say memory ran out.
std::vector<std::string> NoMemoryLines(const std::string& text)
{
	return LinesEnding(text, k_Reason);
}

// A run played on or was ended, as it must be, by memory that ran out.
void ExpectSaidOrPlayed(const GameRun& run, const fs::path& game)
{
	const auto& result = run.result;
	EXPECT_FALSE(result.timedOut);
	EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << "exit " << result.exitCode << "\n" << result.err;
	for (const char* part : { "bad_alloc", "terminate called", "Sanitizer", "runtime error", "Aborted", "LLVM ERROR" })
	{
		EXPECT_EQ(result.err.find(part), std::string::npos) << part << " in\n" << result.err;
	}
	if (result.exitCode != 1)
	{
		return;
	}
	const auto lines = NoMemoryLines(result.err);
	ASSERT_EQ(lines.size(), 1u) << result.err;
	const auto subject = lines.front().substr(0, lines.front().size() - k_Reason.size());
	// A step, or a file of the game (as the game names it: under the game directory, or
	// from it).
	EXPECT_TRUE(k_Steps.contains(subject) || fs::exists(subject) || fs::exists(game / subject)) << subject;
	// Once the log has more than the run's first line, it has this one too.
	if (std::count(run.log.begin(), run.log.end(), '\n') > 1)
	{
		EXPECT_NE(run.log.find("[critical]"), std::string::npos) << run.log;
		EXPECT_NE(run.log.find(lines.front() + "\n"), std::string::npos)
		    << lines.front() << "\n"
		    << run.log.substr(run.log.size() - std::min<std::size_t>(run.log.size(), 2000));
	}
}

// The run with nothing failed, counted once for the program.
const GameRun& Counted(const std::string& renderer)
{
	static std::map<std::string, GameRun> runs;
	if (!runs.contains(renderer))
	{
		static TempDir dir;
		static const auto game = CopySampleGame(dir.Path());
		runs[renderer] = RunFailing(dir.Path(), game, renderer, 0, false);
	}
	return runs.at(renderer);
}

constexpr uint32_t k_Shards = 8;

// The allocations failed: spread evenly over the whole run, and denser over its first
// allocations (before main, the command line, the log's set-up) and its last (the
// teardown), where a few hundred allocations make a phase of their own; for a run that
// draws, whose every allocation costs more, fewer over the run and more over the
// teardown, the renderer's and the driver's.
std::vector<uint64_t> Positions(uint64_t total, const std::string& renderer)
{
	const bool draws = renderer != "Noop";
	std::set<uint64_t> positions;
	const auto spread = [&](uint64_t first, uint64_t last, uint64_t count)
	{
		for (uint64_t i = 0; i < count; ++i)
		{
			positions.insert(first + (last - first) * i / std::max<uint64_t>(count - 1, 1));
		}
	};
	const uint64_t teardown = draws ? 4000 : 800;
	spread(1, total, draws ? 64 : 160);
	spread(1, std::min<uint64_t>(total, 1500), draws ? 16 : 24);
	spread(total > teardown ? total - teardown : 1, total, draws ? 40 : 24);
	return { positions.begin(), positions.end() };
}

class FailedAllocation : public ::testing::TestWithParam<std::tuple<std::string, uint32_t>>
{
};

TEST(OutOfMemory, EveryAllocationOfTheProcessIsCounted)
{
	for (const auto& renderer : k_Renderers)
	{
		SCOPED_TRACE(renderer);
		const auto& run = Counted(renderer);
		ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
		EXPECT_EQ(run.counts.failed, 0u);
		// The C libraries' own (the sound library's, SDL's, and drawing, the GL driver's)
		// besides the program's operator new.
		EXPECT_GT(run.counts.malloc, renderer == "Noop" ? 1000u : 20000u);
		EXPECT_GT(run.counts.allocations - run.counts.malloc, 10000u);
	}
}

TEST(OutOfMemory, ThePhysicsLibraryAllocatesThroughTheProgram)
{
	const auto& run = Counted("Noop");
	ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
	EXPECT_GT(run.counts.allocations, 1000u);
	EXPECT_EQ(run.counts.failed, 0u);
	// The island's blocks and the world: the library's memory, every byte of it taken
	// through the program's allocator, where running out throws as it does anywhere.
	EXPECT_GT(run.counts.physics, 100u);
	EXPECT_EQ(run.counts.unhooked, 0u);
}

TEST_P(FailedAllocation, IsSaidOrPlayedOn)
{
	const auto& [renderer, shard] = GetParam();
	const auto& counted = Counted(renderer);
	ASSERT_EQ(counted.result.exitCode, 0) << counted.result.err;
	const auto positions = Positions(counted.counts.allocations, renderer);
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	for (std::size_t i = shard; i < positions.size(); i += k_Shards)
	{
		for (const bool after : { false, true })
		{
			SCOPED_TRACE(renderer + ": allocation " + std::to_string(positions[i]) + " of " +
			             std::to_string(counted.counts.allocations) + (after ? " and every one after it" : " alone"));
			const auto run = RunFailing(dir.Path(), game, renderer, positions[i], after);
			// Counted at the exit; a run ended before main (by _Exit) leaves no count. The
			// driver's threads make a run's count vary a little: one near the end may not
			// reach the allocation.
			if (run.counts.allocations >= positions[i])
			{
				EXPECT_GE(run.counts.failed, 1u) << run.result.err;
			}
			ExpectSaidOrPlayed(run, game);
		}
	}
}

// The program's own objects get no memory from the frame loop on, while the libraries'
// allocations are met: the frame loop's failure is said, and the whole teardown runs
// after it, every destructor with no memory (the renderer's last frames among them),
// and lets nothing out.
TEST(OutOfMemory, TheTeardownWithNoMemoryForObjectsLetsNothingOut)
{
	const auto& counted = Counted("OpenGL");
	ASSERT_EQ(counted.result.exitCode, 0) << counted.result.err;
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	for (const uint64_t percent : { 90, 97 })
	{
		const uint64_t position = counted.counts.allocations * percent / 100;
		SCOPED_TRACE("operator new from allocation " + std::to_string(position) + " of " +
		             std::to_string(counted.counts.allocations) + " on");
		const auto run = RunFailing(dir.Path(), game, "OpenGL", position, true, true);
		ExpectSaidOrPlayed(run, game);
		EXPECT_EQ(run.result.exitCode, 1) << run.result.err;
		EXPECT_EQ(NoMemoryLines(run.result.err), std::vector<std::string> { "the frame loop" + std::string(k_Reason) })
		    << run.result.err;
	}
}

// Memory that runs out once the log's reader has gone (a pager quit early) is said on
// standard error all the same, and the run ends with 1, not by the broken pipe.
TEST(OutOfMemory, MemoryThatRunsOutAfterTheLogsReaderWentIsSaid)
{
	const auto& counted = Counted("Noop");
	ASSERT_EQ(counted.result.exitCode, 0) << counted.result.err;
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	auto arguments = Arguments(game, "/dev/fd/3");
	// The log into a pipe whose reader ends at once; the game's own output elsewhere.
	arguments.insert(arguments.begin(),
	                 { "-c", "set -o pipefail; \"$0\" \"$@\" 3>&1 >/dev/null | :", ProgramPath("velmorand").string() });
	const auto result =
	    RunProgram("/bin/bash", arguments, FailingOptions(dir.Path(), counted.counts.allocations / 2, true));
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 1) << result.err;
	ASSERT_EQ(NoMemoryLines(result.err).size(), 1u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Shards, FailedAllocation,
                         ::testing::Combine(::testing::ValuesIn(k_Renderers), ::testing::Range(0u, k_Shards)),
                         [](const auto& info)
                         { return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param)); });

// The driver's module cannot be mapped (the dynamic loader's own mapping, which no
// allocation of the process reaches): SDL then finds no GL device, and the game says so.
constexpr std::string_view k_NoDriverMapped =
    "Failed creating SDL2 window: Could not find a valid EGL device to initialize";

class AddressSpaceLimit : public ::testing::TestWithParam<std::string>
{
};

// From 40 MiB, where the command line is read, to 768 MiB, more than a run without
// drawing needs and less than one with OpenGL, and beyond, where both play; and
// closely around 850 MiB, where the GL driver's code generator is the first that
// cannot map what it needs. The GL driver starts rasteriser threads for each
// processor, and the C library a malloc arena (64 MiB of address space) for each
// thread, up to eight for each processor: what a run needs would follow the machine
// (2 GiB are too few on 16 processors). The driver is given four threads and the
// allocator eight arenas, what a machine of one processor allows, so that every
// machine draws as the same one.
TEST_P(AddressSpaceLimit, IsSaidOrPlayedOn)
{
	const auto& renderer = GetParam();
	const bool draws = renderer != "Noop";
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto log = dir / "velmorand.log";
	auto options = GameOptions(dir.Path());
	options.timeoutMs = 60000;
	options.setEnv["LP_NUM_THREADS"] = "4";
	options.setEnv["GLIBC_TUNABLES"] = "glibc.malloc.arena_max=8";
	const auto program = ProgramPath(VELMORAND_UNSANITIZED_GAME).string();
	std::vector<uint64_t> limits;
	for (uint64_t mib = 40; mib < (draws ? 512 : 96); mib += draws ? 16 : 2)
	{
		limits.push_back(mib);
	}
	for (const uint64_t mib : { 330, 335, 340, 640, 768, 1024, 1280, 1536, 2048, 3072 })
	{
		if (draws || mib >= 1024)
		{
			limits.push_back(mib);
		}
	}
	// Where the GL driver's code generator cannot map the code of its first shaders.
	for (uint64_t mib = 816; draws && mib <= 888; mib += 8)
	{
		limits.push_back(mib);
	}
	uint32_t played = 0;
	uint32_t said = 0;
	uint32_t noDriver = 0;
	for (const uint64_t mib : limits)
	{
		SCOPED_TRACE(renderer + ": prlimit --as=" + std::to_string(mib) + "MiB");
		fs::remove(log);
		std::vector<std::string> args = { "--as=" + std::to_string(mib << 20), program };
		for (const auto& arg : Arguments(game, log, renderer))
		{
			args.push_back(arg);
		}
		GameRun run;
		run.result = RunProgram("/usr/bin/prlimit", args, options);
		run.log = fs::exists(log) ? ReadText(log) : std::string();
		if (draws && run.result.exitCode == 1 && NoMemoryLines(run.result.err).empty() &&
		    run.result.err.find(k_NoDriverMapped) != std::string::npos)
		{
			++noDriver;
			EXPECT_EQ(run.result.err.find("Sanitizer"), std::string::npos) << run.result.err;
			continue;
		}
		ExpectSaidOrPlayed(run, game);
		(run.result.exitCode == 0 ? played : said) += 1;
		// The largest limits leave room enough.
		if (mib >= 2048)
		{
			EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
		}
		if (HasFailure())
		{
			return;
		}
	}
	RecordProperty("driver_not_mapped", static_cast<int>(noDriver));
	EXPECT_GE(played, 2u);
	EXPECT_GT(said, 10u);
}

INSTANTIATE_TEST_SUITE_P(Renderers, AddressSpaceLimit, ::testing::ValuesIn(k_Renderers),
                         [](const auto& info) { return info.param; });

// The GL driver refused the mapping of its heap of generated code (writable and
// executable at once) goes on without it: the game plays, and says nothing of memory.
TEST(OutOfMemory, TheDriverRefusedItsHeapOfGeneratedCodePlays)
{
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto log = dir / "velmorand.log";
	auto options = GameOptions(dir.Path());
	options.timeoutMs = 60000;
	options.setEnv["LD_PRELOAD"] = ProgramPath("refused_mapping.so").string();
	GameRun run;
	run.result = RunProgram(ProgramPath(VELMORAND_UNSANITIZED_GAME), Arguments(game, log, "OpenGL"), options);
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	ExpectSaidOrPlayed(run, game);
	EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
	EXPECT_TRUE(NoMemoryLines(run.result.err).empty()) << run.result.err;
}

// The start level grown past the address space the game may have (its tail a hole of
// the file system, so that it costs no disk): the level's read fails, and the level is
// named, not the step it is read in.
TEST(OutOfMemory, ALevelLargerThanTheAddressSpaceIsNamed)
{
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto level = game / "Scripts/Land1.txt";
	constexpr uint64_t limit = uint64_t { 1000 } << 20;
	fs::resize_file(level, limit + (uint64_t { 200 } << 20));
	const auto log = dir / "velmorand.log";
	RunOptions options;
	options.workingDirectory = dir.Path();
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.timeoutMs = 60000;
	std::vector<std::string> args = { "--as=" + std::to_string(limit),
		                              ProgramPath(VELMORAND_UNSANITIZED_GAME).string() };
	for (const auto& arg : Arguments(game, log))
	{
		args.push_back(arg);
	}
	GameRun run;
	run.result = RunProgram("/usr/bin/prlimit", args, options);
	run.log = ReadText(log);
	ExpectSaidOrPlayed(run, game);
	EXPECT_EQ(run.result.exitCode, 1);
	EXPECT_EQ(NoMemoryLines(run.result.err), std::vector<std::string> { "Scripts/Land1.txt" + std::string(k_Reason) })
	    << run.result.err;
}

// A compressed mesh whose inflate gets no memory (zlib's own allocations, that one
// alone or it and every one after it): the mesh is named, not the step it loads in.
TEST(OutOfMemory, ACompressedMeshWhoseInflateGetsNoMemoryIsNamed)
{
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto log = dir / "velmorand.log";
	// zlib takes its state as the inflate begins, and its window in the first call.
	for (const auto& [failAt, after] : { std::pair { 1, false }, std::pair { 2, false }, std::pair { 3, true } })
	{
		SCOPED_TRACE("zlib's allocation " + std::to_string(failAt) + (after ? " and every one after it" : " alone"));
		fs::remove(log);
		auto options = FailingOptions(dir.Path(), failAt, after);
		options.setEnv["VELMORAND_FAIL_IN"] = "zlib";
		GameRun run;
		run.result = RunProgram(ProgramPath("velmorand"), Arguments(game, log), options);
		run.log = fs::exists(log) ? ReadText(log) : std::string();
		ExpectSaidOrPlayed(run, game);
		EXPECT_EQ(run.result.exitCode, 1) << run.result.err;
		const auto lines = NoMemoryLines(run.result.err);
		ASSERT_EQ(lines.size(), 1u) << run.result.err;
		const fs::path subject = lines.front().substr(0, lines.front().size() - k_Reason.size());
		EXPECT_EQ(subject.extension(), ".zzz") << subject;
		EXPECT_TRUE(fs::exists(subject) || fs::exists(game / subject)) << subject;
	}
}

constexpr std::string_view k_Refused = ": the system refused a new thread: its limit on processes is reached";

// The game run under prlimit's limits by a user of its own: a limit on processes counts
// the threads of a user (root ignores it), and this user's are the run's alone.
class OwnUser
{
public:
	OwnUser() : _user(std::to_string(2000000000 + ::getpid() % 1000000)), _game(CopySampleGame(_dir.Path()))
	{
		fs::permissions(_dir.Path(), fs::perms::all);
		for (const auto& entry : fs::recursive_directory_iterator(_dir.Path()))
		{
			fs::permissions(entry.path(), fs::perms::all);
		}
	}

	static bool Possible() { return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

	GameRun Run(const std::vector<std::string>& limits, const std::string& program, const std::string& renderer) const
	{
		const auto log = _dir / "velmorand.log";
		fs::remove(log);
		auto args = limits;
		args.insert(args.end(), { "/usr/bin/setpriv", "--reuid=" + _user, "--regid=" + _user, "--clear-groups",
		                          ProgramPath(program).string() });
		for (const auto& arg : Arguments(_game, log, renderer))
		{
			args.push_back(arg);
		}
		auto options = GameOptions(_dir.Path());
		options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
		options.timeoutMs = 60000;
		GameRun run;
		run.result = RunProgram("/usr/bin/prlimit", args, options);
		run.log = fs::exists(log) ? ReadText(log) : std::string();
		return run;
	}
	[[nodiscard]] const fs::path& Game() const { return _game; }

private:
	TempDir _dir;
	std::string _user;
	fs::path _game;
};

// A thread the system refuses for a limit on processes (`ulimit -u`, a container's
// pids limit: EAGAIN, as for a stack that cannot be mapped) is said as what it is,
// naming the step or file, exit 1; never as memory that ran out.
TEST(OutOfMemory, AThreadTheSystemRefusesIsSaidAsSuch)
{
	if (!OwnUser::Possible())
	{
		GTEST_SKIP() << "needs root and setpriv, to run the game as a user of its own";
	}
	const OwnUser user;
	struct Limit
	{
		std::string renderer;
		int threads;
	};
	std::vector<Limit> limits;
	for (int threads = 1; threads <= 6; ++threads)
	{
		limits.push_back({ "Noop", threads });
	}
	limits.push_back({ "OpenGL", 6 });
	uint32_t refused = 0;
	uint32_t played = 0;
	for (const auto& [renderer, threads] : limits)
	{
		SCOPED_TRACE(renderer + ": prlimit --nproc=" + std::to_string(threads));
		const auto run = user.Run({ "--nproc=" + std::to_string(threads) }, "velmorand", renderer);
		const auto& result = run.result;
		EXPECT_FALSE(result.timedOut);
		EXPECT_TRUE(NoMemoryLines(result.err).empty()) << result.err;
		if (result.exitCode == 0)
		{
			++played;
			continue;
		}
		ASSERT_EQ(result.exitCode, 1) << result.err;
		const auto lines = LinesEnding(result.err, k_Refused);
		ASSERT_EQ(lines.size(), 1u) << result.err;
		const auto subject = lines.front().substr(0, lines.front().size() - k_Refused.size());
		EXPECT_TRUE(k_Steps.contains(subject) || fs::exists(subject) || fs::exists(user.Game() / subject)) << subject;
		if (std::count(run.log.begin(), run.log.end(), '\n') > 1)
		{
			EXPECT_NE(run.log.find("[critical] [NotEnoughMemory.cpp:"), std::string::npos) << run.log;
			EXPECT_TRUE(run.log.ends_with(lines.front() + "\n")) << run.log;
		}
		++refused;
	}
	EXPECT_GE(refused, 3u);
	EXPECT_GE(played, 1u);
}

// At the limit on processes, a thread whose stack cannot be mapped is memory that ran
// out all the same: the threads' stacks are as large as the limit on the main one says
// by default (1 GiB), more than the address space (768 MiB) can hold, so the thread
// asked for fails for its stack, though a small one is refused by the limit too.
TEST(OutOfMemory, AThreadWhoseStackCannotBeMappedAtTheLimitOnProcessesIsMemory)
{
	if (!OwnUser::Possible())
	{
		GTEST_SKIP() << "needs root and setpriv, to run the game as a user of its own";
	}
	const OwnUser user;
	const std::vector<std::string> limits = { "--nproc=1", "--as=" + std::to_string(768 << 20),
		                                      "--stack=" + std::to_string(1024 << 20) };
	const auto run = user.Run(limits, VELMORAND_UNSANITIZED_GAME, "Noop");
	ExpectSaidOrPlayed(run, user.Game());
	EXPECT_EQ(run.result.exitCode, 1) << run.result.err;
	EXPECT_EQ(NoMemoryLines(run.result.err), std::vector<std::string> { "start-up" + std::string(k_Reason) })
	    << run.result.err;
	EXPECT_TRUE(LinesEnding(run.result.err, k_Refused).empty()) << run.result.err;
}

} // namespace
