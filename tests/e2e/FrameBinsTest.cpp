// What a frame makes the GL driver hold, through the built game on the offscreen
// driver (Mesa's llvmpipe): objects whose mesh crosses the view many times, objects
// whose mesh covers it, and many small ones where the camera looks, at a small, the
// default and a large window.
// The driver bins what a frame draws until it rasterises it; the back end submits a
// frame in pieces so that the driver holds at most rhi::kBinnedBound, whatever the
// level holds and the window's size.

#include "SampleGame.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <velmorand/rhi/Binned.h>

// A child's peak on Linux counts this process's size when it was forked: with no
// quarantine this process stays small.
extern "C" const char* __asan_default_options()
{
	return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace fs = std::filesystem;
using namespace velmorand::testing;
using namespace velmorand::testing::e2e;

namespace
{

// The landscape, a town and the camera on the place every object stands.
constexpr const char* kHeader = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n"
                                "CREATE_TOWN(1, \"450,470\", \"PLAYER_ONE\", 0, \"CELTIC\")\n"
                                "START_CAMERA_POS(\"480,480\")\n";
// What the objects hold besides the driver's bins (their entities and instance data,
// a few MB), the driver's scenes, the allocator's slack.
constexpr long kMarginKiB = 48 * 1024;

struct Window
{
	int width;
	int height;
};

// What the temple's outside mesh is made of.
enum class TempleMesh
{
	Sample,
	Covering, // one triangle 4 km across, under the camera
	Crossing, // 1,000 thin triangles 4 km long side by side across the view
};

struct FrameCase
{
	const char* name;
	const char* line;
	size_t lines;
	TempleMesh mesh;
};

constexpr const char* kCitadel = "CREATE_CITADEL(\"480,480\", 0, \"PLAYER_ONE\", 0, 1000)\n";

void PrintTo(const FrameCase& row, std::ostream* out)
{
	*out << row.name;
}

// A temple mesh a little above the ground it stands on: one triangle, both windings,
// 4 km across; or thin triangles 4 km long that each cross the view, the driver
// binning a command in every tile each one touches though it draws few pixels.
std::vector<uint8_t> TempleMeshOf(TempleMesh kind)
{
	Y3DPrimitiveSpec primitive;
	primitive.skinId = 4; // the sample's rock texture
	Y3DSpec spec;
	spec.boxCenter = { 0, 5, 0 };
	spec.boxSize = { 4000, 1, 4000 };
	spec.boxDiagonal = 5657;
	if (kind == TempleMesh::Covering)
	{
		primitive.vertices = { { { -2000, 5, -2000 }, { 0, 0 }, { 0, 1, 0 } },
			                   { { 2000, 5, -2000 }, { 1, 0 }, { 0, 1, 0 } },
			                   { { 0, 5, 2000 }, { 0, 1 }, { 0, 1, 0 } } };
		primitive.indices = { 0, 1, 2, 0, 2, 1 };
	}
	else
	{
		constexpr int kTriangles = 1000;
		for (int i = 0; i < kTriangles; ++i)
		{
			const float z = -100.0f + 200.0f * static_cast<float>(i) / kTriangles;
			const auto first = static_cast<uint16_t>(primitive.vertices.size());
			primitive.vertices.push_back({ { -2000, 5, z }, { 0, 0 }, { 0, 1, 0 } });
			primitive.vertices.push_back({ { 2000, 5, z }, { 1, 0 }, { 0, 1, 0 } });
			primitive.vertices.push_back({ { 0, 5, z + 0.1f }, { 0, 1 }, { 0, 1, 0 } });
			primitive.indices.insert(primitive.indices.end(),
			                         { first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2) });
		}
	}
	spec.submeshes.push_back({ 0x20000000, { primitive }, {} }); // drawn at the first level of detail
	return Compressed(BuildY3D(spec).bytes);
}

struct GameRun
{
	RunResult result;
	std::string log;
};

GameRun RunLevel(const fs::path& dir, const FrameCase* row, const Window& window)
{
	const auto game = CopySampleGame(dir);
	std::string level = kHeader;
	if (row != nullptr)
	{
		for (size_t i = 0; i < row->lines; ++i)
		{
			level += row->line;
		}
		if (row->mesh != TempleMesh::Sample)
		{
			WriteBytes(game / "Data/Citadel/OutsideMeshes/b_first_temple_y3d.zzz", TempleMeshOf(row->mesh));
		}
	}
	WriteText(game / "Scripts/Land1.txt", level);
	const auto log = dir / "velmorand.log";
	RunOptions options;
	options.workingDirectory = dir;
	options.setEnv["SDL_VIDEODRIVER"] = "offscreen";
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	// Freed memory is not held back, so that the peak is what the game holds; the GL
	// driver keeps allocations to the end that it cannot free.
	options.setEnv["ASAN_OPTIONS"] = k_MeasuredGameSanitizerOptions;
	options.timeoutMs = 120000;
	GameRun run;
	run.result = RunProgram(ProgramPath("velmorand"),
	                        { "-W", std::to_string(window.width), "-H", std::to_string(window.height), "-g",
	                          game.string(), "-l", log.string(), "-n", "1" },
	                        options);
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	return run;
}

// The same level without its objects at each window size, once in this program.
const GameRun& Baseline(const Window& window)
{
	static std::map<std::pair<int, int>, GameRun> runs;
	static TempDir dir;
	const std::pair<int, int> key { window.width, window.height };
	if (auto found = runs.find(key); found != runs.end())
	{
		return found->second;
	}
	const auto folder = dir.Path() / (std::to_string(window.width) + "x" + std::to_string(window.height));
	fs::create_directories(folder);
	return runs.emplace(key, RunLevel(folder, nullptr, window)).first->second;
}

class FrameBins : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameBins, HoldNoMoreThanTheBoundAtEachWindowSize)
{
	const auto& row = GetParam();
	for (const Window window : { Window { 160, 120 }, Window { 1280, 1024 }, Window { 1920, 1080 } })
	{
		SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
		const auto& baseline = Baseline(window);
		ASSERT_EQ(baseline.result.exitCode, 0) << baseline.result.err;

		TempDir dir;
		const auto run = RunLevel(dir.Path(), &row, window);
		ASSERT_FALSE(run.result.timedOut);
		EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
		// Every object stands: the frame draws them all.
		EXPECT_EQ(run.log.find("it would build more than a game's files may"), std::string::npos)
		    << run.log.substr(0, 3000);

		const long boundKiB = static_cast<long>(velmorand::rhi::kBinnedBound >> 10);
		const long extraKiB = run.result.peakResidentKiB - baseline.result.peakResidentKiB;
		EXPECT_LE(extraKiB, boundKiB + kMarginKiB) << "peak " << run.result.peakResidentKiB << " KiB against "
		                                           << baseline.result.peakResidentKiB << " KiB without them";
		::testing::Test::RecordProperty("extra KiB at " + std::to_string(window.width), std::to_string(extraKiB));
	}
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, FrameBins,
    ::testing::Values(FrameCase { "ThinTrianglesAcrossTheView", kCitadel, 1000, TempleMesh::Crossing },
                      FrameCase { "OneTriangleCoveringTheView", kCitadel, 1000, TempleMesh::Covering },
                      FrameCase { "ManySmallTrees", "CREATE_TREE(0, \"480,480\", 3, 0, 1000)\n", 80000,
                                  TempleMesh::Sample }),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
