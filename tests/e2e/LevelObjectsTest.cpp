// A start level of many lines of one kind of object, through the real level load and
// frame on OpenGL (the offscreen driver), beside a mod's temple meshes that take most of
// the game's load account: the memory they hold stays within the account, the lines
// past it are refused as a file past it is, said once with their count, and the level
// loads and draws. An object is charged what it holds, a few hundred bytes: a level
// alone would run out of entities before it filled the account.

#include "Frames.h"
#include "SampleGame.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <cstring>
#include <glm/common.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <string>
#include <velmorand/LoadAccount.h>
#include <zlib.h>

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

// The landscape, a town and the camera on the place the rows' objects in view stand.
constexpr const char* kHeader = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n"
                                "CREATE_TOWN(1, \"450,470\", \"PLAYER_ONE\", 0, \"CELTIC\")\n"
                                "START_CAMERA_POS(\"480,480\")\n";
constexpr size_t kHeaderLines = 3;
// One line in this many stands where the camera looks; the others stand far beyond
// the island, out of view, so that what the driver holds for drawing them stays small.
constexpr size_t kInViewEvery = 64;
// The mod's temple meshes: each 24 skins of 256 x 256 (3.1 MiB built), 162 of them
// 496 MiB of the account's 512, leaving the objects some 12 MiB beside the sample's
// own files (some 29,000 to 41,000 objects).
constexpr uint32_t kModMeshes = 162;
constexpr uint32_t kModSkins = 24;
// What the game holds past the account's bound: the level's text, its tokens, the
// driver's own first use, the mod's inflated files while they load and what the
// sanitizers' allocator holds of its skins past their charge (some 15%), the
// allocator's slack.
constexpr long kMarginKiB = 128 * 1024;

struct ObjectLines
{
	const char* name;
	const char* command;
	std::string line; // {p}: where the object stands
	size_t lines;     // more than the account lets stand: several times it, uncharged
	size_t pixels;    // of the frame that they change where they stand
};

// A row is named by its kind in the test list.
void PrintTo(const ObjectLines& row, std::ostream* out)
{
	*out << row.name;
}

struct GameRun
{
	RunResult result;
	std::string log;
	Image frame;
};

// A temple mesh of a mod with `skins` skins and one small submesh, compressed (".zzz":
// the inflated size, then the zlib stream).
std::vector<uint8_t> SkinnedTempleMesh(uint32_t skins)
{
	Y3DSpec spec;
	Y3DPrimitiveSpec primitive;
	primitive.skinId = 0;
	primitive.vertices = { { { 0, 0, 0 }, { 0, 0 }, { 0, 1, 0 } },
		                   { { 1, 0, 0 }, { 1, 0 }, { 0, 1, 0 } },
		                   { { 0, 1, 0 }, { 0, 1 }, { 0, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	spec.submeshes.push_back({ 0x20000000, { primitive }, {} });
	for (uint32_t k = 0; k < skins; ++k)
	{
		spec.skins.push_back({ k, static_cast<uint16_t>(0x0F0F + k) });
	}
	const auto mesh = BuildY3D(spec).bytes;
	uLongf size = compressBound(static_cast<uLong>(mesh.size()));
	std::vector<uint8_t> out(4 + size);
	const auto length = static_cast<uint32_t>(mesh.size());
	std::memcpy(out.data(), &length, 4);
	EXPECT_EQ(compress(out.data() + 4, &size, mesh.data(), static_cast<uLong>(mesh.size())), Z_OK);
	out.resize(4 + size);
	return out;
}

GameRun RunLevel(const fs::path& dir, const std::string& objects, bool withMod)
{
	const auto game = CopySampleGame(dir);
	WriteText(game / "Scripts/Land1.txt", kHeader + objects);
	if (withMod)
	{
		// The level's footpath file is loaded after its lines, which leave the account
		// no room for it: these levels come without one.
		fs::remove(game / "Data/Landscape/land1.fot");
		static const auto mesh = SkinnedTempleMesh(kModSkins);
		for (uint32_t i = 0; i < kModMeshes; ++i)
		{
			WriteBytes(game / "Data/Citadel/OutsideMeshes" / ("mod_temple_" + std::to_string(i) + ".zzz"), mesh);
		}
	}
	const auto log = dir / "velmorand.log";
	const auto shot = dir / "frame.png";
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
	                        { "-W", "160", "-H", "120", "-g", game.string(), "-l", log.string(), "-n", "1",
	                          "--screenshot-frame", "0", "--screenshot-path", shot.string() },
	                        options);
	run.log = fs::exists(log) ? ReadText(log) : std::string();
	run.frame = ReadPng(shot);
	return run;
}

// The pixels of two frames of one size that differ by more than the frames' own
// motion (the water, the sky) moves them.
size_t ChangedPixels(const Image& a, const Image& b)
{
	size_t changed = 0;
	for (int y = 0; y < std::min(a.height, b.height); ++y)
	{
		for (int x = 0; x < std::min(a.width, b.width); ++x)
		{
			const auto d = glm::abs(a.At(x, y) - b.At(x, y));
			changed += std::max({ d.x, d.y, d.z }) > 24;
		}
	}
	return changed;
}

// The same level without its object lines, once in this program.
const GameRun& Baseline()
{
	static const GameRun baseline = []
	{
		static TempDir dir;
		return RunLevel(dir.Path(), "", false);
	}();
	return baseline;
}

class LevelObjects : public ::testing::TestWithParam<ObjectLines>
{
};

TEST_P(LevelObjects, HoldWhatTheAccountLetsThemAndThoseRefusedAreCounted)
{
	const auto& row = GetParam();
	const auto& baseline = Baseline();
	ASSERT_EQ(baseline.result.exitCode, 0) << baseline.result.err;

	std::string objects;
	objects.reserve((row.line.size() + 16) * row.lines);
	const auto place = row.line.find("{p}");
	ASSERT_NE(place, std::string::npos);
	for (size_t i = 0; i < row.lines; ++i)
	{
		const std::string where = i % kInViewEvery == 0 ? std::string("\"480,480\"")
		                                                : "\"" + std::to_string(3000 + i % 997) + "," +
		                                                      std::to_string(3000 + i / 997 % 997) + "\"";
		objects += row.line.substr(0, place) + where + row.line.substr(place + 3);
	}
	TempDir dir;
	const auto run = RunLevel(dir.Path(), objects, true);
	ASSERT_FALSE(run.result.timedOut);
	EXPECT_EQ(run.result.exitCode, 0) << run.result.err;

	// The first line refused, once, naming its line and the bound: its floor, the files
	// being a few MB.
	const long boundKiB = static_cast<long>(velmorand::load::BuiltFloor >> 10);
	const std::regex refusal(std::string("\\] Scripts/Land1\\.txt:([0-9]+): ") + row.command +
	                         ": it would build more than a game's files may \\(([0-9]+) MiB: 8 times the [0-9.]+ "
	                         "MiB of the files read, and at least 512 MiB\\)\n");
	const auto first = std::sregex_iterator(run.log.begin(), run.log.end(), refusal);
	ASSERT_EQ(std::distance(first, std::sregex_iterator()), 1) << run.log.substr(0, 4000);
	const size_t refusedAt = std::stoul((*first)[1]);
	EXPECT_EQ(std::stol((*first)[2]) * 1024, boundKiB);

	// The lines before it stand; it and every line after it are refused, the rest
	// counted.
	ASSERT_GT(refusedAt, kHeaderLines + 1);
	const size_t made = refusedAt - kHeaderLines - 1;
	ASSERT_LT(made, row.lines);
	const size_t refused = row.lines - made;
	EXPECT_NE(run.log.find("] Scripts/Land1.txt: " + std::to_string(refused - 1) +
	                       " more lines \"it would build more than a game's files may\" were left out of the log\n"),
	          std::string::npos)
	    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 3000));

	// What stands, the mod's meshes and the objects, holds no more than the account lets
	// it, drawn.
	const long extraKiB = run.result.peakResidentKiB - baseline.result.peakResidentKiB;
	EXPECT_LE(extraKiB, boundKiB + kMarginKiB)
	    << "peak " << run.result.peakResidentKiB << " KiB against " << baseline.result.peakResidentKiB
	    << " KiB without them, " << made << " objects made";
	::testing::Test::RecordProperty("extra KiB", std::to_string(extraKiB));

	// The level went on past the refusals and its first frame shows what stands.
	ASSERT_EQ(run.frame.width, baseline.frame.width);
	EXPECT_GE(ChangedPixels(run.frame, baseline.frame), row.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, LevelObjects,
    ::testing::Values(ObjectLines { "Trees", "CREATE_TREE", "CREATE_TREE(0, {p}, 3, 0, 1000)\n", 200000, 40 },
                      ObjectLines { "Villagers", "CREATE_VILLAGER_POS",
                                    "CREATE_VILLAGER_POS(\"450,470\", {p}, \"CELTIC_FARMER\", 25)\n", 200000, 2 },
                      ObjectLines { "Fields", "CREATE_TOWN_FIELD", "CREATE_TOWN_FIELD(1, {p}, 0)\n", 200000, 3 }),
    [](const ::testing::TestParamInfo<ObjectLines>& info) { return std::string(info.param.name); });

} // namespace

namespace
{

// A level of more trees than the registry has entity indices (2^20 - 1), without the
// mod, so that the indices run out before the account does: the first line past them
// is refused, once, as a line past the account is, the rest counted, and the level
// goes on with its footpath file refused whole and its first frame drawn.
TEST(LevelObjectsPastTheRegistry, AreRefusedLineByLineAndTheLevelGoesOn)
{
	const auto& baseline = Baseline();
	ASSERT_EQ(baseline.result.exitCode, 0) << baseline.result.err;

	constexpr size_t kIndices = 1048575;
	constexpr size_t kLines = 1050000;
	std::string objects;
	objects.reserve(48 * kLines);
	for (size_t i = 0; i < kLines; ++i)
	{
		objects += i % kInViewEvery == 0 ? std::string("CREATE_TREE(0, \"480,480\", 3, 0, 1000)\n")
		                                 : "CREATE_TREE(0, \"" + std::to_string(3000 + i % 997) + "," +
		                                       std::to_string(3000 + i / 997 % 997) + "\", 3, 0, 1000)\n";
	}
	TempDir dir;
	const auto run = RunLevel(dir.Path(), objects, false);
	ASSERT_FALSE(run.result.timedOut);
	EXPECT_EQ(run.result.exitCode, 0) << run.result.err
	                                  << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 3000));
	::testing::Test::RecordProperty("peak KiB", std::to_string(run.result.peakResidentKiB));

	const std::regex refusal("\\] Scripts/Land1\\.txt:([0-9]+): CREATE_TREE: the registry has no entity index left; "
	                         "no object is created\n");
	const auto first = std::sregex_iterator(run.log.begin(), run.log.end(), refusal);
	ASSERT_EQ(std::distance(first, std::sregex_iterator()), 1) << run.log.substr(0, 4000);
	EXPECT_EQ(run.log.find("it would build more than a game's files may"), std::string::npos);

	// Every index but the few the level holds before its trees (its hands, player,
	// bookmarks and town) went to a tree; the line after the last is refused, and the
	// rest counted.
	const size_t refusedAt = std::stoul((*first)[1]);
	const size_t made = refusedAt - kHeaderLines - 1;
	::testing::Test::RecordProperty("first line refused", std::to_string(refusedAt));
	EXPECT_LE(made, kIndices);
	EXPECT_GT(made, kIndices - 64);
	EXPECT_NE(run.log.find("] Scripts/Land1.txt: " + std::to_string(kLines - made - 1) +
	                       " more lines \"the registry has no entity index left\" were left out of the log\n"),
	          std::string::npos)
	    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 3000));

	// The footpath file finds no index for its footpaths: it is refused whole, named.
	EXPECT_TRUE(std::regex_search(run.log, std::regex("\\] Scripts/Land1\\.txt: footpath file [^\n]*land1\\.fot: the "
	                                                  "registry has no entity index left; no footpath is created\n")))
	    << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 3000));

	ASSERT_EQ(run.frame.width, baseline.frame.width);
	EXPECT_GE(ChangedPixels(run.frame, baseline.frame), 40u);
}

} // namespace
