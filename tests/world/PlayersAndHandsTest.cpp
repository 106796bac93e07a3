#include "ECS/Archetypes/HandArchetype.h"
#include "ECS/Archetypes/PlayerArchetype.h"
#include "ECS/Components/Hand.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Player.h"
#include "ECS/Components/Transform.h"
#include "ECS/Systems/HandSystem.h"
#include "ECS/Systems/PlayerSystem.h"
#include "WorldFixture.h"

#include <glm/gtc/constants.hpp>
#include <stdexcept>

namespace velmorand
{
namespace
{
using ecs::archetypes::HandArchetype;
using ecs::archetypes::PlayerArchetype;
using PlayersTest = testing::WorldTest;
using HandsTest = testing::WorldTest;

TEST_F(PlayersTest, PlayerEntitiesCarryTheirNumber)
{
	for (const uint8_t number : { uint8_t { 0 }, uint8_t { 7 }, uint8_t { 255 } })
	{
		const int dirtyBefore = _rendering->dirty;
		const auto player = PlayerArchetype::Create(number);
		EXPECT_EQ(_registry->Get<ecs::components::Player>(player).number, number);
		EXPECT_GT(_rendering->dirty, dirtyBefore);
	}
}

TEST_F(PlayersTest, FirstEntityOfANumberStays)
{
	ecs::systems::PlayerSystem players;
	EXPECT_THROW(
	    {
		    try
		    {
			    (void)players.GetPlayer(0);
		    }
		    catch (const std::out_of_range& error)
		    {
			    EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
			    throw;
		    }
	    },
	    std::out_of_range);

	const auto first = PlayerArchetype::Create(0);
	const auto second = PlayerArchetype::Create(0);
	players.AddPlayer(first);
	players.AddPlayer(second);
	EXPECT_EQ(players.GetPlayer(0), first);

	// Rebuilding walks the storage most recent first: the later of two new
	// entities with one number wins, known numbers keep theirs.
	const auto fiveA = PlayerArchetype::Create(5);
	const auto fiveB = PlayerArchetype::Create(5);
	players.RebuildPlayerList();
	EXPECT_EQ(players.GetPlayer(0), first);
	EXPECT_EQ(players.GetPlayer(5), fiveB);
	EXPECT_NE(players.GetPlayer(5), fiveA);
}

TEST_F(PlayersTest, ASecondLevelsPlayerReplacesTheDestroyedOne)
{
	ecs::systems::PlayerSystem players;
	players.RebuildPlayerList(); // no Player storage yet: nothing
	const auto old = PlayerArchetype::Create(0);
	players.AddPlayer(old);
	const auto computer = PlayerArchetype::Create(1);
	players.RebuildPlayerList();

	_registry->Reset();
	const auto next = PlayerArchetype::Create(0);
	players.AddPlayer(next);
	EXPECT_EQ(players.GetPlayer(0), next);
	EXPECT_FALSE(_registry->Valid(old));
	// An entry whose entity went with the reset stays until a new one takes its number.
	EXPECT_EQ(players.GetPlayer(1), computer);
	const auto nextComputer = PlayerArchetype::Create(1);
	players.RebuildPlayerList();
	EXPECT_EQ(players.GetPlayer(1), nextComputer);
}

TEST_F(HandsTest, HandArchetype)
{
	const int dirtyBefore = _rendering->dirty;
	const auto hand = HandArchetype::Create({ 1.0f, 2.0f, 3.0f }, 0.0f, 0.0f, glm::half_pi<float>(), 2.0f, true);
	EXPECT_GE(_rendering->dirty - dirtyBefore, 3);
	EXPECT_EQ(_registry->Get<ecs::components::Hand>(hand).side, 1);
	EXPECT_FALSE(_registry->Get<ecs::components::Hand>(hand).flag);
	const auto& transform = _registry->Get<ecs::components::Transform>(hand);
	EXPECT_EQ(transform.position, glm::vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(transform.scale, glm::vec3(2.0f));
	EXPECT_NEAR(transform.rotation[0].y, 1.0f, 1e-6f); // a quarter turn about z takes x to y
	const auto& mesh = _registry->Get<ecs::components::Mesh>(hand);
	EXPECT_EQ(mesh.id, 0xc4ba2f20u); // FNV-1a of "hand"
	EXPECT_EQ(mesh.drawGroup, 0);
	EXPECT_EQ(mesh.extraFlags, 0);
}

TEST_F(HandsTest, HandSystem)
{
	ecs::systems::HandSystem hands;
	// Null until Initialize: 0 would be a live entity.
	EXPECT_EQ(hands.GetPlayerHands()[0], registry::null);
	const auto stray = _registry->Create();
	_registry->Emplace<ecs::components::Transform>(stray).position = { 4.0f, 4.0f, 4.0f };
	EXPECT_EQ(hands.GetPlayerHandTransforms(), (std::array<std::optional<glm::vec3>, 2> {}));

	hands.Initialize();
	const auto [first, second] = hands.GetPlayerHands();
	EXPECT_EQ(_registry->Get<ecs::components::Hand>(first).side, 0);
	EXPECT_EQ(_registry->Get<ecs::components::Hand>(second).side, 1);
	for (const auto hand : { first, second })
	{
		const auto& transform = _registry->Get<ecs::components::Transform>(hand);
		EXPECT_EQ(transform.position, glm::vec3(0.0f));
		EXPECT_EQ(transform.scale, glm::vec3(0.01f));
		// eulerAngleXYZ(pi/2, 0, pi/2): columns (0, 0, 1), (-1, 0, 0), (0, -1, 0).
		const glm::mat3 expected(0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);
		for (int c = 0; c < 3; ++c)
		{
			for (int r = 0; r < 3; ++r)
			{
				EXPECT_NEAR(transform.rotation[c][r], expected[c][r], 1e-6f);
			}
		}
	}

	// Both at the origin: no positions; moved away, the first has one; back, none again.
	EXPECT_EQ(hands.GetPlayerHandTransforms(), (std::array<std::optional<glm::vec3>, 2> {}));
	auto& transform = _registry->Get<ecs::components::Transform>(first);
	transform.position = { 10.0f, 0.0f, -3.0f };
	EXPECT_EQ(hands.GetPlayerHandTransforms()[0], glm::vec3(10.0f, 0.0f, -3.0f));
	EXPECT_FALSE(hands.GetPlayerHandTransforms()[1]);
	transform.position = glm::vec3(0.0f);
	EXPECT_FALSE(hands.GetPlayerHandTransforms()[0]);

	// After a reset the old hands have no positions, even where a new entity took the index.
	_registry->Get<ecs::components::Transform>(first).position = { 1.0f, 1.0f, 1.0f };
	_registry->Reset();
	const auto reused = _registry->Create();
	_registry->Emplace<ecs::components::Transform>(reused).position = { 2.0f, 2.0f, 2.0f };
	EXPECT_EQ(hands.GetPlayerHandTransforms(), (std::array<std::optional<glm::vec3>, 2> {}));
}

} // namespace
} // namespace velmorand
