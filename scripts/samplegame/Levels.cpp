// The sample levels: the start level Land1.txt, which uses every command of the
// level language that builds something (two towns of different tribes with their
// buildings, fields and villagers, trees, forests, features, objects, both temples,
// a creature, footpaths, a stream and the camera start), a second small level and
// a playground. Each command line is counted into the manifest.

#include "SampleGame.h"
#include "fixtures/FootpathBuilder.h"

#include <cmath>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{
namespace
{
// A level text being written, with a tally of its commands.
class Level
{
public:
	// One command line; arguments as they are written in the file.
	Level& operator()(const std::string& command, const std::string& arguments)
	{
		// The arguments go in verbatim, so callers supply their own quotes and commas. Text and
		// tally change together here, which keeps the manifest's counts equal to the lines
		// written.
		_text += command + "(" + arguments + ")\n";
		++_tally[command];
		return *this;
	}
	// Comments stay out of the tally. The text must be a single line, because anything after a
	// line break would no longer be behind the slashes.
	Level& Comment(const std::string& text)
	{
		_text += "// " + text + "\n";
		return *this;
	}
	[[nodiscard]] const std::string& Text() const { return _text; }
	[[nodiscard]] const std::map<std::string, int>& Tally() const { return _tally; }

private:
	std::string _text;
	std::map<std::string, int> _tally;
};

// Both coordinates form one argument of the level language. The quotes are part of the result, so
// format strings leave the placeholder for it bare.
std::string At(float x, float z)
{
	return fmt::format("\"{},{}\"", x, z);
}

// The value carries its own double quotes, and its backslashes are literal because the string is
// raw.
constexpr const char* kLandscape = R"("Data\Landscape\Land1.lnd")";

// Extra villagers, trees and huts for a scaled-up world: on a spiral around the
// island's centre, kept on dry land off the lake, alternately for the two towns.
void AddScaled(Level& level, const Scale& scale)
{
	// With no extra villagers the level text stays exactly as it is, without even the heading
	// comment.
	if (scale.villagers == 0)
	{
		return;
	}
	// These integer divisions must match the loop bounds below. 100 villagers bring 25 trees and
	// 10 huts, while 9 bring 2 trees and no hut.
	level.Comment(fmt::format("Scaled up: {} villagers, {} trees, {} huts", scale.villagers, scale.villagers / 4,
	                          scale.villagers / 10));
	// One counter serves all three loops, so villagers carry on along the spiral where the trees
	// stopped instead of landing on the huts' places.
	uint32_t step = 0;
	const auto next = [&step]()
	{
		for (;;)
		{
			const float t = static_cast<float>(step++);
			// The fractional part lies in [0, 1), so the radius runs from 20 to just under 200,
			// well inside the island's 290. The square root spreads the points more evenly over
			// the area instead of crowding them at the centre. Step 0 gives (500, 480); step 1
			// gives radius 161.5 and, once rounded, (361, 589).
			const float radius = 20.0f + 180.0f * std::sqrt(std::fmod(t * 0.6180339f, 1.0f));
			const float angle = t * 2.3999632f;
			const float x = 480.0f + radius * std::cos(angle);
			const float z = 480.0f + radius * std::sin(angle);
			// The lake has radius 45 and its lowered bank reaches 1.5 times that, 67.5. A point
			// within 70 is dropped and the next step tried, so the number of steps used can exceed
			// the number of things placed.
			if (std::hypot(x - 600.0f, z - 600.0f) > 70.0f)
			{
				return std::pair { std::round(x), std::round(z) };
			}
		}
	};
	// Even turns go to town 1 and odd ones to town 2, so both towns must already have been created
	// in the text.
	for (uint32_t i = 0; i < scale.villagers / 10; ++i)
	{
		const auto [x, z] = next();
		const bool celtic = i % 2 == 0;
		level("CREATE_ABODE", fmt::format(R"({}, {}, "{}", 0, 1000, 0, 0)", celtic ? 1 : 2, At(x, z),
		                                  celtic ? "CELTIC_ABODE_A" : "NORSE_ABODE_A"));
	}
	for (uint32_t i = 0; i < scale.villagers / 4; ++i)
	{
		const auto [x, z] = next();
		level("CREATE_TREE", fmt::format("0, {}, {}, 0, 1000", At(x, z), i % 7));
	}
	for (uint32_t i = 0; i < scale.villagers; ++i)
	{
		const auto [x, z] = next();
		const bool celtic = i % 2 == 0;
		// The first position is the centre of the villager's town and must equal the one given to
		// CREATE_TOWN; the second is where the villager stands. The last number cycles from 20 to
		// 59: villager 45 gets 25.
		level("CREATE_VILLAGER_POS", fmt::format(R"({}, {}, "{}", {})", celtic ? At(450, 470) : At(530, 525), At(x, z),
		                                         celtic ? "CELTIC_FARMER" : "NORSE_FARMER", 20 + i % 40));
	}
}

Level StartLevel(const Scale& scale)
{
	Level level;
	level.Comment("The sample island: two towns by a lake, made by velmorand's sample generator.");
	level("VERSION", "2.300000");
	// Adding 1 skips the opening quote of kLandscape, since the format string brings its own
	// before the dot and backslash. The closing quote still comes from kLandscape, giving
	// ".\Data\Landscape\Land1.lnd" in one pair of quotes.
	level("LOAD_LANDSCAPE", fmt::format(R"(".\{})", kLandscape + 1));
	level("START_GAME_MESSAGE", R"("The Sample Island", 0)");
	level("ADD_GAME_MESSAGE_LINE", R"("A Celtic and a Norse town share an island with a lake.", 0)");

	level.Comment("The Celtic town of player one");
	// The id 1 given here is what the town's later commands refer to, and the position is repeated
	// by its centre and its villagers. Moving the town means changing them all, including the copy
	// in AddScaled.
	level("CREATE_TOWN", fmt::format(R"(1, {}, "PLAYER_ONE", 0, "CELTIC")", At(450, 470)));
	level("SET_TOWN_BELIEF", R"(1, "PLAYER_ONE", 0.8)");
	level("SET_TOWN_BELIEF", R"(1, "PLAYER_TWO", 0.1)");
	level("CREATE_TOWN_CENTRE", fmt::format(R"(1, {}, "CELTIC_ABODE_TOWN_CENTRE", 0, 1000, 0)", At(450, 470)));
	level("CREATE_ABODE", fmt::format(R"(1, {}, "CELTIC_ABODE_A", 0, 1000, 0, 0)", At(432, 455)));
	level("CREATE_ABODE", fmt::format(R"(1, {}, "CELTIC_ABODE_A", 1571, 1000, 0, 0)", At(468, 455)));
	level("CREATE_ABODE", fmt::format(R"(1, {}, "CELTIC_ABODE_B", 3142, 1100, 0, 0)", At(432, 488)));
	level("CREATE_ABODE", fmt::format(R"(1, {}, "CELTIC_STORAGE_PIT", 0, 1000, 500, 800)", At(470, 488)));
	level("CREATE_TOWN_FIELD", fmt::format("1, {}, 0", At(420, 505)));
	// This line causes the one warning listed in the manifest's start section, so the two must be
	// kept or removed together.
	level("CREATE_FIELD", fmt::format("{}, 1", At(405, 480)));
	// All rows must deduce to the same tuple type, hence the f suffixes: a plain 445.0 in one row
	// would make it a double and the loop would not compile.
	for (const auto& [x, z, kind, age] :
	     { std::tuple { 445.0f, 476.0f, "CELTIC_FARMER", 25 }, std::tuple { 455.0f, 476.0f, "CELTIC_HOUSEWIFE", 30 },
	       std::tuple { 440.0f, 465.0f, "CELTIC_FORESTER", 40 }, std::tuple { 460.0f, 465.0f, "CELTIC_LEADER", 50 } })
	{
		level("CREATE_VILLAGER_POS", fmt::format(R"({}, {}, "{}", {})", At(450, 470), At(x, z), kind, age));
	}

	level.Comment("The Norse town of player two");
	level("CREATE_TOWN", fmt::format(R"(2, {}, "PLAYER_TWO", 0, "NORSE")", At(530, 525)));
	level("SET_TOWN_BELIEF", R"(2, "PLAYER_TWO", 0.6)");
	level("CREATE_TOWN_CENTRE", fmt::format(R"(2, {}, "NORSE_ABODE_TOWN_CENTRE", 785, 1000, 0)", At(530, 525)));
	level("CREATE_ABODE", fmt::format(R"(2, {}, "NORSE_ABODE_A", 0, 1000, 0, 0)", At(512, 540)));
	level("CREATE_ABODE", fmt::format(R"(2, {}, "NORSE_ABODE_B", 0, 900, 0, 0)", At(548, 540)));
	level("CREATE_ABODE", fmt::format(R"(2, {}, "NORSE_STORAGE_PIT", 0, 1000, 300, 0)", At(548, 508)));
	level("CREATE_NEW_TOWN_FIELD", fmt::format("2, {}, 2, 0.5", At(565, 545)));
	for (const auto& [x, z, kind, age] :
	     { std::tuple { 525.0f, 530.0f, "NORSE_FARMER", 22 }, std::tuple { 535.0f, 530.0f, "NORSE_FISHERMAN", 35 },
	       std::tuple { 530.0f, 515.0f, "NORSE_SHEPHERD", 28 } })
	{
		level("CREATE_VILLAGER_POS", fmt::format(R"({}, {}, "{}", {})", At(530, 525), At(x, z), kind, age));
	}

	level.Comment("Temples: player one's, and the one player two plans");
	level("CREATE_CITADEL", fmt::format(R"({}, 0, "PLAYER_ONE", 0, 1000)", At(400, 545)));
	level("CREATE_PLANNED_CITADEL", fmt::format(R"(1, {}, 0, "PLAYER_TWO", 1571, 800)", At(610, 430)));
	level("TOGGLE_COMPUTER_PLAYER", R"("PLAYER_TWO", 1)");
	level("CREATE_CREATURE_FROM_FILE", fmt::format(R"("PLAYER_ONE", 1, "cow.crt", {})", At(490, 455)));

	level.Comment("Trees and forests");
	level("CREATE_TREE", fmt::format("0, {}, 3, 0, 1000", At(500, 430)));
	level("CREATE_TREE", fmt::format("0, {}, 5, 700, 1200", At(508, 436)));
	level("CREATE_TREE", fmt::format("0, {}, 14, 1400, 900", At(495, 442)));
	level("CREATE_NEW_TREE", fmt::format("0, {}, 4, 1, 0.5, 1.0, 1.2", At(514, 428)));
	level("CREATE_DEAD_TREE", fmt::format(R"({}, "stump", 0, 1.0, 0.0, 0.3, 0.0)", At(520, 445)));
	level("CREATE_BIG_FOREST", fmt::format("{}, 1, 0.0, 1.0", At(570, 420)));
	level("CREATE_NEW_BIG_FOREST", fmt::format("{}, 2, 0, 0.5, 1.2", At(370, 420)));

	level.Comment("Features and objects");
	level("CREATE_FEATURE", fmt::format("{}, 0, 0, 1000, 0", At(525, 465)));
	level("CREATE_NEW_FEATURE", fmt::format(R"({}, "PILLAR", 500, 1500, 0)", At(385, 470)));
	level("CREATE_ANIMATED_STATIC", fmt::format(R"({}, "WINDMILL", 0, 1000)", At(565, 480)));
	level("CREATE_MOBILEOBJECT", fmt::format("{}, 5, 0, 1000", At(478, 500)));
	level("CREATE_POT", fmt::format("{}, 4, 0, 50", At(472, 506)));
	level("CREATE_MOBILESTATIC", fmt::format("{}, 2, 0.3, 1.0", At(490, 506)));
	level("CREATE_MOBILE_STATIC", fmt::format("{}, 3, 0.0, 0.0, 0.5, 0.0, 1.0", At(496, 512)));
	level("CREATE_BONFIRE", fmt::format("{}, 0.0, 0.0, 1.0", At(486, 490)));
	level("CREATE_STREET_LANTERN", fmt::format("{}, 1", At(462, 480)));
	level("CREATE_STREET_LANTERN", fmt::format("{}, 7", At(520, 512)));
	level("CREATE_STREET_LIGHT", At(500, 492));

	level.Comment("A path between the towns and a stream from the hill to the lake");
	level("CREATE_FOOTPATH", "1");
	// Nodes name their footpath by the id created just above, and run from one town's centre to
	// the other's.
	level("CREATE_FOOTPATH_NODE", fmt::format("1, {}", At(450, 470)));
	level("CREATE_FOOTPATH_NODE", fmt::format("1, {}", At(490, 495)));
	level("CREATE_FOOTPATH_NODE", fmt::format("1, {}", At(530, 525)));
	level("CREATE_STREAM", "1");
	// The last point, (555, 600), is 45 units from the lake's centre at (600, 600), which is the
	// lake's radius, so the stream ends right at the shore.
	for (const auto& [x, z] : { std::pair { 360.0f, 575.0f }, std::pair { 420.0f, 590.0f },
	                            std::pair { 490.0f, 600.0f }, std::pair { 555.0f, 600.0f } })
	{
		level("CREATE_STREAM_POINT", fmt::format("1, {}", At(x, z)));
	}

	// Comes after both towns are written, because the extra huts refer to town ids 1 and 2.
	AddScaled(level, scale);
	// The manifest's camera focus repeats this position and must follow it if it moves.
	level("START_CAMERA_POS", At(480, 480));
	return level;
}

// Loads the same landscape as the start level, but by the path without the leading dot, so both
// spellings occur among the levels. Town id 1 is used again here for a Norse town, since each
// level is a text of its own.
Level SecondLevel()
{
	Level level;
	level("LOAD_LANDSCAPE", kLandscape);
	level("START_GAME_MESSAGE", R"("A Quiet Shore", 0)");
	level("CREATE_TOWN", fmt::format(R"(1, {}, "PLAYER_ONE", 0, "NORSE")", At(600, 380)));
	level("CREATE_TOWN_CENTRE", fmt::format(R"(1, {}, "NORSE_ABODE_TOWN_CENTRE", 0, 1000, 0)", At(600, 380)));
	level("CREATE_ABODE", fmt::format(R"(1, {}, "NORSE_ABODE_A", 0, 1000, 0, 0)", At(585, 365)));
	level("CREATE_VILLAGER_POS", fmt::format(R"({}, {}, "NORSE_FARMER", 30)", At(600, 380), At(590, 375)));
	level("CREATE_TREE", fmt::format("0, {}, 2, 0, 1000", At(620, 360)));
	level("START_CAMERA_POS", At(600, 380));
	return level;
}

Level Playground()
{
	Level level;
	level("LOAD_LANDSCAPE", kLandscape);
	level("START_GAME_MESSAGE", R"("Playground", 0)");
	level("CREATE_FEATURE", fmt::format("{}, 1, 0, 1000, 0", At(480, 480)));
	level("CREATE_TREE", fmt::format("0, {}, 7, 0, 1000", At(470, 470)));
	level("START_CAMERA_POS", At(480, 480));
	return level;
}

// The counts are taken from the finished level, so a command added to a level shows up in the
// manifest without further edits.
nlohmann::json Describe(const Level& level, const std::string& file)
{
	return { { "file", file }, { "commands", level.Tally() } };
}
} // namespace

void WriteLevels(const fs::path& game, const Scale& scale, nlohmann::json& manifest)
{
	// Also creates Scripts itself, where the two campaign levels go.
	fs::create_directories(game / "Scripts/Playgrounds");
	const Level start = StartLevel(scale);
	const Level second = SecondLevel();
	const Level playground = Playground();
	WriteText(game / "Scripts/Land1.txt", start.Text());
	WriteText(game / "Scripts/Land2.txt", second.Text());
	WriteText(game / "Scripts/Playgrounds/Playground1.txt", playground.Text());
	// Each level's footpath file is found by the level's own name.
	WriteFile(game / "Data/Landscape/land2.fot", testing::BuildFootpathExample());

	manifest["levels"] = {
		{ "campaign", { Describe(start, "Scripts/Land1.txt"), Describe(second, "Scripts/Land2.txt") } },
		{ "playground", { Describe(playground, "Scripts/Playgrounds/Playground1.txt") } },
	};
	// The focus height is computed from the island's shape: at (480, 480) the plain gives 30 and
	// the hill about 6.3, stored as altitude 36, and 36 times 0.67 is about 24.1. The towns are
	// written out by hand and must match the CREATE_TOWN lines of StartLevel.
	manifest["start"] = {
		{ "camera", { { "focus", { 480.0f, IslandHeight(480, 480), 480.0f } } } },
		{ "towns", { { { "id", 1 }, { "tribe", "CELTIC" } }, { { "id", 2 }, { "tribe", "NORSE" } } } },
		// The one warning the start level asks for, and why it is there.
		{ "warnings",
		  { { { "command", "CREATE_FIELD" },
		      { "logged", "Function Create has invalid Town (4294967295)." },
		      { "why", "CREATE_FIELD names no town: the level shows that such a field joins the town closest to "
		               "it (here the Celtic town), and the engine logs that the field came without one" } } } },
	};
}

} // namespace velmorand::samplegame
