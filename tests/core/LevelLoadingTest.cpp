// Levels loaded by the game from a small game folder: a landscape of four blocks,
// an object-information file with the records the level names, a mesh pack whose
// second mesh has a physics hull, and the level's footpath file.
#include "Game.h"

#include "3D/LandBlock.h"
#include "3D/LandIslandInterface.h"
#include "Camera/Camera.h"
#include "Common/BuiltCosts.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Components/Abode.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Creature.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Hand.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Player.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/Temple.h"
#include "ECS/Components/Town.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Tree.h"
#include "ECS/Components/Villager.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "ECS/Systems/PlayerSystemInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "FileSystem/FileSystemInterface.h"
#include "Level.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "Parsers/InfoLookups.h"
#include "Resources/ResourceId.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>

using namespace velmorand;
using namespace std::string_literals;
using velmorand::testing::ProgramPath;
using velmorand::testing::RunProgram;
using velmorand::testing::TempDir;
namespace fs = std::filesystem;
namespace components = velmorand::ecs::components;

namespace
{

// Every command that builds the world, once or more.
constexpr const char* k_Level = R"(LOAD_LANDSCAPE(".\DATA\landscape\Test.lnd")
CREATE_TOWN(1, "100,100", "PLAYER_ONE", 0, "NORSE")
SET_TOWN_BELIEF(1, "PLAYER_ONE", 0.5)
SET_TOWN_BELIEF(1, "PLAYER_ONE", 0.9)
SET_TOWN_BELIEF(1, "player_two", 0.25)
CREATE_ABODE(1, "110,100", "NORSE_HUT", 11100, 1095, 0, 0)
CREATE_TOWN_CENTRE(1, "120,100", "NORSE_HUT", 1571, 1000, 7)
CREATE_VILLAGER_POS("100,100", "105,105", "NORSE_LEADER", 30)
CREATE_CITADEL("200,200", 0, "PLAYER_ONE", 1571, 1000)
CREATE_PLANNED_CITADEL(4, "210,200", 0, "PLAYER_TWO", 500, 2000)
CREATE_TREE(2, "50,50", 3, 500, 1500)
CREATE_NEW_TREE(2, "52,50", 3, 0, 0.25, 2.0, 3.0)
CREATE_DEAD_TREE("54,50", "ignored", 3, 1.5, 9.0, 0.75, 9.0)
CREATE_FIELD("60,60", 0)
CREATE_TOWN_FIELD(1, "62,60", 0)
CREATE_NEW_TOWN_FIELD(1, "64,60", 0, 0.5)
CREATE_FEATURE("150,150", 0, 250, 2000, 0)
CREATE_NEW_FEATURE("160,150", "ROCK", 100, 1000, 0)
CREATE_ANIMATED_STATIC("170,150", "MILL", 300, 500)
CREATE_MOBILEOBJECT("30,30", 1, 200, 1500)
CREATE_POT("32,30", 1, 0, 40)
CREATE_MOBILESTATIC("34,30", 2, 0.5, 1.25)
CREATE_MOBILE_STATIC("36,30", 2, 1.0, 0.1, 0.2, 0.3, 1.5)
CREATE_BONFIRE("38,30", 0.4, 9.0, 2.5)
CREATE_BIG_FOREST("40,30", 1, 0.6, 1.1)
CREATE_NEW_BIG_FOREST("42,30", 1, 5, 0.7, 1.2)
CREATE_STREET_LANTERN("44,30", 7)
CREATE_STREET_LANTERN("46,30", 3)
CREATE_STREET_LIGHT("48,30")
CREATE_CREATURE_FROM_FILE("PLAYER_ONE", 1, "mind.crt", "80,80")
CREATE_CREATURE_FROM_FILE("nobody", 1, "mind.crt", "82,80")
START_CAMERA_POS("150,150")
TOGGLE_COMPUTER_PLAYER("PLAYER_TWO", 0)
CREATE_FOOTPATH(3)
CREATE_FOOTPATH(3)
CREATE_FOOTPATH_NODE(3, "10,10")
CREATE_FOOTPATH_NODE(3, "20,10")
CREATE_STREAM(5)
CREATE_STREAM_POINT(5, "0,10")
CREATE_STREAM_POINT(5, "50,10")
CREATE_STREAM_POINT(5, "200,10")
CREATE_STREAM_POINT(5, "25,10")
)";

// Tolerance for rotations, scales and sizes. The level text gives many of them as integers that
// are turned into floats, so exact comparison would fail on rounding alone.
constexpr float k_Eps = 1e-5f;

// A closed box from low to high as a physics hull.
std::vector<uint8_t> BoxMesh(glm::vec3 low, glm::vec3 high, bool hull)
{
	using velmorand::testing::Y3DPrimitiveSpec;
	using velmorand::testing::Y3DSpec;
	using velmorand::testing::Y3DSubmeshSpec;
	// The drawn part is a single triangle, but its corners still span the box on all three axes:
	// the first corner holds every low value, the second every high one.
	Y3DPrimitiveSpec triangle;
	triangle.vertices = { { { low.x, low.y, low.z } }, { { high.x, high.y, high.z } }, { { low.x, high.y, high.z } } };
	triangle.indices = { 0, 1, 2 };
	Y3DSpec spec;
	spec.submeshes.push_back(Y3DSubmeshSpec { 0, { triangle }, {} });
	if (hull)
	{
		Y3DPrimitiveSpec box;
		// The bits of i choose the corner: bit 0 the x side, bit 1 the y side, bit 2 the z side.
		// For i = 5 (binary 101) that is high x, low y, high z, so the eight values give each
		// corner once.
		for (int i = 0; i < 8; ++i)
		{
			box.vertices.push_back({ { i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z } });
		}
		// These indices name just three corners, all at low z. The ray in ALevelBuildsItsWorld
		// comes down over the middle of the box and must still hit, so the body has to come from
		// all eight vertices and not from this triangle.
		box.indices = { 0, 1, 2 };
		spec.submeshes.push_back(Y3DSubmeshSpec { 0x2000, { box }, {} });
	}
	return velmorand::testing::BuildY3D(spec).bytes;
}

// Gives each test its own game folder and one game run on it. SetUp writes the files and fills
// _args, the test may change both, and Start then builds the game from them. Tests write further
// levels into the folder and load them with LoadMap, then look at the result through the Locator's
// services, the registry or the log. SetUp's Test.lnd, LAND2.TXT and land2.fot are shared by name,
// so a change to them reaches many tests.
class LevelLoadingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Takes the X display out of the environment before any program or game starts, so that a
		// run on a desktop sees the same as one without a display.
		unsetenv("DISPLAY");
		const fs::path game = _dir / "game";
		fs::create_directories(game / "Scripts/Quests");
		fs::create_directories(game / "Data/Landscape");
		velmorand::testing::WriteText(game / "Scripts/Quests/challenge.chl", "");

		// Every record points at mesh 0 unless set; the feature's mesh has a hull.
		auto info = std::make_unique<v120::InfoConstants>();
		// Writes a value into one record of a table by its byte position: table start, plus index
		// times record size, plus the field's offset. The number of bytes is the size of the
		// argument's type, which is why the calls spell out int32_t or uint32_t: a wider type
		// would run over the next field.
		const auto set = [&](size_t table, size_t size, size_t index, size_t field, const auto& value) {
			std::memcpy(info->bytes.data() + table + index * size + field, &value, sizeof value);
		};
		// Copies the characters of a name without their NUL, so the text ends where the record
		// already holds a zero byte. Set a name once per record: a shorter one written over a
		// longer one would keep the longer one's tail.
		const auto name = [&](size_t table, size_t size, size_t index, size_t field, const char* text) {
			std::memcpy(info->bytes.data() + table + index * size + field, text, std::strlen(text));
		};
		using v120::AbodeInfo;
		// Record 0 is what the level's "NORSE_HUT" must find: the name HUT here and the tribe in
		// the field below. ALevelBuildsItsWorld checks that the abode gets infoIndex 0. Record 1
		// is the field, with the same tribe.
		name(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 280, "HUT");
		set(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 328, int32_t { 7 }); // NORSE
		set(AbodeInfo::kOffset, AbodeInfo::kSize, 0, 356, uint32_t { 4 });
		set(AbodeInfo::kOffset, AbodeInfo::kSize, 1, 276, static_cast<int32_t>(AbodeType::FIELD));
		set(AbodeInfo::kOffset, AbodeInfo::kSize, 1, 328, int32_t { 7 });
		using v120::VillagerInfo;
		set(VillagerInfo::kOffset, VillagerInfo::kSize, 2, 484, int32_t { 7 });
		set(VillagerInfo::kOffset, VillagerInfo::kSize, 2, 492, int32_t { 5 }); // LEADER
		using v120::FeatureInfo;
		// ROCK is given to record 1 and not to record 0, so a lookup by name that fell back to the
		// first record would show. Both feature records point at mesh 1, the one with the hull,
		// which the ray tests need.
		name(FeatureInfo::kOffset, FeatureInfo::kSize, 1, 8, "ROCK");
		set(FeatureInfo::kOffset, FeatureInfo::kSize, 0, 272, int32_t { 1 });
		set(FeatureInfo::kOffset, FeatureInfo::kSize, 1, 272, int32_t { 1 });
		using v120::AnimatedStaticInfo;
		// MILL sits at record 3, and the level test expects the animated static to carry type 3.
		name(AnimatedStaticInfo::kOffset, AnimatedStaticInfo::kSize, 3, 8, "MILL");
		// The records go to a file because the samplegame program, a separate process, takes them
		// from there.
		const fs::path image = _dir / "info.img";
		velmorand::testing::WriteBytes(image, std::vector<uint8_t>(info->bytes.begin(), info->bytes.end()));

		// This must come before the writes below, which then replace any file of the same name the
		// program made. If the program fails, the ASSERT ends SetUp and googletest skips the
		// test's body, so no test runs on half a game folder.
		ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string(), image.string() }).exitCode, 0);
		velmorand::testing::WriteWeatherSystem(game);
		velmorand::testing::WriteSceneryTextures(game);
		// Mesh 0 is a unit box without a hull, used by each record that names no other mesh. Mesh
		// 1 is 4 wide, 10 high and 4 deep with a hull, and stands on y = 0, so a ray from above
		// meets its top well over the ground.
		velmorand::testing::WriteBytes(
		    game / "Data/AllMeshes.g3d",
		    velmorand::testing::BuildPack(velmorand::testing::MeshPackBlocks(
		        {}, { BoxMesh({ 0, 0, 0 }, { 1, 1, 1 }, false), BoxMesh({ -2, 0, -2 }, { 2, 10, 2 }, true) })));

		// Two by two blocks with no height. The count of four is used later to tell this island
		// from another one that has a single block.
		velmorand::testing::IslandSpec island;
		for (uint32_t bz = 0; bz < 2; ++bz)
		{
			for (uint32_t bx = 0; bx < 2; ++bx)
			{
				island.blocks.push_back(velmorand::testing::MakeIslandBlock(bx, bz, 0));
			}
		}
		// The same country builder serves the one-block island of the mod level, so the two
		// islands differ in their blocks alone.
		island.countries.push_back(velmorand::testing::MakeIslandCountry());
		velmorand::testing::WriteIsland(game / "Data/Landscape/Test.lnd", island);
		velmorand::testing::WriteText(game / "Scripts/LAND2.TXT", k_Level);
		// The footpath file goes by the level's name in lower case: LAND2.TXT looks for land2.fot.
		// Levels that tests add under other names have no such file unless the test writes it.
		velmorand::testing::WriteBytes(game / "Data/Landscape/land2.fot", velmorand::testing::BuildFootpathExample());

		// The start level is an empty script, written at the end of SetUp, so that a started game
		// has no landscape and no objects until the test loads a level.
		_args.gamePath = game.string();
		_args.startLevel = "Empty.txt";
		// The Noop renderer lets the whole game run without a graphics device.
		_args.rendererType = rhi::RendererType::Noop;
		_args.logFile = (_dir / "velmorand.log").string();
		// Each logger is set to the lowest level, so LogText finds warnings and errors of any part
		// of the game in the file.
		_args.logLevels.fill(spdlog::level::trace);
		velmorand::testing::WriteText(game / "Scripts/Empty.txt", "");
	}
	// Ends the game while its folder and log file still exist. After LogText there is no game left
	// and the reset does nothing.
	void TearDown() override { _game.reset(); }

	// Builds and initializes the game from the folder as it stands. It moves _args away, so
	// changes to the arguments must come before it and a test calls it once. The reference it
	// returns is good until _game is reset, by LogText or TearDown.
	Game& Start()
	{
		_game = std::make_unique<Game>(std::move(_args));
		// An EXPECT and not an ASSERT, since googletest's ASSERT macros return without a value and
		// this method returns a reference.
		EXPECT_TRUE(_game->Initialize());
		return *_game;
	}
	// Ends the game before reading its log file. The reference from Start is dead afterwards, so a
	// test calls this as its last step with the game.
	std::string LogText()
	{
		_game.reset();
		return velmorand::testing::ReadText(_dir / "velmorand.log");
	}
	static ecs::Registry& Registry() { return Locator::ecsRegistry.value(); }

	// The entity with component T standing at (x, z).
	template <typename T> static registry::Entity At(float x, float z)
	{
		// Looks through all entities that have both T and a transform, comparing x and z and
		// leaving the height out, as that depends on the ground. If several stand at the place the
		// last one visited is returned, so the level keeps its objects at different points. If
		// there is none, the check below fails the test and the caller gets null.
		registry::Entity found = registry::null;
		Registry().View<T, components::Transform>().Each(
		    [&](registry::Entity entity, const T&, const components::Transform& transform) {
			    if (std::abs(transform.position.x - x) < 1e-3f && std::abs(transform.position.z - z) < 1e-3f)
			    {
				    found = entity;
			    }
		    });
		EXPECT_NE(found, registry::null) << "nothing at " << x << ", " << z;
		return found;
	}
	static const components::Transform& TransformAt(registry::Entity entity)
	{
		return Registry().Get<components::Transform>(entity);
	}
	// Compares the rotation as a matrix and not as an angle, so angles that differ by whole turns
	// count as equal: 11.1 radians is the same as about 4.817. Scale is compared per axis.
	static void ExpectYawAndScale(registry::Entity entity, float angle, glm::vec3 scale)
	{
		const auto& transform = TransformAt(entity);
		const glm::mat3 expected = ecs::archetypes::Yaw(angle);
		// glm matrices are indexed by column first, then row; both sides use the same order.
		for (int c = 0; c < 3; ++c)
		{
			for (int r = 0; r < 3; ++r)
			{
				EXPECT_NEAR(transform.rotation[c][r], expected[c][r], k_Eps);
			}
		}
		EXPECT_NEAR(transform.scale.x, scale.x, k_Eps);
		EXPECT_NEAR(transform.scale.y, scale.y, k_Eps);
		EXPECT_NEAR(transform.scale.z, scale.z, k_Eps);
	}

	// Members are destroyed in reverse order, so the folder, declared first, outlives the game
	// that has files in it.
	TempDir _dir;
	Arguments _args;
	std::unique_ptr<Game> _game;
};

// Loads the level at the top of the file and checks each kind of object by the place its line gave
// it. A new command is added to k_Level at a free place, and the counts below, which cover the
// whole level, may have to grow with it.
TEST_F(LevelLoadingTest, ALevelBuildsItsWorld)
{
	auto& game = Start();
	// Unpaused by hand, so that the paused state found after the load can come from the load
	// alone.
	game.SetPaused(false);
	ASSERT_TRUE(game.LoadMap("Scripts/LAND2.TXT"));
	EXPECT_TRUE(game.IsPaused());
	EXPECT_EQ(game.GetTurnCount(), 0u);
	auto& registry = Registry();

	// Towns and beliefs: the first belief of a player text stays, texts as written.
	ASSERT_EQ(registry.Context().towns.count(1), 1u);
	// The level sets PLAYER_ONE twice, to 0.5 and then 0.9, and 0.5 must be left. The key
	// "player_two" keeps its small letters although other lines write the name in capitals.
	const auto& town = registry.Get<components::Town>(registry.Context().towns.at(1));
	EXPECT_EQ(town.beliefs.size(), 2u);
	EXPECT_EQ(town.beliefs.at("PLAYER_ONE"), 0.5f);
	EXPECT_EQ(town.beliefs.at("player_two"), 0.25f);
	EXPECT_EQ(registry.Get<Tribe>(registry.Context().towns.at(1)), Tribe::NORSE);

	// Buildings: integer angles in milliradians, scales in thousandths.
	const auto abode = At<components::Abode>(110, 100);
	// 11100 / 1000 is 11.1 radians, more than a full turn, and 1095 / 1000 is a scale of 1.095.
	ExpectYawAndScale(abode, 11.1f, glm::vec3(1.095f));
	EXPECT_EQ(registry.Get<components::Abode>(abode).townId, 1u);
	EXPECT_EQ(registry.Get<components::Abode>(abode).infoIndex, 0);
	const auto centre = At<components::Abode>(120, 100);
	ExpectYawAndScale(centre, 1.571f, glm::vec3(1.0f));
	// The 7 that ends the centre's line must turn up neither as food nor as wood.
	EXPECT_EQ(registry.Get<components::Abode>(centre).foodAmount, 0u);
	EXPECT_EQ(registry.Get<components::Abode>(centre).woodAmount, 0u);
	const auto citadel = At<components::Temple>(200, 200);
	ExpectYawAndScale(citadel, 1.571f, glm::vec3(1.0f));
	// Owners count from 0: PLAYER_ONE is 0 and, for the planned citadel below, PLAYER_TWO is 1.
	EXPECT_EQ(registry.Get<components::Temple>(citadel).owner, 0);
	const auto planned = At<components::Temple>(210, 200);
	ExpectYawAndScale(planned, 0.5f, glm::vec3(2.0f));
	EXPECT_EQ(registry.Get<components::Temple>(planned).owner, 1);

	// The villager's line has two positions, and the villager stands at the second, 105,105. The
	// first is the place where the town is.
	const auto villager = At<components::Villager>(105, 105);
	EXPECT_EQ(registry.Get<components::Villager>(villager).age, 30);
	EXPECT_EQ(registry.Get<components::Villager>(villager).tribe, Tribe::NORSE);
	// The 5 comes from villager record 2, which SetUp gave the tribe and number that
	// "NORSE_LEADER" is matched with.
	EXPECT_EQ(registry.Get<components::Villager>(villager).villagerNumber, 5);

	// Trees: integer scale for size and scale; the new tree's size is its last float;
	// a dead tree is type 22 with its first float for both.
	const auto tree = At<components::Tree>(50, 50);
	ExpectYawAndScale(tree, 0.5f, glm::vec3(1.5f));
	EXPECT_NEAR(registry.Get<components::Tree>(tree).size, 1.5f, k_Eps);
	const auto newTree = At<components::Tree>(52, 50);
	// The line ends in 0.25, 2.0, 3.0. The scale is 2.0 and the size 3.0, so the two differ here,
	// unlike in the plain tree above, where 1500 gives 1.5 for both.
	EXPECT_NEAR(registry.Get<components::Tree>(newTree).size, 3.0f, k_Eps);
	EXPECT_NEAR(TransformAt(newTree).scale.x, 2.0f, k_Eps);
	const auto deadTree = At<components::Tree>(54, 50);
	// The dead tree's line says type 3, yet the type must be 22. Its floats are 1.5, 9.0, 0.75,
	// 9.0: the first is size and scale, the third the angle, and the two 9.0 would show if they
	// were taken for either.
	EXPECT_EQ(registry.Get<components::Tree>(deadTree).type, static_cast<TreeInfo>(22));
	ExpectYawAndScale(deadTree, 0.75f, glm::vec3(1.5f));
	EXPECT_NEAR(registry.Get<components::Tree>(deadTree).size, 1.5f, k_Eps);

	// Fields of the town, one with no town id that takes the nearest town's tribe.
	At<components::Field>(60, 60);
	// The bare lookup of the first field is a check in itself, as At fails the test when nothing
	// stands there.
	EXPECT_EQ(registry.Get<components::Field>(At<components::Field>(62, 60)).townId, 1u);
	ExpectYawAndScale(At<components::Field>(64, 60), 0.5f, glm::vec3(1.0f));

	// Objects.
	const auto feature = At<components::Feature>(150, 150);
	// 250 and 2000 give 0.25 radians and twice the size. The ray test at the end comes back to
	// this feature.
	ExpectYawAndScale(feature, 0.25f, glm::vec3(2.0f));
	EXPECT_EQ(registry.Get<components::Feature>(At<components::Feature>(160, 150)).type, static_cast<FeatureInfo>(1));
	const auto animated = At<components::AnimatedStatic>(170, 150);
	EXPECT_EQ(registry.Get<components::AnimatedStatic>(animated).type, 3);
	ExpectYawAndScale(animated, 0.3f, glm::vec3(0.5f));
	ExpectYawAndScale(At<components::MobileObject>(30, 30), 0.2f, glm::vec3(1.5f));
	// The pot's line ends in 0, 40: the amount is the last number and not the one before it.
	EXPECT_EQ(registry.Get<components::Pot>(At<components::Pot>(32, 30)).amount, 40);
	// This command takes its angle and scale as floats, so 0.5 and 1.25 come through without the
	// division by 1000 that the mobile object's 200 and 1500 get.
	ExpectYawAndScale(At<components::MobileStatic>(34, 30), 0.5f, glm::vec3(1.25f));
	const auto bonfire = At<components::MobileStatic>(38, 30);
	// A bonfire is a mobile static of type 8, though its line names no type. The 9.0 between its
	// angle 0.4 and its scale 2.5 must land in neither.
	EXPECT_EQ(registry.Get<components::MobileStatic>(bonfire).type, static_cast<MobileStaticInfo>(8));
	ExpectYawAndScale(bonfire, 0.4f, glm::vec3(2.5f));
	ExpectYawAndScale(At<components::BigForest>(40, 30), 0.6f, glm::vec3(1.1f));
	// The newer command has one more number, 5, before the angle. Reading it as the angle would
	// shift both values.
	ExpectYawAndScale(At<components::BigForest>(42, 30), 0.7f, glm::vec3(1.2f));
	// The three are those at 34, 36 and 38. The one at 36, made with three angles, is checked by
	// this count alone.
	EXPECT_EQ(registry.Count<components::MobileStatic>(), 3u);

	// Lantern type 7 is a street light, any other a lantern.
	const auto lightMesh = ecs::archetypes::MeshIdOf(398);
	// The lights are looked up by their mesh, which is also what tells them apart: 44 has type 7
	// and 48 is a street light by its command, so both share one mesh, while 46 has type 3 and
	// gets the other.
	EXPECT_EQ(registry.Get<components::Mesh>(At<components::Mesh>(44, 30)).id, lightMesh);
	EXPECT_EQ(registry.Get<components::Mesh>(At<components::Mesh>(46, 30)).id, ecs::archetypes::MeshIdOf(148));
	EXPECT_EQ(registry.Get<components::Mesh>(At<components::Mesh>(48, 30)).id, lightMesh);

	// Creatures: angle pi, scale 0.3; an unknown player is 8.
	const auto creature = At<components::Creature>(80, 80);
	EXPECT_EQ(registry.Get<components::Creature>(creature).owner, 0);
	// The mind is kept as the id made from the file name in the level's line, so the text must
	// match letter for letter.
	EXPECT_EQ(registry.Get<components::Creature>(creature).mindId, resources::MakeResourceId("mind.crt"));
	EXPECT_NEAR(TransformAt(creature).scale.x, 0.3f, k_Eps);
	EXPECT_EQ(registry.Get<components::Creature>(At<components::Creature>(82, 80)).owner, 8);

	// The camera looks at the point from 120 units.
	auto& camera = Locator::camera.value();
	// No frame has run since the load, so the checks read the camera's target and not a place it
	// may still be moving from.
	const glm::vec3 focus = camera.GetFocus(Camera::Interpolation::Target);
	const glm::vec3 origin = camera.GetOrigin(Camera::Interpolation::Target);
	EXPECT_NEAR(focus.x, 150.0f, 1e-3f);
	EXPECT_NEAR(focus.z, 150.0f, 1e-3f);
	EXPECT_NEAR(glm::distance(focus, origin), 120.0f, 1e-3f);
	// With an angle of 0.22439872 the camera is about 26.7 units above its focus and about 117
	// away across the ground.
	EXPECT_NEAR(origin.y - focus.y, 120.0f * std::sin(0.22439872f), 1e-3f);
	// Of those 117 units about 44.75 lie along x. Together with the distance of 120 this fixes how
	// far the camera is along z, about 108, but not on which side.
	EXPECT_NEAR(origin.x - focus.x, 120.0f * std::cos(0.22439872f) * std::sin(2.749068f), 1e-3f);

	// Footpaths: two of id 3, the first reachable; the file's own footpath as well.
	const auto firstPath = registry.Context().footpaths.at(3);
	// Both node lines name footpath 3, which was created twice, and both nodes must be in the path
	// the map reaches. The count of three is the two from the level's lines and one from
	// land2.fot.
	EXPECT_EQ(registry.Get<components::Footpath>(firstPath).nodes.size(), 2u);
	EXPECT_EQ(registry.Count<components::Footpath>(), 3u);

	// Streams: 50 links to 0, 200 to none, 25 to 0 (the first of two at 25).
	const auto& stream = registry.Get<components::Stream>(registry.Context().streams.at(5));
	// The points lie at x = 0, 50, 200 and 25, in that order, and each links to the nearest point
	// made before it if that is close enough. A gap of 50 links and one of 150 does not. The last
	// point is 25 away from both 0 and 50, and the earlier one wins the tie. Links run backwards
	// alone, so the first point has none.
	ASSERT_EQ(stream.nodes.size(), 4u);
	EXPECT_EQ(stream.id, 5);
	EXPECT_TRUE(stream.nodes[0]->edges.empty());
	ASSERT_EQ(stream.nodes[1]->edges.size(), 1u);
	EXPECT_EQ(stream.nodes[1]->edges[0], stream.nodes[0]);
	EXPECT_TRUE(stream.nodes[2]->edges.empty());
	ASSERT_EQ(stream.nodes[3]->edges.size(), 1u);
	EXPECT_EQ(stream.nodes[3]->edges[0], stream.nodes[0]);

	// Hands, player 0 (and the computer player), bookmarks.
	EXPECT_EQ(registry.Count<components::Hand>(), 2u);
	EXPECT_EQ(registry.Count<components::Player>(), 2u);
	EXPECT_EQ(registry.Count<components::CameraBookmark>(), 8u);

	// The island and the feature are in the physics world.
	auto& dynamics = Locator::dynamicsSystem.value();
	// A ray straight down from height 100 returns the first body it meets. Here the user index
	// tells them apart: 1 for the feature, 0 for the land.
	const auto onFeature = dynamics.RayCastClosestHit({ 150, 100, 150 }, { 0, -1, 0 }, 1000);
	ASSERT_TRUE(onFeature);
	EXPECT_EQ(onFeature->second.userIndex, 1);
	// The hull's top is 10 above its base, and 20 with the feature's scale of 2. A limit of 9 is
	// passed by either, but not by a hit at the feature's foot.
	EXPECT_GT(onFeature->first.position.y - TransformAt(feature).position.y, 9.0f) << "on the hull's top";
	// No object of the level stands near 300,300, so the same ray must reach the land.
	const auto onLand = dynamics.RayCastClosestHit({ 300, 100, 300 }, { 0, -1, 0 }, 1000);
	ASSERT_TRUE(onLand);
	EXPECT_EQ(onLand->second.userIndex, 0);
}

// A missing level changes nothing; a level without a landscape keeps the island
// and its services, and the world it builds runs.
TEST_F(LevelLoadingTest, LevelsOneAfterAnother)
{
	// The steps build on each other: the first load gives the state that the missing level must
	// leave alone, and the second level then replaces its objects but not its island.
	auto& game = Start();
	ASSERT_TRUE(game.LoadMap("Scripts/LAND2.TXT"));
	// The address is kept to show later that the service was not made anew, and the last two rays
	// go through it.
	const auto* dynamics = &Locator::dynamicsSystem.value();
	const auto abodes = Registry().Count<components::Abode>();
	// Unpaused and at double speed, both unlike what a load leaves behind, so the failed load
	// below can be seen to have changed neither.
	game.SetPaused(false);
	game.SetGameSpeed(2.0f);

	EXPECT_FALSE(game.LoadMap("Scripts/Missing.txt"));
	EXPECT_FALSE(game.IsPaused());
	EXPECT_EQ(game.GetGameSpeed(), 2.0f);
	EXPECT_EQ(Registry().Count<components::Abode>(), abodes);

	// Has no landscape line, so the island of LAND2 stays. Its feature stands at 250,250, away
	// from the old one's 150,150, so that one ray can look for each.
	velmorand::testing::WriteText(_dir / "game/Scripts/Second.txt",
	                              "CREATE_TOWN(1, \"100,100\", \"PLAYER_ONE\", 0, \"NORSE\")\n"
	                              "CREATE_FEATURE(\"250,250\", 0, 0, 1000, 0)\n"
	                              "CREATE_VILLAGER_POS(\"100,100\", \"120,120\", \"NORSE_LEADER\", 20)\n");
	ASSERT_TRUE(game.LoadMap("Scripts/Second.txt"));
	EXPECT_TRUE(game.IsPaused());
	// The load that succeeds sets the pause and puts the speed back from 2 to 1, which the failed
	// one did not.
	EXPECT_EQ(game.GetGameSpeed(), 1.0f);
	EXPECT_EQ(&Locator::dynamicsSystem.value(), dynamics) << "the level services stay";
	EXPECT_EQ(Registry().Count<components::Abode>(), 0u);
	// One feature where the first level had two, so the old ones are gone and the new one is
	// there. The hands are still two, not four.
	EXPECT_EQ(Registry().Count<components::Feature>(), 1u);
	EXPECT_EQ(Registry().Count<components::Hand>(), 2u);
	EXPECT_EQ(Registry().Count<components::Footpath>(), 0u);

	// Runs the systems for a few turns, so that anything still pointing at an entity of the old
	// level would be used. The map is rebuilt before pathfinding and the living actions, and the
	// physics transforms are taken after the step, which is about a sixtieth of a second.
	for (int turn = 0; turn < 3; ++turn)
	{
		Locator::ecsMap.value().Rebuild();
		Locator::pathfindingSystem.value().Update();
		Locator::livingActionSystem.value().Update();
		Locator::dynamicsSystem.value().Update(std::chrono::microseconds(16667));
		Locator::dynamicsSystem.value().UpdatePhysicsTransforms();
	}
	// The old level's feature left the world with its entity; the new one is in it.
	const auto oldPlace = dynamics->RayCastClosestHit({ 150, 100, 150 }, { 0, -1, 0 }, 1000);
	// The ray goes through the old feature's place. A body left behind without its entity would
	// stop it above the land.
	ASSERT_TRUE(oldPlace);
	EXPECT_EQ(oldPlace->second.userIndex, 0) << "only the land is left there";
	const auto newPlace = dynamics->RayCastClosestHit({ 250, 100, 250 }, { 0, -1, 0 }, 1000);
	ASSERT_TRUE(newPlace);
	EXPECT_EQ(newPlace->second.userIndex, 1);

	// This ends the game, so it has to stay behind the last use of the dynamics service.
	const auto log = LogText();
	// The message gives the name in lower case, second.fot for Second.txt, as the file is looked
	// for.
	EXPECT_NE(log.find("The map at Scripts/Second.txt does not come with a footpath file. Expected " +
	                   (_dir / "game/Data/Landscape/second.fot").string()),
	          std::string::npos)
	    << log;
	EXPECT_NE(log.find("Could not find script Scripts/Missing.txt"), std::string::npos);
}

// What a level's lines make is charged to the game's account as it is made, and
// given back when the next level replaces it, whatever kind it is.
TEST_F(LevelLoadingTest, ALevelsObjectsAreChargedUntilTheNextLevel)
{
	// Takes the account with the landscape alone, then with objects on the same landscape, then
	// with the landscape alone again. What lies between the first two is the objects' charge, and
	// the third must equal the first.
	auto& game = Start();
	const std::string landscape = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n";
	velmorand::testing::WriteText(_dir / "game/Scripts/Land.txt", landscape);
	ASSERT_TRUE(game.LoadMap("Scripts/Land.txt"));
	const auto before = load::Built();
	velmorand::testing::WriteText(_dir / "game/Scripts/Objects.txt",
	                              landscape + "CREATE_TOWN(1, \"100,100\", \"PLAYER_ONE\", 0, \"NORSE\")\n"
	                                          "SET_TOWN_BELIEF(1, \"PLAYER_ONE\", 0.5)\n"
	                                          "CREATE_ABODE(1, \"110,100\", \"NORSE_HUT\", 0, 1000, 0, 0)\n"
	                                          "CREATE_TOWN_FIELD(1, \"62,60\", 0)\n"
	                                          "CREATE_VILLAGER_POS(\"100,100\", \"105,105\", \"NORSE_LEADER\", 30)\n"
	                                          "CREATE_TREE(2, \"50,50\", 3, 500, 1500)\n"
	                                          "CREATE_FEATURE(\"150,150\", 0, 250, 2000, 0)\n"
	                                          "CREATE_MOBILESTATIC(\"34,30\", 2, 0.5, 1.25)\n"
	                                          "CREATE_CITADEL(\"200,200\", 0, \"PLAYER_ONE\", 1571, 1000)\n"
	                                          "TOGGLE_COMPUTER_PLAYER(\"PLAYER_TWO\", 0)\n"
	                                          "CREATE_FOOTPATH(3)\n"
	                                          "CREATE_FOOTPATH_NODE(3, \"10,10\")\n"
	                                          "CREATE_STREAM(5)\n"
	                                          "CREATE_STREAM_POINT(5, \"0,10\")\n");
	// The seven drawn are the abode, field, villager, tree, feature, mobile static and citadel.
	// The sum is a lower bound, since the load may charge more than these rows; a new object in
	// the text needs its row added here to be covered.
	ASSERT_TRUE(game.LoadMap("Scripts/Objects.txt"));
	// Seven objects drawn, the feature's body, and the rest at their own rows.
	EXPECT_GE(load::Built() - before, 7 * cost::DrawnObject + cost::Body + cost::Town + cost::TownBelief +
	                                      cost::Player + cost::FootpathEntity + cost::LevelFootpathNode + cost::Stream +
	                                      cost::StreamPoint);

	// An exact comparison: a charge that one kind of object kept after its level would show as a
	// difference.
	ASSERT_TRUE(game.LoadMap("Scripts/Land.txt"));
	EXPECT_EQ(load::Built(), before);
}

// A line whose object would pass the account is left out as a file past it is: one
// line naming the level's line and the bound, the rest counted, and the level goes on.
TEST_F(LevelLoadingTest, ObjectsPastTheAccountAreRefusedAndTheLevelGoesOn)
{
	auto& game = Start();
	const std::string landscape = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n";
	velmorand::testing::WriteText(_dir / "game/Scripts/Land.txt", landscape);
	velmorand::testing::WriteText(_dir / "game/Scripts/Trees.txt",
	                              landscape + "CREATE_TREE(2, \"50,50\", 3, 0, 1000)\n"
	                                          "CREATE_TREE(2, \"52,50\", 3, 0, 1000)\n"
	                                          "CREATE_TREE(2, \"54,50\", 3, 0, 1000)\n"
	                                          "CREATE_NEW_TREE(2, \"56,50\", 3, 0, 0.25, 2.0, 3.0)\n"
	                                          "CREATE_TREE(2, \"58,50\", 3, 0, 1000)\n"
	                                          "CREATE_FOOTPATH(3)\n");
	// Both read once, so that the bound, which grows with the files read, stays.
	ASSERT_TRUE(game.LoadMap("Scripts/Trees.txt"));
	// With room enough all five are made, so the smaller number later is due to the account and
	// not to the lines.
	EXPECT_EQ(Registry().Count<components::Tree>(), 5u);
	ASSERT_TRUE(game.LoadMap("Scripts/Land.txt"));
	// Room left for two trees and a footpath, once the level's landscape replaces this one.
	load::BuiltCost taken;
	// Leaves exactly two drawn objects and one footpath. The charge is held by taken until the
	// test ends, so it also counts in the two loads below. It is worked out while Land.txt is
	// loaded, whose landscape is the same as that of Trees.txt.
	ASSERT_TRUE(taken.TryAdd(load::BuiltBound() - load::Built() - 2 * cost::DrawnObject - cost::FootpathEntity));
	velmorand::testing::LogCapture log("game");
	ASSERT_TRUE(game.LoadMap("Scripts/Trees.txt"));
	EXPECT_EQ(Registry().Count<components::Tree>(), 2u);
	EXPECT_EQ(Registry().Count<components::Footpath>(), 1u) << "the level went on";
	EXPECT_EQ(load::Built(), load::BuiltBound());
	// The shift by 20 turns bytes into whole MiB. The text stops before the size of the files,
	// which the test does not work out.
	const std::string bound = "it would build more than a game's files may (" +
	                          std::to_string(load::BuiltBound() >> 20) + " MiB: 8 times the ";
	EXPECT_TRUE(log.Contains("[error] Scripts/Trees.txt:4: CREATE_TREE: " + bound)) << log.Text();
	EXPECT_TRUE(log.Contains("[error] Scripts/Trees.txt: 2 more lines \"it would build more than a game's files "
	                         "may\" were left out of the log\n"))
	    << log.Text();
	EXPECT_EQ(log.Text().find("Scripts/Trees.txt:5"), std::string::npos) << log.Text();

	// Given back with its level: the next one makes as many again.
	ASSERT_TRUE(game.LoadMap("Scripts/Trees.txt"));
	// If the first two trees were not given back there would be no room, and this load would make
	// none.
	EXPECT_EQ(Registry().Count<components::Tree>(), 2u);
}

// Errors of the level leave LoadMap; the landscape named must exist.
TEST_F(LevelLoadingTest, ErrorsLeaveTheLoad)
{
	auto& game = Start();
	velmorand::testing::WriteText(_dir / "game/Scripts/Bad.txt", "LOAD_LANDSCAPE(\"Data\\Landscape\\None.lnd\")");
	EXPECT_THROW((void)game.LoadMap("Scripts/Bad.txt"), std::runtime_error);
	// The loading flag must be cleared on the way out of an error too, or the game would stay in
	// its loading state.
	EXPECT_FALSE(game.IsLoadingLevel());
	velmorand::testing::WriteText(_dir / "game/Scripts/Bad.txt", "CREATE_MIST(\"1,1\", 1.0, 1, 1.0, 1.0)");
	try
	{
		(void)game.LoadMap("Scripts/Bad.txt");
		ADD_FAILURE() << "no error";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "Scripts/Bad.txt:1: CREATE_MIST: Cannot get landscape before any are loaded");
	}
}

// Every error that ends a level says where: the level, the line, the command, and
// the reason as the step that failed gave it; the "game" log has the same line.
TEST_F(LevelLoadingTest, LevelErrorsNameTheirLineAndCommand)
{
	auto& game = Start();
	const std::string prefix = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n"
	                           "CREATE_TOWN(1, \"100,100\", \"PLAYER_ONE\", 0, \"NORSE\")\n";
	const std::string gamePath = (_dir / "game").string();
	const std::pair<std::string, std::string> cases[] {
		{ "CREATE_TOWN(2, \"90,90\", \"PLAYER_ONE\", 0, \"NORSE\") ;", "3: CREATE_TOWN: unexpected character: ;" },
		{ "\n\n  .5", "5: unexpected character: ." },
		{ "CREATE_TOWN(2, \"90,90\"", "3: CREATE_TOWN: missing )" },
		{ "create_town(2)", "3: create_town: unknown command: create_town" },
		{ "VERSION()", "3: VERSION: Invalid number of script arguments" },
		{ "VERSION(2)", "3: VERSION: Invalid script argument type" },
		{ "VERSION(99999999999)", "3: VERSION: stoi argument out of range" },
		{ "SET_TOWN_BELIEF(79, \"PLAYER_ONE\", 0.5)", "3: SET_TOWN_BELIEF: no town 79" },
		{ "CREATE_TOWN(2, \"90,90\", \"PLAYER_ONE\", 0, \"ATLANTEAN\")",
		  "3: CREATE_TOWN: Could not recognize village tribe" },
		{ "CREATE_NEW_FEATURE(\"160,150\", \"NO_SUCH_NAME\", 100, 1000, 0)",
		  "3: CREATE_NEW_FEATURE: Could not find info for NO_SUCH_NAME" },
		{ "CREATE_TREE(2, \"50,50\", 99, 500, 1500)",
		  "3: CREATE_TREE: invalid array<T, N> subscript (tree type 99, valid 0..22)" },
		{ "CREATE_FEATURE(\"150,150\", -1, 250, 2000, 0)",
		  "3: CREATE_FEATURE: invalid array<T, N> subscript (feature type -1, valid 0..75)" },
		{ "CREATE_FEATURE(\"150,150\", 2147483647, 250, 2000, 0)",
		  "3: CREATE_FEATURE: invalid array<T, N> subscript (feature type 2147483647, valid 0..75)" },
		{ "CREATE_BIG_FOREST(\"40,30\", 4, 0.6, 1.1)",
		  "3: CREATE_BIG_FOREST: invalid array<T, N> subscript (forest type 4, valid 0..3)" },
		{ "CREATE_TOWN_FIELD(1, \"62,60\", -2)",
		  "3: CREATE_TOWN_FIELD: invalid array<T, N> subscript (field type -2, valid 0..5)" },
		{ "CREATE_MOBILEOBJECT(\"30,30\", 32, 200, 1500)",
		  "3: CREATE_MOBILEOBJECT: invalid array<T, N> subscript (mobile object type 32, valid 0..31)" },
		{ "LOAD_LANDSCAPE(\"..\\..\\..\\..\\..\\etc\\passwd\")",
		  "3: LOAD_LANDSCAPE: the path ..\\..\\..\\..\\..\\etc\\passwd leaves the game directory" },
		{ "LOAD_LANDSCAPE(\"/etc/passwd\")", "3: LOAD_LANDSCAPE: the path /etc/passwd leaves the game directory" },
		{ "LOAD_LANDSCAPE(\"Data\\Landscape\\None.lnd\")",
		  "3: LOAD_LANDSCAPE: File " + gamePath + "/Data/Landscape/None.lnd not found" },
		{ "LOAD_LANDSCAPE(\".\\Data\\Landscape\")",
		  "3: LOAD_LANDSCAPE: File " + gamePath + "/Data/Landscape is a directory" },
		// Data text in a message: control bytes escaped, a long name cut with its length.
		{ "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd"s + '\0' + "\\..\\..\\..\\..\\..\\etc\\passwd\")",
		  "3: LOAD_LANDSCAPE: the path .\\Data\\Landscape\\Test.lnd\\0\\..\\..\\..\\..\\..\\etc\\passwd holds a NUL "
		  "byte" },
		{ "LOAD_LANDSCAPE(\"\x1b[2J\\..\\..\\..\\..\\..\\x\")",
		  "3: LOAD_LANDSCAPE: the path \\x1b[2J\\..\\..\\..\\..\\..\\x leaves the game directory" },
		{ std::string(1 << 20, 'A') + "(1)", "3: " + std::string(64, 'A') + "... (1048576 bytes): unknown command: " +
		                                         std::string(64, 'A') + "... (1048576 bytes)" },
		{ "CREATE_TOWN(2, \"90,90\", \"" + std::string(100000, 'P') + "\", 0, \"NORSE\")",
		  "3: CREATE_TOWN: Could not recognize player name: " + std::string(64, 'P') + "... (100000 bytes)" },
		{ "CREATE_TOWN(2, \"90,90\") \x1b", "3: CREATE_TOWN: unexpected character: \\x1b" },
	};
	for (const auto& [line, where] : cases)
	{
		SCOPED_TRACE(line);
		// The same file is written again for each case, so the game reads a changed level under a
		// name it has loaded before.
		velmorand::testing::WriteText(_dir / "game/Scripts/Bad.txt", prefix + line);
		const std::string expected = "Scripts/Bad.txt:" + where;
		// A new capture for each case, so a line from an earlier case cannot meet the check.
		velmorand::testing::LogCapture log("game");
		try
		{
			(void)game.LoadMap("Scripts/Bad.txt");
			ADD_FAILURE() << "no error";
		}
		catch (const std::runtime_error& error)
		{
			EXPECT_EQ(error.what(), expected);
		}
		// The closing line break matters: it shows that the log line ends with the reason and adds
		// nothing to it.
		EXPECT_TRUE(log.Contains("[error] " + expected + "\n")) << log.Text();
		EXPECT_FALSE(game.IsLoadingLevel());
	}
}

// A level's text is read in charged pieces: a quit asked for while a long one is read
// ends the load there, before its first line runs.
TEST_F(LevelLoadingTest, AQuitEndsTheReadOfALongLevelsText)
{
	// The first line is an unknown command, which would throw if it ran, and the 16 MiB comment
	// behind it makes the text long enough for the quit to be asked about during the read.
	auto& game = Start();
	velmorand::testing::WriteText(_dir / "game/Scripts/Long.txt",
	                              "create_town(2)\n//" + std::string(size_t { 16 } << 20, 'c') + "\n");
	velmorand::testing::LogCapture log("game");
	uint32_t asks = 0;
	// Says yes to the first question and counts how often it is asked. It holds a reference to
	// asks, so it must be taken out again before the test returns.
	load::SetQuitCheck(
	    [&asks]
	    {
		    ++asks;
		    return true;
	    });
	bool loaded = false;
	// With EXPECT_NO_THROW an error would still fail the test, but the line that takes the check
	// out would be reached all the same.
	EXPECT_NO_THROW(loaded = game.LoadMap("Scripts/Long.txt"));
	load::SetQuitCheck({});
	// A load stopped by a quit is not a failed one: LoadMap returns true, while false is what a
	// missing level gets.
	EXPECT_TRUE(loaded);
	// After the first yes the read has to stop at once, without asking again for the next piece.
	EXPECT_EQ(asks, 1u);
	EXPECT_TRUE(log.Contains("The load of Scripts/Long.txt stopped: a quit was asked for")) << log.Text();
	EXPECT_FALSE(log.Contains("unknown command")) << log.Text();
}

// What a level names is looked for in the game directory, then in the folder that
// holds the start level's "Scripts" folder, which the user named: a file of the
// same name in the working directory is never loaded, whatever it holds, and the
// level list judges a landscape the same way.
TEST_F(LevelLoadingTest, LevelPathsAreFoundInTheGameDirectoryThenBesideTheStartLevel)
{
	// Three places that could hold a file: the game, the working directory, which must not count,
	// and the folder of a mod, which counts because the start level lies in its Scripts folder.
	const fs::path gamePath = _dir / "game";
	const fs::path cwd = _dir / "cwd";
	const fs::path mod = _dir / "mod";
	fs::create_directories(cwd / "probe");
	fs::create_directories(cwd / "Data/Landscape");
	fs::create_directories(mod / "Scripts");
	fs::create_directories(mod / "Data/Landscape");
	// A level kept outside the game, with a landscape of one raised block and its
	// footpath file beside it, started from the command line.
	velmorand::testing::IslandSpec modIsland;
	// One block, raised, where the game's island has four flat ones. The number of blocks and the
	// height then tell which of the two was loaded.
	modIsland.blocks.push_back(velmorand::testing::MakeIslandBlock(0, 0, 40));
	modIsland.countries.push_back(velmorand::testing::MakeIslandCountry());
	velmorand::testing::WriteIsland(mod / "Data/Landscape/ModLand.lnd", modIsland);
	velmorand::testing::WriteBytes(mod / "Data/Landscape/modlevel.fot", velmorand::testing::BuildFootpathExample());
	velmorand::testing::WriteText(mod / "Scripts/ModLevel.txt",
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\ModLand.lnd\")\n");
	// A mod level may not climb out of its own folder either.
	fs::copy_file(mod / "Data/Landscape/ModLand.lnd", _dir / "beside.lnd");
	// From the mod folder this path leads to beside.lnd, which was just copied there. The file
	// exists, so a refusal can be due to the path alone.
	velmorand::testing::WriteText(mod / "Scripts/Climbs.txt", "LOAD_LANDSCAPE(\"..\\beside.lnd\")\n");
	// Must be set before Start, which takes the arguments. It is this path that makes the mod
	// folder the second place to look.
	_args.startLevel = (mod / "Scripts/ModLevel.txt").string();
	auto& game = Start();
	// A landscape only the working directory holds, a broken file under the name of
	// the game's landscape, and a footpath file under the level's name.
	fs::copy_file(gamePath / "Data/Landscape/Test.lnd", cwd / "probe/outside.lnd");
	// Broken files under the names of good landscapes: if the working directory were searched, the
	// loads below would fail instead of quietly passing.
	velmorand::testing::WriteText(cwd / "Data/Landscape/Test.lnd", "not a landscape");
	velmorand::testing::WriteText(cwd / "Data/Landscape/ModLand.lnd", "not a landscape");
	fs::copy_file(gamePath / "Data/Landscape/land2.fot", cwd / "Data/Landscape/decoyed.fot");
	velmorand::testing::WriteText(gamePath / "Scripts/Probe.txt", "LOAD_LANDSCAPE(\"probe\\outside.lnd\")\n");
	velmorand::testing::WriteText(gamePath / "Scripts/Decoyed.txt",
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n");
	// A relative path without a leading slash. Seen from the root directory it would name a real
	// system file, which the last check makes use of.
	velmorand::testing::WriteText(gamePath / "Scripts/Passwd.txt", "LOAD_LANDSCAPE(\"etc\\passwd\")\n");
	// The working directory belongs to the whole process, so it is noted here and put back when
	// the test ends in any way, also by an early return. Otherwise later tests would run in
	// another directory.
	struct Inside
	{
		fs::path previous = fs::current_path();
		~Inside() { fs::current_path(previous); }
	} restore;
	// Loads a level and returns the text of its error, or "(loaded)" if none was thrown, so a
	// check can compare either outcome in one line.
	const auto errorOf = [&](const fs::path& level)
	{
		try
		{
			(void)game.LoadMap(level);
		}
		catch (const std::runtime_error& error)
		{
			return std::string(error.what());
		}
		return std::string("(loaded)");
	};

	fs::current_path(cwd);
	// The file does exist below the working directory, yet it is not found. The message lists the
	// two places in the order they were searched: the game, then the mod.
	EXPECT_EQ(errorOf("Scripts/Probe.txt"),
	          "Scripts/Probe.txt:1: LOAD_LANDSCAPE: File " + (gamePath / "probe/outside.lnd").string() + " or " +
	              (mod / "probe/outside.lnd").string() + " not found");
	{
		velmorand::testing::LogCapture log("game");
		EXPECT_EQ(errorOf("Scripts/Decoyed.txt"), "(loaded)");
		// Four blocks means the game's own Test.lnd, past the broken one of the same name in the
		// working directory.
		EXPECT_EQ(Locator::landIsland.value().GetBlocks().size(), 4u);
		// A footpath file is looked for in the same two places. The decoyed.fot in the working
		// directory must not be taken, so no footpath is made.
		EXPECT_TRUE(log.Contains("The map at Scripts/Decoyed.txt does not come with a footpath file. Expected " +
		                         (gamePath / "Data/Landscape/decoyed.fot").string() + " or " +
		                         (mod / "Data/Landscape/decoyed.fot").string() + "\n"))
		    << log.Text();
		EXPECT_EQ(Registry().Count<components::Footpath>(), 0u);
	}
	{
		velmorand::testing::LogCapture log("game");
		// The level is given by its full path outside the game. Its landscape is missing from the
		// game folder, so the second place has to serve.
		EXPECT_EQ(errorOf(mod / "Scripts/ModLevel.txt"), "(loaded)");
		EXPECT_EQ(Locator::landIsland.value().GetBlocks().size(), 1u) << "the mod's landscape, not the decoy";
		EXPECT_GT(Locator::landIsland.value().GetHeightAt({ 10.0f, 10.0f }), 0.0f) << "its raised block";
		// The file modlevel.fot holds the same example as land2.fot, which adds one footpath.
		EXPECT_EQ(Registry().Count<components::Footpath>(), 1u) << "the footpath file beside it";
		EXPECT_FALSE(log.Contains("footpath")) << log.Text();
	}
	EXPECT_EQ(errorOf(mod / "Scripts/Climbs.txt"),
	          (mod / "Scripts/Climbs.txt").string() +
	              ":1: LOAD_LANDSCAPE: the path ..\\beside.lnd leaves the game directory " + gamePath.string() +
	              " and the start level's folder " + mod.string());
	// The level list must agree with the four loads above: not valid where the load failed, valid
	// where it went through. The working directory is still the one with the decoys.
	EXPECT_FALSE(Level::ParseLevel(gamePath / "Scripts/Probe.txt", Level::LevelType::Playground).IsValid());
	EXPECT_TRUE(Level::ParseLevel(gamePath / "Scripts/Decoyed.txt", Level::LevelType::Playground).IsValid());
	EXPECT_TRUE(Level::ParseLevel(mod / "Scripts/ModLevel.txt", Level::LevelType::Playground).IsValid());
	EXPECT_FALSE(Level::ParseLevel(mod / "Scripts/Climbs.txt", Level::LevelType::Playground).IsValid());

	// Started from the root, a relative name is still the game's.
	fs::current_path("/");
	const auto passwd = gamePath / "Scripts/Passwd.txt";
	// With the root as working directory, "etc/passwd" would exist if it were taken relative to
	// that. The error must name the two folders instead.
	EXPECT_EQ(errorOf(passwd),
	          passwd.string() + ":1: LOAD_LANDSCAPE: File " + (gamePath / "etc/passwd").string() + " or " +
	              (mod / "etc/passwd").string() + " not found");
}

// A FIFO in place of a landscape is refused before it is opened: opening it for
// reading would wait for a writer that never comes.
TEST_F(LevelLoadingTest, AFifoAsLandscapeIsRefusedAtOnce)
{
	auto& game = Start();
	const fs::path landscape = _dir / "game/Data/Landscape/Pipe.lnd";
	// Made before the load and without any writer, so opening it for reading would block.
	ASSERT_EQ(mkfifo(landscape.c_str(), 0600), 0);
	velmorand::testing::WriteText(_dir / "game/Scripts/Pipe.txt", "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Pipe.lnd\")\n");
	// The kill timer: a blocked open ends the test program.
	alarm(20);
	try
	{
		(void)game.LoadMap("Scripts/Pipe.txt");
		ADD_FAILURE() << "no error";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_EQ(error.what(),
		          "Scripts/Pipe.txt:1: LOAD_LANDSCAPE: File " + landscape.string() + " is not a regular file");
	}
	// Takes the timer back, or its signal would end the test program during some later test.
	alarm(0);
}

// A footpath file or a landscape that is a link loop, or whose name is too long,
// is not taken as missing: the level fails with the file and the reason.
TEST_F(LevelLoadingTest, FilesThatCannotBeExaminedEndTheLevelWithTheirReason)
{
	auto& game = Start();
	const fs::path landscape = _dir / "game/Data/Landscape";
	// Each link points to its own name, so following it does not come to an end and the system
	// reports too many levels.
	fs::create_symlink("loop.fot", landscape / "loop.fot");
	fs::create_symlink("Loop.lnd", landscape / "Loop.lnd");
	// The landscape here is good, so this level gets past its lines and fails at loop.fot. That is
	// why its message has no line number or command, unlike the other two.
	velmorand::testing::WriteText(_dir / "game/Scripts/Loop.txt", "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n");
	// 300 bytes is more than the 255 that common Linux file systems allow for one name.
	const std::string longName(300, 'n');
	velmorand::testing::WriteText(_dir / "game/Scripts/LoopLand.txt",
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Loop.lnd\")\n");
	velmorand::testing::WriteText(_dir / "game/Scripts/Long.txt",
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\" + longName + "\")\n");
	const std::pair<const char*, std::string> cases[] {
		{ "Scripts/Loop.txt", "Scripts/Loop.txt: footpath file " + (landscape / "loop.fot").string() +
		                          ": Too many levels of symbolic links" },
		{ "Scripts/LoopLand.txt", "Scripts/LoopLand.txt:1: LOAD_LANDSCAPE: " + (landscape / "Loop.lnd").string() +
		                              ": Too many levels of symbolic links" },
		{ "Scripts/Long.txt",
		  "Scripts/Long.txt:1: LOAD_LANDSCAPE: " + (landscape / longName).string() + ": File name too long" },
	};
	for (const auto& [level, message] : cases)
	{
		SCOPED_TRACE(level);
		velmorand::testing::LogCapture log("game");
		try
		{
			(void)game.LoadMap(level);
			ADD_FAILURE() << "no error";
		}
		catch (const std::runtime_error& error)
		{
			EXPECT_EQ(error.what(), message);
		}
		// Compares the whole capture, so the error must be logged once and nothing else beside it.
		EXPECT_EQ(log.Text(), "[error] " + message + "\n");
	}
}

// A second landscape in one level takes the first one's player and bookmarks with it.
TEST_F(LevelLoadingTest, ASecondLandscapeReplacesTheFirstOnesEntities)
{
	// The town is made between the two landscape lines, to tell what belongs to the landscape and
	// goes with it from what the level built and keeps.
	auto& game = Start();
	velmorand::testing::WriteText(_dir / "game/Scripts/Twice.txt",
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n"
	                              "CREATE_TOWN(1, \"100,100\", \"PLAYER_ONE\", 0, \"NORSE\")\n"
	                              "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Test.lnd\")\n");
	ASSERT_TRUE(game.LoadMap("Scripts/Twice.txt"));
	auto& registry = Registry();
	// Eight and not sixteen: those of the first landscape were removed before the second made its
	// own.
	EXPECT_EQ(registry.Count<components::CameraBookmark>(), 8u);
	EXPECT_EQ(registry.Count<components::Player>(), 1u);
	EXPECT_EQ(registry.Count<components::Town>(), 1u) << "what the level built stays";
	// Counting is not enough here. The system keeps its own list of bookmarks, and that list must
	// hold the new entities and none of those removed.
	for (const auto bookmark : Locator::cameraBookmarkSystem.value().GetBookmarks())
	{
		EXPECT_TRUE(registry.Valid(bookmark));
	}
	// The player system, too, must lead to the new player 0 and not to the removed one.
	const auto player = Locator::playerSystem.value().GetPlayer(0);
	ASSERT_TRUE(registry.Valid(player));
	EXPECT_EQ(registry.Get<components::Player>(player).number, 0);
}

// With no landscape loaded the footpaths have no ground: they are skipped with a
// warning and the level loads.
TEST_F(LevelLoadingTest, ALevelWithoutALandscapeSkipsItsFootpaths)
{
	auto& game = Start();
	// Gives the empty start level a footpath file under its name, so that there is something to
	// skip.
	velmorand::testing::WriteBytes(_dir / "game/Data/Landscape/empty.fot", velmorand::testing::BuildFootpathExample());
	ASSERT_TRUE(game.LoadMap("Scripts/Empty.txt"));
	EXPECT_EQ(Registry().Count<components::Footpath>(), 0u);
	const auto log = LogText();
	// The line number in the source is left open after the colon, so the check holds when code
	// moves, but the name of the source file is part of it.
	EXPECT_NE(log.find("[game] [warning] [GameLevelLoad.cpp:"), std::string::npos) << log;
	EXPECT_NE(log.find("The map at Scripts/Empty.txt loads no landscape, so its footpath file " +
	                   (_dir / "game/Data/Landscape/empty.fot").string() + " is skipped\n"),
	          std::string::npos)
	    << log;
}

// A footpath file that breaks off is named with the level it belongs to.
TEST_F(LevelLoadingTest, ADamagedFootpathFileIsNamed)
{
	auto& game = Start();
	auto footpaths = velmorand::testing::BuildFootpathExample();
	// Half of a good file: it starts correctly and breaks off while it is being read. It replaces
	// the land2.fot that SetUp wrote.
	footpaths.resize(footpaths.size() / 2);
	velmorand::testing::WriteBytes(_dir / "game/Data/Landscape/land2.fot", footpaths);
	try
	{
		(void)game.LoadMap("Scripts/LAND2.TXT");
		ADD_FAILURE() << "no error";
	}
	catch (const std::runtime_error& error)
	{
		// No line or command is named, since the footpath file goes with the level as a whole and
		// not with one of its lines.
		EXPECT_EQ(std::string(error.what()), "Scripts/LAND2.TXT: footpath file " +
		                                         (_dir / "game/Data/Landscape/land2.fot").string() +
		                                         ": Error while reading file");
	}
}

} // namespace
