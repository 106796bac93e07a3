/*
 * Tests the path finding debug window without a real display. Mouse presses go in as SDL events,
 * the window's next update turns the pending click into a selection or a destination, and the
 * tests read the result from the window's getters, its drawn text and the registry. A click lands
 * where the hand held by the fixture is, not where the mouse is; the mouse only decides whether
 * ImGui claims the press. The window finds its world through the global Locator, which SetUp fills
 * and TearDown empties around each test.
 */
#include "3D/UnloadedIsland.h"
#include "Debug/PathFinding.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapProduction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "cvscriptx/RecordingIsland.h"
#include "fixtures/LogCapture.h"
#include "fixtures/Y3DBuilder.h"

#include <SDL_events.h>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;
using namespace velmorand::ecs::components;
using ClickAction = debug::gui::PathFinding::ClickAction;

namespace
{

constexpr const char* k_Window = "Path Finding";
constexpr size_t k_MeshIndex = 3;

class StandInHands final : public ecs::systems::HandSystemInterface
{
public:
	void Initialize() override {}
	[[nodiscard]] std::array<registry::Entity, 2> GetPlayerHands() const override
	{
		// The tests steer the window by hand positions alone, so no hand entity is created.
		return { registry::null, registry::null };
	}
	[[nodiscard]] std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override { return hands; }

	// Both start empty, which means no hand in the world. Tests write here directly between
	// frames.
	std::array<std::optional<glm::vec3>, 2> hands;
};

// Counts the times the draw lists were marked stale.
class CountingRendering final : public ecs::systems::RenderingSystemInterface
{
public:
	void SetDirty() override { ++dirty; }
	void PrepareDraw(bool, bool, bool) override {}
	[[nodiscard]] const ecs::systems::RenderContext& GetContext() const override
	{
		// There is no context to return a reference to, so a call ends in an exception.
		throw std::logic_error("not drawn");
	}
	void PrepareDrawDescs(bool) override {}
	void PrepareDrawUploadUniforms(bool) override {}

	int dirty = 0;
};

// The land point at (x, z) on the stand-in island.
glm::vec3 Ground(float x, float z)
{
	// Uses the island's own height function, so tests can compare positions exactly, without a
	// tolerance.
	return { x, RecordingIsland::HeightFor({ x, z }), z };
}

class PathFindingWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		ASSERT_TRUE(rhi::init(init));
		// The resources must be in place before AddBoxMesh loads into them. The raw pointers kept
		// below refer to objects the Locator owns and are good until TearDown.
		Locator::resources.emplace<resources::Resources>();
		registry = &Locator::ecsRegistry.emplace();
		map = &Locator::ecsMap.emplace<ecs::MapProduction>();
		Locator::landIsland.emplace<RecordingIsland>();
		hands = &Locator::handSystem.emplace<StandInHands>();
		rendering = &Locator::renderingSystem.emplace<CountingRendering>();
		AddBoxMesh();
		window.Open();
		// The mouse rests off the window, so ImGui leaves clicks to the world.
		ImGui::GetIO().MousePos = { 1200.0f, 700.0f };
		// ImGui works out whether it wants the mouse during a frame, so one has to run before the
		// new mouse position counts.
		Step();
	}
	void TearDown() override
	{
		// Taken down in the reverse order of SetUp. The resources go before the renderer is shut
		// down, so the box mesh is released while rhi is still running.
		Locator::renderingSystem.reset();
		Locator::handSystem.reset();
		Locator::landIsland.reset();
		Locator::ecsMap.reset();
		Locator::ecsRegistry.reset();
		Locator::resources.reset();
		rhi::shutdown();
	}

	// A mesh whose box runs from -1 to 3 along x and from -1 to 1 along z, so a
	// hit test that mirrors the point misses where it should hit.
	static void AddBoxMesh()
	{
		Y3DPrimitiveSpec triangle;
		// Three corners are enough to span the box: the first gives its minimum (-1, 0, -1), the
		// second its maximum (3, 2, 1).
		triangle.vertices = { { { -1.0f, 0.0f, -1.0f } }, { { 3.0f, 2.0f, 1.0f } }, { { -1.0f, 2.0f, 1.0f } } };
		triangle.indices = { 0, 1, 2 };
		Y3DSpec spec;
		spec.submeshes.push_back(Y3DSubmeshSpec { 0, { triangle }, {} });
		ASSERT_TRUE(Locator::resources.value().GetMeshes().Load(k_MeshIndex, "box", BuildY3D(spec).bytes).second);
	}

	// Places a villager on the land and rebuilds the map, so that a click can find it at once.
	// Without the mesh it gets an id under which the fixture loads nothing; without walker it has
	// neither a WallHug nor a move state.
	registry::Entity Villager(float x, float z, float yawDegrees = 0.0f, bool withMesh = true, bool walker = true)
	{
		const auto entity = registry->Create();
		const glm::mat3 rotation = glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(yawDegrees), { 0, 1, 0 }));
		registry->Emplace<Transform>(entity, Ground(x, z), rotation, glm::vec3(1.0f));
		registry->Emplace<ecs::components::Villager>(entity);
		registry->Emplace<Mobile>(entity);
		registry->Emplace<Mesh>(entity, withMesh ? resources::MakeResourceId(k_MeshIndex) : 12345u);
		if (walker)
		{
			registry->Emplace<WallHug>(entity, glm::vec2(x, z), glm::vec2(0.0f), 0.0f, 1.0f);
			// Starting in the orbit state gives "Move To Point" an old state to take away.
			registry->Emplace<MoveStateOrbitTag>(entity);
		}
		map->Rebuild();
		return entity;
	}
	// Does not rebuild the map as Villager does; the tests' clicks find footpaths without it.
	registry::Entity Footpath(std::vector<glm::vec3> nodes)
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Footpath>(entity, std::move(nodes));
		return entity;
	}

	// Sends only the press, with the event's own coordinates left at zero. The window just notes
	// the click; a later Step carries it out.
	void MouseDown(uint8_t button)
	{
		SDL_Event event {};
		event.type = SDL_MOUSEBUTTONDOWN;
		event.button.button = button;
		window.ProcessEvent(event);
	}
	// One frame of the GUI: the window's update, then its drawing.
	void Step()
	{
		// The update comes first, so the frame drawn already shows the outcome of a click made
		// before it.
		window.WindowUpdate();
		gui.Frame([&] { window.WindowDraw(); });
	}
	// A click with the hand over the land at (x, z), carried out by the next frame.
	void ClickAt(float x, float z, uint8_t button = SDL_BUTTON_LEFT)
	{
		// After ClickAction the mouse rests on one of the window's buttons, and a press there
		// would belong to ImGui. Moving it off takes a frame to be noticed.
		if (ImGui::GetIO().WantCaptureMouse)
		{
			ImGui::GetIO().MousePos = { 1200.0f, 700.0f };
			Step();
		}
		// The height of 50 has no bearing on the result: the tests expect the land height at (x,
		// z).
		hands->hands[0] = glm::vec3(x, 50.0f, z);
		MouseDown(button);
		Step();
	}
	std::string Text() { return FrameText(gui, window); }
	// Opens a tab of the action list and presses its Execute button. True says only that both were
	// clicked, not that the action did anything. The method shares its name with the enum alias
	// above: ClickAction::None still finds the enum, because a name before :: is never looked up
	// as a function.
	bool ClickAction(const std::string& tab)
	{
		ImGuiWindow* actions = FindChildWindow(k_Window, "Actions");
		if (actions == nullptr || !ClickId(frame, actions->Name, TabId(actions->Name, "Actions", tab)))
		{
			return false;
		}
		// The click on the tab ran frames, so the child window is looked up afresh.
		actions = FindChildWindow(k_Window, "Actions");
		return ClickId(frame, actions->Name, TabItemId(actions->Name, "Actions", tab, "Execute"));
	}

	// Declared before the window, so the ImGui context is built first and destroyed last.
	ImGuiTestContext gui;
	debug::gui::PathFinding window;
	FrameFunction frame = [this] { Step(); };
	ecs::Registry* registry = nullptr;
	ecs::MapProduction* map = nullptr;
	StandInHands* hands = nullptr;
	CountingRendering* rendering = nullptr;
};

} // namespace

TEST_F(PathFindingWindowTest, ALeftClickPicksTheVillagerWhoseBoxHoldsThePoint)
{
	struct Case
	{
		const char* name;
		float yaw;       // degrees about y
		glm::vec2 click; // offset from the villager
		bool picked;
	};
	// With yaw 90, local x points along world -z and local z along world x. The offset (0, -2.5)
	// becomes local x 2.5, within -1 to 3, and hits; (2.5, 0) becomes local z 2.5, beyond 1, and
	// misses.
	const Case cases[] = {
		{ "inside, on the long side of the box", 0.0f, { 2.5f, 0.5f }, true },
		{ "mirrored point, outside the box", 0.0f, { -2.5f, 0.5f }, false },
		{ "past the box along z", 0.0f, { 0.0f, 1.5f }, false },
		{ "turned a quarter: local x runs along -z", 90.0f, { 0.0f, -2.5f }, true },
		{ "turned a quarter: world x is local z", 90.0f, { 2.5f, 0.0f }, false },
	};
	for (const auto& c : cases)
	{
		// Removes the villager of the case before, so each click has just one candidate.
		registry->Reset();
		// Off the edges of its map cell, which is the one searched.
		const auto villager = Villager(105.0f, 105.0f, c.yaw);
		Step(); // the reset clears any earlier selection
		ClickAt(105.0f + c.click.x, 105.0f + c.click.y);
		EXPECT_EQ(window.GetSelectedVillager().has_value(), c.picked) << c.name;
		if (c.picked)
		{
			EXPECT_EQ(*window.GetSelectedVillager(), villager) << c.name;
		}
		// The hover point follows the hand onto the land whether or not a villager was hit, and
		// the click is used up either way.
		EXPECT_EQ(window.GetHoverPosition(), Ground(105.0f + c.click.x, 105.0f + c.click.y)) << c.name;
		EXPECT_EQ(window.GetClickAction(), ClickAction::None) << c.name;
	}
}

TEST_F(PathFindingWindowTest, AVillagerWithoutItsMeshCannotBePicked)
{
	Villager(100.0f, 100.0f, 0.0f, false);
	// Half a unit along x would lie inside the box, so the mesh alone decides the miss.
	ClickAt(100.5f, 100.0f);
	EXPECT_FALSE(window.GetSelectedVillager().has_value());
}

TEST_F(PathFindingWindowTest, AClickOffAnyVillagerNearAFootpathSelectsItAndKeepsTheVillager)
{
	const auto villager = Villager(100.0f, 100.0f);
	// Created before the nearer path, so a search that just took the first footpath would fail the
	// next check.
	const auto farPath = Footpath({ Ground(0.0f, 150.0f), Ground(50.0f, 150.0f) });
	const auto path = Footpath({ Ground(120.0f, 90.0f), Ground(140.0f, 90.0f), Ground(140.0f, 110.0f) });
	ClickAt(100.5f, 100.0f);
	ASSERT_EQ(window.GetSelectedVillager(), villager);

	// The second segment runs along x = 140 from z 90 to 110. Together with the 2.5 miss below,
	// this puts the reach between 1.5 and 2.5.
	ClickAt(141.5f, 100.0f); // 1.5 from the second segment
	EXPECT_EQ(window.GetSelectedFootpath(), path);
	EXPECT_EQ(window.GetSelectedVillager(), villager);

	ClickAt(25.0f, 152.5f); // 2.5 from the far path: too far
	EXPECT_EQ(window.GetSelectedFootpath(), path);
	ClickAt(25.0f, 151.0f);
	EXPECT_EQ(window.GetSelectedFootpath(), farPath);
	const auto text = Text();
	EXPECT_NE(text.find("Villager " + std::to_string(registry::ToIntegral(villager))), std::string::npos) << text;
}

TEST_F(PathFindingWindowTest, ARightClickSetsTheDestinationOnlyWithAHand)
{
	// Neither hand has a position yet, so the click is dropped rather than kept for later.
	MouseDown(SDL_BUTTON_RIGHT);
	Step();
	EXPECT_EQ(window.GetDestination(), glm::vec3(0.0f));
	EXPECT_EQ(window.GetClickAction(), ClickAction::None);

	ClickAt(30.0f, 40.0f, SDL_BUTTON_RIGHT);
	EXPECT_EQ(window.GetDestination(), Ground(30.0f, 40.0f));

	// The second hand answers when the first has no position.
	hands->hands = { std::nullopt, glm::vec3(60.0f, 0.0f, 70.0f) };
	// Not ClickAt, which would give the first hand a position again.
	MouseDown(SDL_BUTTON_RIGHT);
	Step();
	EXPECT_EQ(window.GetDestination(), Ground(60.0f, 70.0f));
}

TEST_F(PathFindingWindowTest, ClicksWaitForAFiniteHandAndNeedALandscape)
{
	const auto villager = Villager(100.0f, 100.0f);
	// A hand with a NaN coordinate differs from no hand at all: the click stays pending until the
	// position is finite.
	hands->hands[0] = glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 100.0f);
	MouseDown(SDL_BUTTON_LEFT);
	Step();
	EXPECT_EQ(window.GetClickAction(), ClickAction::Pick);
	hands->hands[0] = glm::vec3(100.5f, 0.0f, 100.0f);
	Step();
	EXPECT_EQ(window.GetSelectedVillager(), villager);

	// The placeholder island has no heights: the click is dropped, nothing read.
	Locator::landIsland.emplace<UnloadedIsland>();
	ClickAt(30.0f, 40.0f, SDL_BUTTON_RIGHT);
	EXPECT_EQ(window.GetClickAction(), ClickAction::None);
	EXPECT_EQ(window.GetDestination(), glm::vec3(0.0f));
}

TEST_F(PathFindingWindowTest, OfTwoClicksInOneFrameTheLaterIsCarriedOut)
{
	const auto villager = Villager(100.0f, 100.0f);
	hands->hands[0] = glm::vec3(100.5f, 0.0f, 100.0f);
	// There is room for one pending click, so the second press replaces the first. The second half
	// swaps the buttons to show that order decides, not the button.
	MouseDown(SDL_BUTTON_LEFT);
	MouseDown(SDL_BUTTON_RIGHT);
	Step();
	EXPECT_FALSE(window.GetSelectedVillager().has_value());
	EXPECT_EQ(window.GetDestination(), Ground(100.5f, 100.0f));

	hands->hands[0] = glm::vec3(101.0f, 0.0f, 100.0f);
	MouseDown(SDL_BUTTON_RIGHT);
	MouseDown(SDL_BUTTON_LEFT);
	Step();
	EXPECT_EQ(window.GetSelectedVillager(), villager);
	// Still the point from the first half; x would be 101 had the replaced right click been
	// carried out.
	EXPECT_EQ(window.GetDestination(), Ground(100.5f, 100.0f));
}

TEST_F(PathFindingWindowTest, ClicksOverTheWindowBelongToImGui)
{
	Villager(100.0f, 100.0f);
	ImGui::GetIO().MousePos = { 200.0f, 200.0f };
	Step();
	ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
	hands->hands[0] = glm::vec3(100.5f, 0.0f, 100.0f);
	MouseDown(SDL_BUTTON_LEFT);
	// Checked without a Step: the press is refused on arrival, not dropped by a later update.
	EXPECT_EQ(window.GetClickAction(), ClickAction::None);
}

TEST_F(PathFindingWindowTest, TheActionsTeleportAndWalkTheVillager)
{
	const auto villager = Villager(100.0f, 100.0f);
	ClickAt(100.5f, 100.0f);
	ClickAt(30.0f, 40.0f, SDL_BUTTON_RIGHT);
	ASSERT_EQ(window.GetSelectedVillager(), villager);

	ASSERT_TRUE(ClickAction("Move To Point"));
	// The goal is flat: its second component is the destination's z.
	EXPECT_EQ(registry->Get<WallHug>(villager).goal, glm::vec2(30.0f, 40.0f));
	EXPECT_TRUE(registry->AllOf<MoveStateLinearTag>(villager));
	// The extra parentheses keep the macro from splitting its argument at the template's commas.
	EXPECT_FALSE((registry->AnyOf<MoveStateOrbitTag, MoveStateExitCircleTag, MoveStateStepThroughTag,
	                              MoveStateFinalStepTag, MoveStateArrivedTag>(villager)));
	EXPECT_EQ(registry->Get<MoveStateLinearTag>(villager).clockwise, MoveStateClockwise::Undefined);
	EXPECT_EQ(registry->Get<Transform>(villager).position, Ground(100.0f, 100.0f));

	// Cleared so that only the marks made from the teleport on are counted.
	rendering->dirty = 0;
	ASSERT_TRUE(ClickAction("Teleport"));
	EXPECT_EQ(registry->Get<Transform>(villager).position, Ground(30.0f, 40.0f));
	EXPECT_GT(rendering->dirty, 0); // drawn at its new place

	// Walking a footpath is not there yet: it says so and changes nothing; without
	// a footpath the button is inert.
	LogCapture log("pathfinding");
	ASSERT_TRUE(ClickAction("Move On Footpath"));
	EXPECT_EQ(log.Text(), "");
	Footpath({ Ground(120.0f, 90.0f), Ground(140.0f, 90.0f) });
	ClickAt(130.0f, 91.0f);
	ASSERT_TRUE(window.GetSelectedFootpath().has_value());
	ASSERT_TRUE(ClickAction("Move On Footpath"));
	EXPECT_EQ(log.Text(), "[error] TODO: Implement setting MOVE_TO_ON_FOOTPATH state\n");
	EXPECT_TRUE(registry->AllOf<MoveStateLinearTag>(villager));
}

TEST_F(PathFindingWindowTest, AVillagerWithoutAWallHugHasNoWalkingControls)
{
	const auto villager = Villager(100.0f, 100.0f, 0.0f, true, false);
	// A destination is set first, so the lack of a WallHug is the only reason the walk does
	// nothing.
	ClickAt(30.0f, 40.0f, SDL_BUTTON_RIGHT);
	ClickAt(100.5f, 100.0f);
	ASSERT_EQ(window.GetSelectedVillager(), villager);
	const auto text = Text();
	EXPECT_NE(text.find("Position"), std::string::npos) << text;
	EXPECT_EQ(text.find("Goal"), std::string::npos) << text;
	EXPECT_EQ(text.find("Speed"), std::string::npos) << text;
	ASSERT_TRUE(ClickAction("Move To Point"));
	EXPECT_FALSE(registry->AnyOf<MoveStateLinearTag>(villager));
	EXPECT_FALSE(registry->AnyOf<WallHug>(villager));
}

TEST_F(PathFindingWindowTest, SelectionsOfAnEarlierLevelAreCleared)
{
	const auto villager = Villager(100.0f, 100.0f);
	Footpath({ Ground(120.0f, 90.0f), Ground(140.0f, 90.0f) });
	ClickAt(100.5f, 100.0f);
	ClickAt(130.0f, 91.0f);
	ASSERT_EQ(window.GetSelectedVillager(), villager);
	ASSERT_TRUE(window.GetSelectedFootpath().has_value());
	EXPECT_NE(Text().find("Villager "), std::string::npos);

	registry->Reset();
	// Takes the removed villager out of the map cells as well.
	map->Rebuild();
	const auto text = Text(); // drawing alone drops them, before anything is read
	EXPECT_NE(text.find("No villager selected"), std::string::npos) << text;
	EXPECT_NE(text.find("No action available"), std::string::npos) << text;
	EXPECT_FALSE(window.GetSelectedVillager().has_value());
	EXPECT_FALSE(window.GetSelectedFootpath().has_value());

	// An entity that reuses the slot is someone else.
	const auto other = registry->Create();
	registry->Emplace<Transform>(other);
	// The index is the same although the entity is new, so comparing indices alone would mistake
	// it for the old villager.
	EXPECT_EQ(registry::ToIndex(other), registry::ToIndex(villager));
	Step();
	EXPECT_FALSE(window.GetSelectedVillager().has_value());
}
