// The generated sample game read back with the format readers: the packs, the
// island and the levels hold what the manifest says, the start level uses every
// working level command and none that only logs, the camera's flight sounds are
// found by their ids, morphinspect reads the creature body, and the generator's
// options do what they say.
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <velmorand/lnd/LNDFile.h>
#include <velmorand/pack/PackFile.h>
#include <velmorand/y3d/Y3DFile.h>

using velmorand::testing::ProgramPath;
using velmorand::testing::ReadText;
using velmorand::testing::RunProgram;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;

namespace
{

// Writes a sample game (with infodatgen's image) under the folder; extra
// arguments go to the generator.
void Generate(const TempDir& dir, const fs::path& game, std::vector<std::string> extra = {})
{
	// The image is made first because its path is the generator's second argument. A failed ASSERT
	// returns only from this helper, which is why it is void; the caller carries on.
	const auto info = dir / "info.img";
	ASSERT_EQ(RunProgram(ProgramPath("infodatgen"), { "-o", info.string() }).exitCode, 0);
	std::vector<std::string> args { game.string(), info.string() };
	// Extra options follow the two positional arguments, so a scaled run reads: game folder, info
	// image, --villagers, 40.
	args.insert(args.end(), extra.begin(), extra.end());
	const auto run = RunProgram(ProgramPath("samplegame"), args);
	ASSERT_EQ(run.exitCode, 0) << run.err;
}

// Command name -> number of lines calling it, comments left out.
std::map<std::string, int> Tally(const std::string& text)
{
	std::map<std::string, int> tally;
	std::istringstream lines(text);
	// The pattern must match the whole line: capitals and underscores, then an argument list that
	// closes at the end of the line. A blank line, an indented call or a name with a digit does
	// not match.
	const std::regex command(R"(^([A-Z_]+)\(.*\)$)");
	for (std::string line; std::getline(lines, line);)
	{
		std::smatch match;
		if (line.starts_with("//"))
		{
			continue;
		}
		// EXPECT does not stop the loop, so a line that does not match is reported and then
		// counted under an empty name.
		EXPECT_TRUE(std::regex_match(line, match, command)) << line;
		++tally[match[1]];
	}
	return tally;
}

// 32-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^32. An
// empty text gives the start value back unchanged.
uint32_t Fnv1a(const std::string& text)
{
	uint32_t hash = 0x811c9dc5;
	for (const char c : text)
	{
		// The cast keeps a char of 0x80 or above from being sign-extended, which would flip the
		// upper 24 bits of the hash where char is signed.
		hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
	}
	return hash;
}

// One game is generated for the whole suite and its manifest parsed once. The tests share both and
// only read them, so they can run in any order.
class SampleGameTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// The folder must exist before the next line, since Game() dereferences s_dir.
		s_dir = std::make_unique<TempDir>();
		Generate(*s_dir, Game());
		s_manifest = nlohmann::json::parse(ReadText(Game() / "samplegame.json"));
	}
	static void TearDownTestSuite() { s_dir.reset(); }
	static fs::path Game() { return s_dir->Path() / "game"; }

	static inline std::unique_ptr<TempDir> s_dir;
	static inline nlohmann::json s_manifest;
};

// Parses every mesh in the pack and compares the special features with the mesh indices listed in
// the manifest.
TEST_F(SampleGameTest, TheMeshPackHoldsEveryNamedMeshWithTheSpecialOnes)
{
	velmorand::pack::PackFile pack;
	ASSERT_EQ(pack.Open(Game() / "Data/AllMeshes.g3d"), velmorand::pack::PackResult::Success);
	ASSERT_EQ(pack.GetMeshes().size(), 626u);
	EXPECT_EQ(s_manifest["caches"]["meshes"]["pack"], 626);
	EXPECT_EQ(pack.GetTextures().size(), s_manifest["caches"]["textures"]["pack"].get<size_t>());

	for (size_t i = 0; i < pack.GetMeshes().size(); ++i)
	{
		velmorand::y3d::Y3DFile mesh;
		// Stops at the first mesh that cannot be parsed, because the checks below read its
		// submeshes. The index in the message tells which one it was.
		ASSERT_EQ(mesh.OpenFromBuffer(pack.GetMeshes()[i]), velmorand::y3d::Y3DResult::Success) << "mesh " << i;
		const auto& submeshes = mesh.GetSubmeshHeaders();
		// Guards the submeshes[0] reads that follow.
		ASSERT_FALSE(submeshes.empty());
		// The first submesh is the one drawn: first level of detail, no physics.
		EXPECT_EQ(submeshes[0].flags.lodMask & 1u, 1u) << "mesh " << i;
		EXPECT_EQ(submeshes[0].flags.isPhysics, 0u) << "mesh " << i;
		// Looks for a physics submesh anywhere in the mesh. As submesh 0 has to be free of the
		// flag, the hull can only be in a later one.
		const bool hull =
		    std::any_of(submeshes.begin(), submeshes.end(), [](const auto& s) { return s.flags.isPhysics != 0; });
		// Comparing two truth values checks both directions: the mesh named in the manifest has a
		// hull, and a hull in any other mesh fails. The footprint check below works the same way.
		EXPECT_EQ(hull, i == s_manifest["meshes"]["physics"].get<size_t>()) << "mesh " << i;
		EXPECT_EQ(mesh.HasFootprint(), i == s_manifest["meshes"]["footprint"].get<size_t>()) << "mesh " << i;
		const auto pits = s_manifest["meshes"]["extraMetrics"].get<std::vector<size_t>>();
		const bool pit = std::find(pits.begin(), pits.end(), i) != pits.end();
		// A listed mesh has exactly six extra metrics and an unlisted one has none, so a stray
		// metric fails as well.
		EXPECT_EQ(mesh.GetExtraMetrics().size(), pit ? 6u : 0u) << "mesh " << i;
	}
}

TEST_F(SampleGameTest, TheIslandHasSeaCoastHillAndLakeWhereTheManifestSays)
{
	velmorand::lnd::LNDFile land;
	ASSERT_EQ(land.Open(Game() / "Data/Landscape/Land1.lnd"), velmorand::lnd::LNDResult::Success);
	const auto& blocks = land.GetBlocks();
	ASSERT_EQ(blocks.size(), s_manifest["landscape"]["blocks"].get<size_t>());
	// Also makes sure that blocks[0] exists for the sea check below.
	ASSERT_GE(blocks.size(), 10u);

	// The cell under a world position, as the island looks it up (10 units a cell).
	const auto cell = [&](float x, float z)
	{
		// Worked example: x = 1700, z = 1685 gives cell 170, 168. Both lie in block column 10, so
		// the look-up index is 10 * 32 + 10 = 330, and inside the block the cell is 10 * 17 + 8 =
		// 178. Cells are stored 17 to a row while a block spans 16, so the last of each row is
		// never read here.
		const uint32_t cx = static_cast<uint32_t>(x / 10);
		const uint32_t cz = static_cast<uint32_t>(z / 10);
		const uint8_t entry = land.GetLookUpTable()[(cx / 16) * 32 + cz / 16];
		// Look-up entries count from 1. An entry of 0 would wrap to a huge index in the
		// subtraction, and at() would then throw instead of reading outside the blocks.
		EXPECT_GT(entry, 0);
		return blocks.at(entry - 1u).cells[(cx % 16) * 17 + cz % 16];
	};
	// Water is bit 0x40 of the property byte. bit_cast compiles only while the properties are
	// exactly one byte in size, so a change of that layout shows up at build time.
	const auto water = [](const velmorand::lnd::LNDCell& c)
	{ return (std::bit_cast<uint8_t>(c.properties) & 0x40) != 0; };
	// Block 1, which every empty look-up entry names, is open sea.
	for (const auto& c : blocks[0].cells)
	{
		EXPECT_EQ(c.altitude, 0);
		EXPECT_TRUE(water(c));
	}
	// The manifest gives the hill as x, z and height. Heights are altitude steps of 0.67 units, so
	// passing 60 takes an altitude of at least 90 (90 * 0.67 = 60.3, while 89 gives 59.63).
	const auto& hill = s_manifest["landscape"]["hill"];
	EXPECT_FLOAT_EQ(cell(hill[0], hill[1]).altitude * 0.67f, hill[2].get<float>());
	EXPECT_GT(hill[2].get<float>(), 60.0f);
	const auto& lake = s_manifest["landscape"]["lake"];
	EXPECT_TRUE(water(cell(lake[0], lake[1])));
	EXPECT_EQ(cell(lake[0], lake[1]).altitude, 0);
	const auto& centre = s_manifest["landscape"]["centre"];
	EXPECT_FALSE(water(cell(centre[0], centre[1])));
	// Five units beyond the radius, straight along x from the centre, the coast has to be behind
	// us.
	EXPECT_TRUE(water(cell(centre[0].get<float>() + s_manifest["landscape"]["radius"].get<float>() + 5, centre[1])));
}

// Counts the commands in the generated script, then checks the names against two fixed lists:
// those that must occur and those that must not.
TEST_F(SampleGameTest, TheStartLevelUsesEveryWorkingCommandAndNoneThatOnlyLogs)
{
	const auto tally = Tally(ReadText(Game() / "Scripts/Land1.txt"));
	// The tally turns into a JSON object, so a missing name, an additional name or a different
	// count each fail the comparison.
	EXPECT_EQ(nlohmann::json(tally), s_manifest["levels"]["campaign"][0]["commands"]);
	for (const char* command : { "CREATE_TOWN",
	                             "SET_TOWN_BELIEF",
	                             "CREATE_ABODE",
	                             "CREATE_TOWN_CENTRE",
	                             "CREATE_VILLAGER_POS",
	                             "CREATE_CITADEL",
	                             "CREATE_PLANNED_CITADEL",
	                             "CREATE_TREE",
	                             "CREATE_NEW_TREE",
	                             "CREATE_FIELD",
	                             "CREATE_TOWN_FIELD",
	                             "CREATE_FEATURE",
	                             "CREATE_POT",
	                             "CREATE_MOBILEOBJECT",
	                             "CREATE_MOBILESTATIC",
	                             "CREATE_MOBILE_STATIC",
	                             "CREATE_DEAD_TREE",
	                             "CREATE_CREATURE_FROM_FILE",
	                             "LOAD_LANDSCAPE",
	                             "START_CAMERA_POS",
	                             "CREATE_BIG_FOREST",
	                             "CREATE_NEW_BIG_FOREST",
	                             "CREATE_STREAM",
	                             "CREATE_STREAM_POINT",
	                             "CREATE_FOOTPATH",
	                             "CREATE_FOOTPATH_NODE",
	                             "CREATE_BONFIRE",
	                             "CREATE_NEW_FEATURE",
	                             "TOGGLE_COMPUTER_PLAYER",
	                             "CREATE_STREET_LANTERN",
	                             "CREATE_STREET_LIGHT",
	                             "CREATE_ANIMATED_STATIC",
	                             "CREATE_NEW_TOWN_FIELD" })
	{
		// count() on a map is 0 or 1, so this asks only whether the command occurs. How often it
		// occurs is covered by the manifest comparison above.
		EXPECT_GE(tally.count(command), 1u) << command;
	}
	// These log an error that they are not implemented: a clean run has none.
	for (const char* command :
	     { "SET_A_TOWNS_INFLUENCE_MULTIPLIER", "CREATE_MIST", "CREATE_PATH", "SET_TOWN_BELIEF_CAP",
	       "SET_TOWN_UNINHABITABLE", "SET_TOWN_CONGREGATION_POS", "CREATE_PLANNED_ABODE", "CREATE_TOWN_SPELL",
	       "CREATE_NEW_TOWN_SPELL", "CREATE_TOWN_CENTRE_SPELL_ICON", "CREATE_SPELL_ICON", "CREATE_PLANNED_SPELL_ICON",
	       "CREATE_VILLAGER", "CREATE_TOWN_VILLAGER", "CREATE_SPECIAL_TOWN_VILLAGER", "CREATE_CREATURE",
	       "LINK_FOOTPATH", "SET_LAND_NUMBER" })
	{
		EXPECT_EQ(tally.count(command), 0u) << command;
	}
	// Both towns, of two tribes; the second level and the playground load the same landscape.
	EXPECT_EQ(tally.at("CREATE_TOWN"), 2);
	for (const auto& level : { "Scripts/Land2.txt", "Scripts/Playgrounds/Playground1.txt" })
	{
		// The raw string keeps the backslashes as the script has them; in a plain literal each
		// would need doubling.
		EXPECT_NE(ReadText(Game() / level).find(R"(LOAD_LANDSCAPE("Data\Landscape\Land1.lnd"))"), std::string::npos);
	}
}

// Rebuilds each sample's id from the pack's file name and the number in its header, and expects
// the ids and the samples to be in the same order.
TEST_F(SampleGameTest, TheFlightSoundsAreFoundByTheCamerasIds)
{
	velmorand::pack::PackFile pack;
	const fs::path file = s_manifest["sounds"]["flightPack"].get<std::string>();
	ASSERT_EQ(pack.Open(Game() / file), velmorand::pack::PackResult::Success);
	const auto ids = s_manifest["sounds"]["flight"].get<std::vector<uint32_t>>();
	// Fixed numbers are compared as well, so the hashes below are not checked only against what
	// the generator wrote about itself.
	EXPECT_EQ(ids, (std::vector<uint32_t> { 0x6dc1fabd, 0x6cc1f92a, 0x5fc1e4b3, 0x5ec1e320 }));
	ASSERT_EQ(pack.GetAudioSampleHeaders().size(), ids.size());
	for (size_t k = 0; k < ids.size(); ++k)
	{
		// The sign matters because the number is hashed as text: a header value of 0xffffffff
		// contributes "-1", not "4294967295", and so leads to another id. Only the file name goes
		// into the text, without its folder.
		const auto& header = pack.GetAudioSampleHeaders()[k];
		// Start-up keys a sample by its id as a signed number.
		EXPECT_EQ(Fnv1a(file.filename().string() + "/" + std::to_string(static_cast<int32_t>(header.unknown0))),
		          ids[k]);
		const auto& data = pack.GetAudioSamplesData()[k];
		// The length is asserted first so that taking the first four bytes stays inside the data.
		ASSERT_GE(data.size(), 44u);
		EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "RIFF");
	}
}

// Runs morphinspect on the generated segment and compares its summary word for word, so a change
// in the tool's wording fails here as well as a change in the data.
TEST_F(SampleGameTest, MorphinspectReadsTheCreatureBody)
{
	const auto& morph = s_manifest["morph"];
	// Kept as a string because the tool repeats the path as it was passed, and the expected output
	// starts with it.
	const auto segment = (Game() / morph["segment"].get<std::string>()).string();
	const auto specs = (Game() / morph["specDirectory"].get<std::string>()).string();
	const auto summary = RunProgram(ProgramPath("morphinspect"), { "read", "-d", specs, "-l", segment });
	EXPECT_EQ(summary.exitCode, 0) << summary.err;
	EXPECT_EQ(summary.err, "");
	EXPECT_EQ(summary.out, "file: " + segment +
	                           "\n"
	                           "base mesh: \"C_Cow_Base2\"\n"
	                           "2 variant meshes: \"C_Cow_Good2\" \"C_Cow_Evil2\"\n"
	                           "3 animations from 2 categories:\n"
	                           "2 variant animation sets\n"
	                           "2 base animations\n"
	                           "1 animations for \"C_Cow_Good2\"\n"
	                           "1 animations for \"C_Cow_Evil2\"\n"
	                           "1 hair groups\n"
	                           "3 total extra data segments\n"
	                           "3 extra data groups\n");
	EXPECT_EQ(morph["baseAnimations"], 2);
	EXPECT_EQ(morph["extraDataSegments"], 3);

	// Every view reads it; the spec view lists the animations by category.
	for (const std::string view : { "-H", "-s", "-b", "-V", "-g", "-e" })
	{
		// Only the exit code is checked for each view; the content of the spec view is looked at
		// separately below.
		const auto run = RunProgram(ProgramPath("morphinspect"), { "read", "-d", specs, view, segment });
		EXPECT_EQ(run.exitCode, 0) << view << run.err;
	}
	const auto spec = RunProgram(ProgramPath("morphinspect"), { "read", "-d", specs, "-s", segment });
	EXPECT_NE(spec.out.find("[1] category \"Move\" with 1 animations:\n\t[  2] type: b, \"Walk\":\n"),
	          std::string::npos)
	    << spec.out;
}

// Compares a scaled game with a plain one, then generates the bare set, and last calls the
// generator without arguments.
TEST(SampleGameOptions, VillagersScaleTheStartLevelAndStartUpOnlyWritesTheBareSet)
{
	TempDir dir;
	Generate(dir, dir / "scaled", { "--villagers", "40" });
	Generate(dir, dir / "plain");
	const auto scaled = Tally(ReadText(dir / "scaled/Scripts/Land1.txt"));
	const auto plain = Tally(ReadText(dir / "plain/Scripts/Land1.txt"));
	// 40 villagers bring 10 more trees and 4 more abodes, that is one tree for every 4 villagers
	// and one abode for every 10. Differences are used so that the plain level can change without
	// touching this test.
	EXPECT_EQ(scaled.at("CREATE_VILLAGER_POS"), plain.at("CREATE_VILLAGER_POS") + 40);
	EXPECT_EQ(scaled.at("CREATE_TREE"), plain.at("CREATE_TREE") + 10);
	EXPECT_EQ(scaled.at("CREATE_ABODE"), plain.at("CREATE_ABODE") + 4);
	const auto manifest = nlohmann::json::parse(ReadText(dir / "scaled/samplegame.json"));
	EXPECT_EQ(nlohmann::json(scaled), manifest["levels"]["campaign"][0]["commands"]);

	const auto bare = dir / "bare";
	// Called directly and not through Generate, since this mode runs here without an info image.
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", bare.string() }).exitCode, 0);
	EXPECT_FALSE(fs::exists(bare / "Scripts/Land1.txt"));
	EXPECT_FALSE(fs::exists(bare / "Scripts/Quests/challenge.chl"));
	velmorand::pack::PackFile pack;
	ASSERT_EQ(pack.Open(bare / "Data/AllMeshes.g3d"), velmorand::pack::PackResult::Success);
	EXPECT_EQ(pack.GetMeshes().size(), 1u);

	const auto usage = RunProgram(ProgramPath("samplegame"), {});
	// A call without arguments exits with 2, whereas the bad options in the next test exit with 1.
	EXPECT_EQ(usage.exitCode, 2);
	EXPECT_EQ(usage.err, "usage: samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]\n");
}

TEST(SampleGameOptions, HelpAndBadOptionsWriteNothing)
{
	TempDir dir;
	velmorand::testing::RunOptions options;
	// The game folder is passed as the relative path "game", so anything written by mistake would
	// land in this empty folder and be seen by the last check.
	options.workingDirectory = dir.Path();
	const auto help = RunProgram(ProgramPath("samplegame"), { "--help", "game" }, options);
	EXPECT_EQ(help.exitCode, 0);
	EXPECT_TRUE(help.out.starts_with("usage: samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]\n"))
	    << help.out;
	EXPECT_NE(help.out.find("--villagers N"), std::string::npos) << help.out;
	EXPECT_EQ(help.err, "");

	const std::pair<std::vector<std::string>, std::string> bad[] = {
		{ { "--bogus", "game" }, "samplegame: unknown option --bogus\n" },
		{ { "game", "-x" }, "samplegame: unknown option -x\n" },
		{ { "game", "--villagers" }, "samplegame: --villagers needs a count, not \"\"\n" },
		{ { "game", "--villagers", "many" }, "samplegame: --villagers needs a count, not \"many\"\n" },
	};
	// The message must come first, with the usage right after it. An option at the very end
	// without its value is reported with an empty count.
	for (const auto& [args, message] : bad)
	{
		const auto result = RunProgram(ProgramPath("samplegame"), args, options);
		EXPECT_EQ(result.exitCode, 1) << message;
		EXPECT_TRUE(result.err.starts_with(message + "usage: samplegame")) << result.err;
	}
	// Checked once after all the runs, so it covers the help call and every bad option together.
	EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing is written";
}

} // namespace
