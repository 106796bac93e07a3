// The villager labels: their placement as a table, and the labels a frame draws
// over a small registry seen by a camera.

#include "Debug/GuiLabels.h"

#include "Camera/Camera.h"
#include "Debug/Gui.h"
#include "ECS/Components/LivingAction.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "ECS/Systems/LivingActionStateTable.h"
#include "EngineConfig.h"
#include "Locator.h"
#include "fixtures/ImGuiDriver.h"
#include "fixtures/LogCapture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::debug::gui;

namespace
{

// Calls the label helpers directly with fixed numbers, then lets the GUI draw labels over entities
// and reads the result back from ImGui's windows. The first three tests set up no ImGui context,
// while the combo test makes its own and drives it frame by frame. VillagerLabelFrame puts the
// config, camera and registry into the Locator before it creates the GUI. Its test adds villagers,
// runs Loop twice and looks the label windows up by name, so those names are part of what is
// checked.
TEST(VillagerLabels, PlacementClampsStacksAndDrops)
{
	constexpr float kMenuBar = 19.0f;
	constexpr float kDisplay = 800.0f;
	struct Case
	{
		const char* name;
		ImVec2 point;
		ImVec2 size;
		std::vector<glm::vec4> placed;
		// Right edge, top, width and height: a point at 400 and a width of 100 give 400 + 50 =
		// 450, and a point at 300 gives a top 100 pixels higher, 200. Empty means the label is
		// dropped.
		std::optional<glm::vec4> expected;
	};
	// At the left edge 10 + 50 = 60 would start the label at -40, so x is raised to 100. A label
	// that meets another goes just above it: 210 - 40 - 1 = 169. With two in the way 200 becomes
	// 159, which now meets the label listed first, so that one must be checked again and the
	// result is 118. A first top of -40 is raised to 0, but a label that had to move to 10 - 40 -
	// 1 = -31 is dropped.
	const std::vector<Case> cases = {
		{ "alone, truncated", { 400.7f, 300.9f }, { 100.6f, 40.2f }, {}, glm::vec4(450, 200, 100, 40) },
		{ "kept off the left edge", { 10.0f, 300.0f }, { 100.0f, 40.0f }, {}, glm::vec4(100, 200, 100, 40) },
		{ "kept off the right edge", { 790.0f, 300.0f }, { 100.0f, 40.0f }, {}, glm::vec4(800, 200, 100, 40) },
		{ "wider than the display starts at the left",
		  { 400.0f, 300.0f },
		  { 1000.0f, 40.0f },
		  {},
		  glm::vec4(1000, 200, 1000, 40) },
		{ "close to the top rests at 0", { 400.0f, 60.0f }, { 100.0f, 40.0f }, {}, glm::vec4(450, 0, 100, 40) },
		{ "over another moves just above it",
		  { 400.0f, 300.0f },
		  { 100.0f, 40.0f },
		  { glm::vec4(460, 210, 100, 40) },
		  glm::vec4(450, 169, 100, 40) },
		{ "moved again past a second one, whatever their order",
		  { 400.0f, 300.0f },
		  { 100.0f, 40.0f },
		  { glm::vec4(450, 159, 100, 40), glm::vec4(450, 200, 100, 40) },
		  glm::vec4(450, 118, 100, 40) },
		{ "side by side is no overlap",
		  { 400.0f, 300.0f },
		  { 100.0f, 40.0f },
		  { glm::vec4(350, 200, 100, 40), glm::vec4(550, 200, 100, 40) },
		  glm::vec4(450, 200, 100, 40) },
		{ "moved up to the menu bar is dropped",
		  { 400.0f, 180.0f },
		  { 100.0f, 40.0f },
		  { glm::vec4(450, 80, 100, 40) },
		  std::nullopt },
		{ "moved above the top is dropped, not wrapped",
		  { 400.0f, 100.0f },
		  { 100.0f, 40.0f },
		  { glm::vec4(450, 10, 100, 40) },
		  std::nullopt },
	};
	for (const auto& c : cases)
	{
		const auto placed = PlaceVillagerLabel(c.point, c.size, 100.0f, c.placed, kMenuBar, kDisplay);
		ASSERT_EQ(placed.has_value(), c.expected.has_value()) << c.name;
		if (placed)
		{
			EXPECT_EQ(*placed, *c.expected) << c.name;
		}
	}
}

TEST(VillagerLabels, TextColourAndDistanceLimit)
{
	const auto equal = [](ImVec4 a, ImVec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
	EXPECT_TRUE(equal(VillagerLabelTextColour({ 1.0f, 0.0f, 0.0f, 1.0f }), ImVec4(1.0f, 0.5f, 0.5f, 1.0f)));
	// Channels go halfway to white, but a colour this close to black becomes plain white. This
	// line and the next enclose the limit: 0.039 is below it, while 0.04 gives 0.5 + 0.02 = 0.52.
	// The alpha of 0.2 comes out as 1.
	EXPECT_TRUE(equal(VillagerLabelTextColour({ 0.03f, 0.0f, 0.039f, 0.2f }), ImVec4(1.0f, 1.0f, 1.0f, 1.0f)));
	EXPECT_TRUE(equal(VillagerLabelTextColour({ 0.04f, 0.0f, 0.0f, 1.0f }), ImVec4(0.52f, 0.5f, 0.5f, 1.0f)));

	const glm::vec3 camera(0.0f, 0.0f, 120.0f);
	// 120 + 230 = 350 is still inside, so the limit is inclusive.
	EXPECT_TRUE(IsWithinLabelDistance(camera, { 0.0f, 0.0f, -230.0f }));  // 350
	EXPECT_FALSE(IsWithinLabelDistance(camera, { 0.0f, 0.0f, -231.0f })); // 351
	EXPECT_FALSE(IsWithinLabelDistance(camera, { 0.0f, 351.0f, 120.0f }));
}

TEST(VillagerLabels, BodyNamesTheStatesAndNoStateAsNone)
{
	ecs::components::Villager villager;
	villager.age = 30;
	villager.health = 80;
	villager.hunger = 55;
	ecs::components::LivingAction action;
	// In the order the body prints them: top, final, previous. INVALID_STATE is printed by its
	// table name, while 255 comes out as None.
	action.states = { VillagerStates::MOVE_TO_POS, VillagerStates::INVALID_STATE, static_cast<VillagerStates>(255) };
	action.turnsUntilNextStateChange = 7;
	action.turnsSinceStateChange = 3;
	EXPECT_EQ(VillagerLabelBody(villager, action, false), "TODO: STATE HELP TEXT\nA:30 L:80%, H:55%");
	EXPECT_EQ(VillagerLabelBody(villager, action, true),
	          "TODO: STATE HELP TEXT\nA:30 L:80%, H:55%\nTop State:      " +
	              std::string(ecs::systems::VillagerStateName(VillagerStates::MOVE_TO_POS)) +
	              "\nFinal State:    " + std::string(ecs::systems::VillagerStateName(VillagerStates::INVALID_STATE)) +
	              "\nPrevious State: None\nTurns until next state change: 7\nTurns since last state change: 3");
}

TEST(VillagerLabels, EnumComboRefusesEmptyTablesAndPreviewsOnlyKnownValues)
{
	velmorand::testing::ImGuiTestContext context;
	const std::string_view names[] = { "Child", "Adult" };
	// The preview is drawn text: an unknown value draws as little as no value.
	const auto verticesFor = [&](int shown)
	{
		int value = shown;
		int vertices = 0;
		context.Frame(
		    [&]()
		    {
			    ImGui::Begin("Combos");
			    EXPECT_FALSE(EnumCombo("Empty", &value, names, 0));
			    // Taken after the first combo, so the difference is what the second one adds. Its
			    // label is the same in each call, which leaves the preview to make the difference.
			    const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
			    EnumCombo("Life Stage", &value, names, 2);
			    vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
			    ImGui::End();
		    });
		return vertices;
	};
	EXPECT_GT(verticesFor(0), verticesFor(-1));
	EXPECT_EQ(verticesFor(7), verticesFor(-1));
	EXPECT_EQ(verticesFor(2), verticesFor(-1));

	// Starts outside the table, so the 1 at the end has to come from the choice.
	int value = 7;
	// Choosing from the popup writes the index.
	const auto frame = [&]()
	{
		context.Frame(
		    [&]()
		    {
			    ImGui::Begin("Combos");
			    EnumCombo("Life Stage", &value, names, 2);
			    ImGui::End();
		    });
	};
	ASSERT_TRUE(velmorand::testing::ClickItem(frame, "Combos", "Life Stage"));
	ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.empty()
	                         ? nullptr
	                         : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
	ASSERT_NE(popup, nullptr);
	frame();
	ASSERT_TRUE(velmorand::testing::ClickItem(frame, popup->Name, "Adult"));
	EXPECT_EQ(value, 1);
}

class VillagerLabelFrame : public ::testing::Test
{
protected:
	// The order matters: the rendering layer and the config exist before Gui::Create, and the
	// GUI's context is made current before PrepareHeadlessIo changes its io. A failed ASSERT here
	// skips the test body, but TearDown still runs.
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		ASSERT_TRUE(rhi::init(init));
		auto& config = Locator::engineConfig.emplace();
		config.windowResolution = { 800, 600 };
		config.showVillagerNames = true;
		// The vector given here is not the eye: the distances in the test below count from z =
		// 120.
		Locator::camera.emplace(glm::vec3(0.0f)).SetProjectionMatrixPerspective(70.0f, 800.0f / 600.0f, 1.0f, 65536.0f);
		Locator::ecsRegistry.emplace();
		gui = Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(gui, nullptr);
		ImGui::SetCurrentContext(static_cast<Gui&>(*gui).GetContext());
		velmorand::testing::PrepareHeadlessIo({ 800.0f, 600.0f });
	}
	void TearDown() override
	{
		// The GUI goes first, while the rendering layer that holds its textures and programs is
		// still up.
		gui.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
		Locator::engineConfig.reset();
		rhi::shutdown();
	}

	void AddVillager(glm::vec3 position)
	{
		auto& registry = Locator::ecsRegistry.value();
		const auto entity = registry.Create();
		registry.Emplace<ecs::components::Transform>(entity, ecs::components::Transform { position });
		registry.Emplace<ecs::components::Villager>(entity);
		registry.Emplace<ecs::components::LivingAction>(entity);
	}

	static ImGuiWindow* Drawn(const std::string& name)
	{
		ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
		// ImGui keeps a window after it stops being drawn, so finding the name is not enough: the
		// window must also have been active in the current frame.
		return window != nullptr && window->LastFrameActive == ImGui::GetFrameCount() ? window : nullptr;
	}

	std::unique_ptr<DebugGuiInterface> gui;
};

TEST_F(VillagerLabelFrame, FarVillagersGoUnlabelledAndAnOverlappingLabelStacksWithoutArrow)
{
	// The camera looks down -z from (0, 0, 120).
	AddVillager({ 0.0f, 0.0f, -230.0f });   // 350 units: labelled
	AddVillager({ 0.0f, 0.0f, -231.0f });   // 351 units: not
	AddVillager({ 100.0f, 0.0f, -100.0f }); // these two share a place
	AddVillager({ 100.0f, 0.0f, -100.0f });
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_FALSE(gui->Loop());
	}

	std::vector<ImGuiWindow*> labels;
	std::vector<int> unlabelled;
	int arrows = 0;
	// No number is tied to a position; labels are just sorted into found and missing, so the order
	// in which villagers are numbered does not matter.
	for (int number = 1; number <= 4; ++number)
	{
		const std::string header = "Villager #" + std::to_string(number);
		ImGuiWindow* label = Drawn("Villager overlay #" + header);
		if (label == nullptr)
		{
			unlabelled.push_back(number);
		}
		else
		{
			labels.push_back(label);
		}
		arrows += Drawn("Villager overlay arrow #" + header + " Frame") != nullptr;
	}
	ASSERT_EQ(labels.size(), 3u);
	ASSERT_EQ(unlabelled.size(), 1u);
	EXPECT_EQ(arrows, 2) << "the moved label has none";

	// Two labels share their left and right edges; the upper one ends a pixel above
	// the lower.
	std::vector<ImRect> stacked;
	// A pair with the same left edge is met twice, once from either side, and so adds two entries.
	// The villager straight ahead has its label elsewhere and adds none.
	for (ImGuiWindow* label : labels)
	{
		for (ImGuiWindow* other : labels)
		{
			if (label != other && label->Pos.x == other->Pos.x)
			{
				stacked.push_back(label->Rect());
			}
		}
	}
	ASSERT_EQ(stacked.size(), 2u);
	const ImRect upper = stacked[0].Min.y < stacked[1].Min.y ? stacked[0] : stacked[1];
	const ImRect lower = stacked[0].Min.y < stacked[1].Min.y ? stacked[1] : stacked[0];
	// The same gap as in the placement table, where a label 40 high above one at 210 starts at 169
	// and ends at 209.
	EXPECT_EQ(upper.Max.y, lower.Min.y - 1.0f);
}

} // namespace
