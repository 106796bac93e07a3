#include "3D/UnloadedIsland.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Components/Footpath.h"
#include "FileSystem/DefaultFileSystem.h"
#include "WorldFixture.h"
#include "cvscriptx/RecordingIsland.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/TestSupport.h"

#include <stdexcept>
#include <velmorand/LoadAccount.h>

namespace velmorand
{
namespace
{
using ecs::archetypes::FootpathArchetype;
using ecs::components::Footpath;
using ecs::components::FootpathLink;
using testing::FootpathWriter;
using testing::RecordingIsland;

class FootpathsTest : public testing::WorldTest
{
protected:
	void SetUp() override
	{
		WorldTest::SetUp();
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		_island = &Locator::landIsland.emplace<RecordingIsland>();
	}
	void TearDown() override
	{
		Locator::fileSystem.reset();
		Locator::landIsland.reset();
		WorldTest::TearDown();
	}
	std::filesystem::path Write(const std::vector<uint8_t>& bytes)
	{
		const auto path = _dir / "land1.fot";
		testing::WriteBytes(path, bytes);
		return path;
	}
	// Footpath entities in creation order (the storage walks newest first).
	std::vector<registry::Entity> Footpaths()
	{
		std::vector<registry::Entity> result;
		_registry->View<Footpath>().Each([&result](registry::Entity e, Footpath&)
		                                 { result.insert(result.begin(), e); });
		return result;
	}
	std::vector<const FootpathLink*> Links()
	{
		std::vector<const FootpathLink*> result;
		_registry->View<FootpathLink>().Each([&result](FootpathLink& l) { result.insert(result.begin(), &l); });
		return result;
	}

	testing::TempDir _dir;
	RecordingIsland* _island = nullptr;
};

TEST_F(FootpathsTest, NodesOnTheGroundAndLinksByEquality)
{
	FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample()));
	const auto footpaths = Footpaths();
	ASSERT_EQ(footpaths.size(), 1u);
	const auto& nodes = _registry->Get<Footpath>(footpaths[0]).nodes;
	ASSERT_EQ(nodes.size(), 2u);
	EXPECT_EQ(nodes[0], glm::vec3(0.0f, RecordingIsland::HeightFor({ 0.0f, 0.0f }) + 0.5f, 0.0f));
	EXPECT_EQ(nodes[1], glm::vec3(10.0f, RecordingIsland::HeightFor({ 10.0f, 20.0f }) + 1.0f, 20.0f));

	const auto links = Links();
	ASSERT_EQ(links.size(), 1u);
	EXPECT_EQ(links[0]->position, glm::vec3(10.0f, 2.5f, 0.0f)); // y as stored
	EXPECT_EQ(links[0]->footpaths, std::vector<registry::Entity> { footpaths[0] });
	EXPECT_TRUE(_registry->Context().footpaths.empty()); // the script ids' map is not theirs
}

TEST_F(FootpathsTest, FileShapes)
{
	struct Case
	{
		const char* name;
		std::vector<uint8_t> bytes;
		std::size_t footpaths;
		std::vector<std::size_t> nodes;  // per footpath
		std::vector<std::size_t> linked; // per link: index into the footpaths, or npos
	};
	constexpr auto none = static_cast<std::size_t>(-1);

	FootpathWriter empty;
	empty.U32(0).U32(0);

	// A link whose footpath (thing 3) is not in the footpath list, which holds another one.
	FootpathWriter unmatched;
	unmatched.U32(1);
	unmatched.NewThing(1, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(0, 0, 1.0f);
	unmatched.NewThing(2, FootpathWriter::kFootpathLink).U32(0).U8(0).U32(1);
	unmatched.NewThing(3, FootpathWriter::kFootpath).U32(0).U8(0).U32(1).Node(4, 100, 100, 0.0f).U32(0);
	unmatched.U32(1);
	unmatched.NewThing(5, FootpathWriter::kFootpath).U32(0).U8(0).U32(0).U32(0);

	// One footpath listed twice, a link naming it, and a link with no footpaths.
	FootpathWriter twice;
	twice.U32(2);
	twice.NewThing(1, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(0, 0, 0.0f);
	twice.NewThing(2, FootpathWriter::kFootpathLink).U32(0).U8(0).U32(1);
	twice.NewThing(3, FootpathWriter::kFootpath).U32(0).U8(0).U32(0).U32(0);
	twice.NewThing(4, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(65535, 65535, 3.0f);
	twice.NewThing(5, FootpathWriter::kFootpathLink).U32(0).U8(0).U32(0);
	twice.U32(2).U32(3).U32(3);

	const Case cases[] = {
		{ "empty", empty.Bytes(), 0, {}, {} },
		{ "unmatched", unmatched.Bytes(), 1, { 0 }, { none } },
		{ "twice", twice.Bytes(), 2, { 0, 0 }, { 0 } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		_registry->Reset();
		FootpathArchetype::CreateFromFile(Write(c.bytes));
		const auto footpaths = Footpaths();
		ASSERT_EQ(footpaths.size(), c.footpaths);
		for (std::size_t i = 0; i < footpaths.size(); ++i)
		{
			EXPECT_EQ(_registry->Get<Footpath>(footpaths[i]).nodes.size(), c.nodes[i]);
		}
		const auto links = Links();
		if (std::string(c.name) == "twice")
		{
			ASSERT_EQ(links.size(), 2u);
			EXPECT_EQ(links[0]->footpaths, std::vector<registry::Entity> { footpaths[0] });
			EXPECT_TRUE(links[1]->footpaths.empty());
			EXPECT_EQ(links[1]->position, glm::vec3(10.0f, 3.0f, 10.0f));
		}
		else if (std::string(c.name) == "unmatched")
		{
			ASSERT_EQ(links.size(), 1u);
			EXPECT_TRUE(links[0]->footpaths.empty()); // nothing to refer to
		}
		else
		{
			EXPECT_TRUE(links.empty());
		}
	}
}

TEST_F(FootpathsTest, ErrorsPassThrough)
{
	// Cut short inside the footpath list: the read fails before any entity exists.
	auto bytes = testing::BuildFootpathExample();
	bytes.resize(bytes.size() - 6);
	EXPECT_THROW(FootpathArchetype::CreateFromFile(Write(bytes)), std::exception);
	EXPECT_EQ(_registry->Count<Footpath>(), 0u);
	EXPECT_EQ(_registry->Count<FootpathLink>(), 0u);

	// Without a landscape the first node fails; the footpath made before stays.
	Locator::landIsland.emplace<UnloadedIsland>();
	try
	{
		FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample()));
		FAIL() << "the placeholder island has no heights";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "Cannot get landscape before any are loaded");
	}
	EXPECT_EQ(_registry->Count<Footpath>(), 1u);
	EXPECT_EQ(_registry->Count<FootpathLink>(), 0u);

	EXPECT_ANY_THROW(FootpathArchetype::CreateFromFile(_dir / "missing.fot"));
}

// A level whose objects took the registry's entity indices leaves its footpath file
// none: the file is refused whole, before any footpath is made or charged.
TEST_F(FootpathsTest, AFileThatFindsNoEntityIndexLeftMakesNone)
{
	load::ResetAccount();
	// Room for the example's footpath, not for its link as well.
	std::vector<registry::Entity> filler(registry::k_EntityIndexMask - _registry->Raw().Alive() - 1);
	_registry->Create(filler.begin(), filler.end());
	EXPECT_THROW(FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample())),
	             registry::NoEntityIndexLeft);
	EXPECT_EQ(_registry->Count<Footpath>(), 0u);
	EXPECT_EQ(_registry->Count<FootpathLink>(), 0u);
	EXPECT_EQ(load::Built(), 0u);

	_registry->Destroy(filler.back());
	FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample()));
	EXPECT_EQ(_registry->Count<Footpath>(), 1u);
	EXPECT_EQ(_registry->Count<FootpathLink>(), 1u);
}

TEST_F(FootpathsTest, TheFileIsChargedToTheAccountUntilTheLevelGoes)
{
	load::ResetAccount();
	{
		// What stands leaves the file less than its entities cost: it is refused, and
		// makes none.
		load::BuiltCost standing;
		ASSERT_TRUE(standing.TryAdd(load::BuiltBound() - 64));
		try
		{
			FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample()));
			FAIL() << "the account has 64 bytes left";
		}
		catch (const std::runtime_error& error)
		{
			EXPECT_EQ(std::string(error.what()).rfind("it would build more than a game's files may (512 MiB: ", 0), 0u)
			    << error.what();
		}
		EXPECT_EQ(_registry->Count<Footpath>(), 0u);
		EXPECT_EQ(load::Built(), load::BuiltBound() - 64);
	}
	FootpathArchetype::CreateFromFile(Write(testing::BuildFootpathExample()));
	EXPECT_GT(load::Built(), 0u);
	_registry->Reset();
	EXPECT_EQ(load::Built(), 0u);
}

} // namespace
} // namespace velmorand
