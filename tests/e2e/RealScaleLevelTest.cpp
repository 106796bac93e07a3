// Levels as a real installation holds them, through the built program: the sample game
// made real in size (every plain pack mesh of thousands of triangles, a footpath file of
// tens of thousands of nodes) with a start level of thousands of objects of every kind
// spread over the island. Every line makes its object and the footpaths and the
// challenge load after them: an object is charged what it holds, the mesh it shares
// with its kind being charged once, where the mesh is made.

#include "Frames.h"
#include "SampleGame.h"
#include "fixtures/RealScaleGame.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{

// A real pack mesh's triangles: the largest meshes of an installation's pack have
// thousands (4,620 of a tree, up to 12,800).
constexpr uint32_t kMeshTriangles = 4620;

struct RealLevel
{
	const char* name;
	IslandObjects objects;
	uint32_t footpaths;
	uint32_t nodes; // of each footpath
	const char* backend;
};

void PrintTo(const RealLevel& row, std::ostream* out)
{
	*out << row.name;
}

// The real-scale game, made once in this program: its pack is most of its bytes.
const fs::path& RealScaleGame()
{
	static TempDir dir;
	static const fs::path game = []
	{
		auto copy = CopySampleGame(dir.Path());
		WithDenseMeshes(copy, kMeshTriangles);
		return copy;
	}();
	return game;
}

struct GameRun
{
	RunResult result;
	std::string log;
	Image frame;
};

GameRun Play(const fs::path& dir, const std::string& level, const std::vector<uint8_t>& footpaths,
             const std::string& backend)
{
	const auto game = RealScaleGame();
	WriteText(game / "Scripts/Land1.txt", level);
	WriteBytes(game / "Data/Landscape/land1.fot", footpaths);
	const auto log = dir / "velmorand.log";
	const auto shot = dir / "frame.png";
	RunOptions options;
	options.workingDirectory = dir;
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
	options.timeoutMs = 240000;
	std::vector<std::string> args = { "-W", "160",        "-H", "120", "-g", game.string(),
		                              "-l", log.string(), "-n", "1",   "-b", backend };
	if (backend != "Noop")
	{
		args.insert(args.end(), { "--screenshot-frame", "0", "--screenshot-path", shot.string() });
	}
	GameRun run;
	run.result = RunProgram(ProgramPath("velmorand"), args, options);
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	if (fs::exists(shot))
	{
		run.frame = ReadPng(shot);
	}
	return run;
}

// The log's warnings and errors but the sound library's, which has no log of its own
// to give its start-up to.
std::string ComplaintsIn(const std::string& log)
{
	std::istringstream lines(log);
	std::string line;
	std::string complaints;
	while (std::getline(lines, line))
	{
		const bool complaint = line.find("] [warning] [") != std::string::npos ||
		                       line.find("] [error] [") != std::string::npos ||
		                       line.find("] [critical] [") != std::string::npos;
		if (complaint && line.find("] [audio] [") == std::string::npos)
		{
			complaints += line + "\n";
		}
	}
	return complaints;
}

class RealScaleLevels : public ::testing::TestWithParam<RealLevel>
{
};

TEST_P(RealScaleLevels, LoadWholeWithTheirFootpathsAndChallenge)
{
	const auto& row = GetParam();
	const auto level = IslandLevel(row.objects);
	TempDir dir;
	const auto run = Play(dir.Path(), level, IslandFootpaths(row.footpaths, row.nodes), row.backend);
	ASSERT_FALSE(run.result.timedOut);
	EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
	// Not a line refused, nor the footpath file, nor the challenge: the game says
	// nothing of its files but the sound library's start-up.
	EXPECT_EQ(ComplaintsIn(run.log), "") << row.objects.Lines() << " object lines";
	::testing::Test::RecordProperty("peak KiB", std::to_string(run.result.peakResidentKiB));

	if (std::string(row.backend) != "Noop")
	{
		// The frame shows the island's objects: against the same island bare, most of
		// its land changed.
		TempDir bare;
		const auto without = Play(bare.Path(), IslandLevel({}), IslandFootpaths(row.footpaths, row.nodes), row.backend);
		ASSERT_EQ(without.result.exitCode, 0) << without.result.err;
		ASSERT_EQ(run.frame.width, without.frame.width);
		EXPECT_GT(MeanDifference(run.frame, without.frame), 4.0);
	}
}

INSTANTIATE_TEST_SUITE_P(Installations, RealScaleLevels,
                         ::testing::Values(
                             // 5,302 objects over the whole island, with 50,000 footpath nodes.
                             RealLevel { "WholeIslandOnNoop", RealIsland(), 20, 2500, "Noop" },
                             RealLevel { "WholeIslandOnOpenGL", RealIsland(), 20, 2500, "OpenGL" },
                             // 20,000 trees, features and statics, with 100,000 footpath nodes.
                             RealLevel { "TwentyThousandObjects",
                                         IslandObjects { .trees = 12000, .features = 4000, .statics = 4000 }, 40, 2500,
                                         "Noop" }),
                         [](const ::testing::TestParamInfo<RealLevel>& info) { return std::string(info.param.name); });

} // namespace
