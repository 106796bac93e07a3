// The labels over villagers, their editor, and the game-details panel.

#include "Camera/Camera.h"
#include "Debug/Gui.h"
#include "Debug/GuiLabels.h"
#include "ECS/Components/LivingAction.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "ECS/Systems/LivingActionStateTable.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Locator.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <imgui_internal.h>
#include <string>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::debug::gui
{

using ecs::components::LivingAction;
using ecs::components::Transform;
using ecs::components::Villager;
using ecs::systems::LivingActionSystemInterface;

namespace
{

// EnumField and EnumCombo use the field's integer value as the index into these tables, so the
// entries must keep the order of the enum's numbers.
constexpr std::array<std::string_view, 2> kLifeStages = { "Child", "Adult" };
constexpr std::array<std::string_view, 2> kSexes = { "MALE", "FEMALE" };
constexpr std::array<std::string_view, 9> kTribes = { "CELTIC",   "AFRICAN", "AZTEC", "JAPANESE", "INDIAN",
	                                                  "EGYPTIAN", "GREEK",   "NORSE", "TIBETAN" };
constexpr std::array<std::string_view, 31> kVillagerNumbers = {
	"NONE",       "HOUSEWIFE", "FARMER",          "FISHERMAN",       "FORESTER",     "BREEDER",      "SHEPHERD",
	"MISSIONARY", "LEADER",    "TRADER",          "PiedPiper",       "Shaolin",      "IdolBuilder",  "Hermit",
	"Hippy",      "Priest",    "Priestess",       "Marauder",        "Footballer_1", "Footballer_2", "Engineer",
	"Shepered",   "Nomade",    "AztecLeader",     "CreatureTrainer", "NorseSailor",  "Breeder",      "Healer",
	"Sculptor",   "Crusader",  "SailorAccordian",
};
constexpr std::array<std::string_view, 1> kTasks = { "IDLE" };
constexpr std::array<const char*, 3> kLayerNames = { "Top", "Final", "Previous" };

// For passive windows: NoInputs lets the mouse through to whatever lies beneath the labels and
// arrows.
constexpr ImGuiWindowFlags kNoInputFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
// Takes input, unlike kNoInputFlags, so that the editor inside can be used. The scrollbar is
// permanent, and VillagerLabel adds its width to the measured size.
constexpr ImGuiWindowFlags kDebugLabelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_AlwaysVerticalScrollbar;

// State 255 is "no state"; the table names 0 to 254 only.
std::string_view StateName(VillagerStates state)
{
	return static_cast<uint8_t>(state) < k_VillagerStatesCount ? ecs::systems::VillagerStateName(state)
	                                                           : std::string_view("None");
}

// Without the living action system the state is read straight from the component. The layer must
// be a valid index into its states; the callers here use 0 to 2.
VillagerStates LayerState(const LivingAction& action, uint8_t layer)
{
	return Locator::livingActionSystem ? Locator::livingActionSystem.value().GetState(action, layer)
	                                   : action.states[layer];
}

// Draws a downward arrow in a window of its own. `position` is the middle of the top edge: with
// position (400, 200) and size (15, 100) the window's bottom-right corner is (407.5, 300) and the
// tip lies at (400, 300).
void VillagerArrow(const std::string& name, ImVec2 position, ImVec2 size)
{
	// With no padding and no border the cursor starts at the window's corner, so the shape drawn
	// from it fills the window exactly. The three pushes match PopStyleVar(3) below.
	ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
	ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
	ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
	ImGui::SetNextWindowPos(ImVec2(position.x + size.x / 2.0f, position.y + size.y), ImGuiCond_Always,
	                        ImVec2(1.0f, 1.0f));
	ImGui::SetNextWindowSize(size);
	ImGui::SetNextWindowBgAlpha(0.0f);
	if (ImGui::Begin((name + " Frame").c_str(), nullptr, kNoInputFlags))
	{
		const ImVec2 topLeft = ImGui::GetCursorScreenPos();
		// Gives the window an item of the full size; the shapes below go straight to the draw list
		// and take up no layout space.
		ImGui::InvisibleButton((name + " Arrow").c_str(), size);
		ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
		colour.w = 0.35f;
		const ImU32 fill = ImGui::ColorConvertFloat4ToU32(colour);
		const float centre = topLeft.x + size.x / 2.0f;
		const float bottom = topLeft.y + size.y;
		ImDrawList* drawList = ImGui::GetWindowDrawList();
		// For size (15, 100) the shaft is 6 wide and 90 high, and the head below it is 15 wide and
		// 10 high, ending at the bottom edge.
		drawList->AddRectFilled(ImVec2(centre - size.x / 5.0f, topLeft.y),
		                        ImVec2(centre + size.x / 5.0f, bottom - 2.0f * size.x / 3.0f), fill);
		ImGui::RenderArrowPointingAt(drawList, ImVec2(centre, bottom), ImVec2(size.x / 2.0f, 2.0f * size.x / 3.0f),
		                             ImGuiDir_Down, fill);
	}
	ImGui::End();
	ImGui::PopStyleVar(3);
}

// Measures, places and draws one label, and returns its rectangle for the caller to add to
// `placed`, or nothing when there was no room. An empty `debug` makes a passive label; otherwise
// the function fills a collapsible section under the text.
std::optional<glm::vec4> VillagerLabel(ImVec2 screenPoint, const std::string& header, const std::string& body,
                                       glm::vec4 colour, float arrowLength, const std::vector<glm::vec4>& placed,
                                       float menuBarHeight, const std::function<void()>& debug)
{
	const ImGuiStyle& style = ImGui::GetStyle();
	const ImVec4 textColour = VillagerLabelTextColour(colour);
	const std::string text = header + "\n" + body;

	ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
	// The text is measured before the window exists, because the placement needs the size and the
	// window needs the placement.
	const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
	ImVec2 size(textSize.x + 2.0f * style.WindowPadding.x, textSize.y + 2.0f * style.WindowPadding.y);
	// Room for the permanent scrollbar and for the closed "Debug" header: one framed line of text
	// and the spacing above it.
	if (debug)
	{
		size.x += style.ScrollbarSize;
		size.y += 2.0f * style.FramePadding.y + ImGui::CalcTextSize("Debug").y + style.ItemSpacing.y;
	}
	const auto rect =
	    PlaceVillagerLabel(screenPoint, size, arrowLength, placed, menuBarHeight, ImGui::GetIO().DisplaySize.x);
	if (!rect)
	{
		// The border style was pushed above, so this early way out has to pop it as well.
		ImGui::PopStyleVar();
		return std::nullopt;
	}

	// The pivot (1, 1) makes the position the window's bottom-right corner, as PlaceVillagerLabel
	// returns it.
	ImGui::SetNextWindowPos(ImVec2(rect->x, rect->y), ImGuiCond_Always, ImVec2(1.0f, 1.0f));
	// A debug label is left to size itself, so it can grow when its header is opened. It grows up
	// and to the left from the fixed corner, while the returned rectangle keeps the closed size.
	if (!debug)
	{
		ImGui::SetNextWindowSize(ImVec2(rect->z, rect->w));
	}
	ImGui::SetNextWindowBgAlpha(0.35f);
	// ImGui identifies a window by its name, so the header must differ between villagers or their
	// labels would share one window. End is called whatever Begin returns.
	if (ImGui::Begin(("Villager overlay #" + header).c_str(), nullptr, debug ? kDebugLabelFlags : kNoInputFlags))
	{
		ImGui::TextColored(textColour, "%s", text.c_str());
		if (debug && ImGui::CollapsingHeader("Debug"))
		{
			debug();
		}
	}
	ImGui::End();
	ImGui::PopStyleVar();

	// True only for a label still at its first resting height; one that was moved up has a smaller
	// y and gets no arrow. The exact comparison works because both sides are truncated to whole
	// pixels.
	if (rect->y == std::max(0.0f, std::trunc(screenPoint.y - arrowLength)))
	{
		VillagerArrow("Villager overlay arrow #" + header, ImVec2(screenPoint.x, screenPoint.y - arrowLength),
		              ImVec2(15.0f, arrowLength));
	}
	return rect;
}

// Edits an enum through an int copy and writes it back only on a change, so a value outside the
// table survives until the user picks another.
template <typename Enum, std::size_t N>
void EnumField(const char* label, Enum& field, const std::array<std::string_view, N>& names)
{
	int value = static_cast<int>(field);
	if (EnumCombo(label, &value, names.data(), static_cast<int>(N)))
	{
		// The 8-bit fields keep the low byte, as a cast to them does.
		field = static_cast<Enum>(static_cast<std::underlying_type_t<Enum>>(value));
	}
}

// Edits the components in place, so a change counts from this frame on. The states are the
// exception: they are read and set through the system and not written to the component here.
void VillagerEditor(Villager& villager, LivingAction& action, LivingActionSystemInterface& system)
{
	if (villager.abode == registry::null)
	{
		ImGui::Text("Homeless");
	}
	ImGui::InputInt("Health", &villager.health, 1, 100);
	ImGui::InputInt("Age", &villager.age, 1, 100);
	ImGui::InputInt("Hunger", &villager.hunger, 1, 100);
	EnumField("Life Stage", villager.lifeStage, kLifeStages);
	EnumField("Sex", villager.sex, kSexes);
	EnumField("Tribe", villager.tribe, kTribes);
	// This field is already an int, so it goes to EnumCombo directly, without the copy EnumField
	// makes.
	EnumCombo("Villager Number", &villager.villagerNumber, kVillagerNumbers.data(),
	          static_cast<int>(kVillagerNumbers.size()));
	EnumField("Task", villager.task, kTasks);

	for (uint8_t layer = 0; layer < kLayerNames.size(); ++layer)
	{
		const VillagerStates current = system.GetState(action, layer);
		// A string_view need not end in a null character, which ImGui expects, so the name is
		// copied into a string first.
		if (ImGui::BeginCombo(kLayerNames[layer], std::string(StateName(current)).c_str()))
		{
			// The counter has 8 bits, so the loop ends only while the count is at most 255. With
			// 256 states it would wrap to 0 and run for ever.
			for (uint8_t number = 0; number < k_VillagerStatesCount; ++number)
			{
				const auto state = static_cast<VillagerStates>(number);
				const bool selected = state == current;
				if (ImGui::Selectable(std::string(StateName(state)).c_str(), selected))
				{
					// Picking the state that is already current calls SetState too, unlike
					// EnumCombo, which ignores such a choice.
					system.SetState(action, layer, state, true);
				}
				if (selected)
				{
					ImGui::SetItemDefaultFocus();
				}
			}
			ImGui::EndCombo();
		}
	}
}

} // namespace

// Starts from the resting place over the point and moves up while the label collides. A 100 by 40
// label with a 100 pixel arrow over (400, 300) on a 1920 wide display gets the anchor (450, 200).
// Over x = 10 the centre is clamped to 50, so the anchor x is 100.
std::optional<glm::vec4> PlaceVillagerLabel(ImVec2 screenPoint, ImVec2 size, float arrowLength,
                                            std::span<const glm::vec4> placed, float menuBarHeight, float displayWidth)
{
	const float width = std::trunc(size.x);
	const float height = std::trunc(size.y);
	const float low = width / 2.0f;
	const float high = displayWidth - width / 2.0f;
	// A label wider than the display has no room to clamp into: it starts at the left.
	const float centre = low <= high ? std::clamp(screenPoint.x, low, high) : low;
	const float x = std::trunc(centre + width / 2.0f);
	float y = std::trunc(std::max(0.0f, screenPoint.y - arrowLength));

	// After a move the scan starts again from the first label, since the new place may collide
	// with one that was already passed. Each move makes y smaller, so the loop ends with a free
	// place or at the menu bar.
	bool moved = true;
	while (moved)
	{
		moved = false;
		for (const glm::vec4& other : placed)
		{
			if (other.x - x < width && x - other.x < other.z && other.y - y < height && y - other.y < other.w)
			{
				y = other.y - 1.0f - height;
				if (y - height < menuBarHeight)
				{
					return std::nullopt;
				}
				moved = true;
				break;
			}
		}
	}
	return glm::vec4(x, y, width, height);
}

std::string VillagerLabelBody(const Villager& villager, const LivingAction& action, bool showStates)
{
	std::string body =
	    fmt::format("{}\nA:{} L:{}%, H:{}%", "TODO: STATE HELP TEXT", villager.age, villager.health, villager.hunger);
	if (showStates)
	{
		// Layers 0, 1 and 2 are in the order of kLayerNames, so these lines match the combos in
		// VillagerEditor.
		body += fmt::format("\nTop State:      {}\nFinal State:    {}\nPrevious State: {}\nTurns until next "
		                    "state change: {}\nTurns since last state change: {}",
		                    StateName(LayerState(action, 0)), StateName(LayerState(action, 1)),
		                    StateName(LayerState(action, 2)), action.turnsUntilNextStateChange,
		                    action.turnsSinceStateChange);
	}
	return body;
}

// Pure red (1, 0, 0) becomes (1, 0.5, 0.5). Alpha is 1 whatever the input's alpha was.
ImVec4 VillagerLabelTextColour(glm::vec4 colour)
{
	// All three channels must be below the limit: (0, 0, 0.5) is not near-black and becomes (0.5,
	// 0.5, 0.75).
	if (colour.r < 0.04f && colour.g < 0.04f && colour.b < 0.04f)
	{
		colour = glm::vec4(1.0f);
	}
	return ImVec4((colour.r + 1.0f) / 2.0f, (colour.g + 1.0f) / 2.0f, (colour.b + 1.0f) / 2.0f, 1.0f);
}

bool IsWithinLabelDistance(const glm::vec3& cameraOrigin, const glm::vec3& position)
{
	// Dividing by 100 turns the limit of 350 into 3.5, and 3.5 squared is 12.25. Comparing squares
	// needs no root, and a distance of exactly 350 still counts as within.
	const glm::vec3 scaled = (cameraOrigin - position) / 100.0f;
	return glm::dot(scaled, scaled) <= 12.25f;
}

bool EnumCombo(const char* label, int* value, const std::string_view* names, int count)
{
	if (count <= 0)
	{
		return false;
	}
	// The range is checked before the table is indexed, so a stray value in a component cannot
	// read outside it.
	const std::string preview = *value >= 0 && *value < count ? std::string(names[*value]) : std::string();
	bool changed = false;
	if (ImGui::BeginCombo(label, preview.c_str(), ImGuiComboFlags_HeightLargest))
	{
		for (int index = 0; index < count; ++index)
		{
			const bool selected = index == *value;
			// Selectable comes first so that the row is drawn in any case. Choosing the current
			// entry does not count as a change.
			if (ImGui::Selectable(std::string(names[index]).c_str(), selected) && !selected)
			{
				*value = index;
				changed = true;
			}
			if (selected)
			{
				ImGui::SetItemDefaultFocus();
			}
		}
		ImGui::EndCombo();
	}
	return changed;
}

// Labels are placed in the order the registry yields the villagers: earlier ones keep their place
// and later ones move around them. ShowMenu supplies the menu bar height used here.
void Gui::ShowVillagerNames()
{
	if (!Locator::ecsRegistry || !Locator::camera)
	{
		return;
	}
	const EngineConfig& config = Locator::engineConfig.value();
	const Camera& camera = Locator::camera.value();
	const ImGuiIO& io = ImGui::GetIO();
	const float padding = ImGui::GetStyle().WindowPadding.x;
	const glm::vec4 viewport(padding, 0.0f, io.DisplaySize.x - padding, io.DisplaySize.y);
	const glm::vec3 cameraOrigin = camera.GetOrigin();

	auto& registry = Locator::ecsRegistry.value();
	std::vector<glm::vec4> placed;
	// Each villager adds at most one rectangle, so the vector does not have to grow during the
	// walk.
	placed.reserve(registry.Count<Villager>());
	uint32_t counter = 0;
	registry.View<Transform, Villager, LivingAction>().Each(
	    [&](Transform& transform, Villager& villager, LivingAction& action)
	    {
		    // Counted before the visibility tests, so a villager's number, and with it the window
		    // name, does not change when others leave the view.
		    ++counter;
		    const std::string header = "Villager #" + std::to_string(counter);
		    // The label points above the villager's position, at a height that follows the
		    // vertical scale: 2 units at scale 1, 3 at scale 1.5.
		    const glm::vec3 anchor = transform.position + glm::vec3(0.0f, 2.0f * transform.scale.y, 0.0f);
		    glm::vec3 screen;
		    if (!camera.ProjectWorldToScreen(anchor, viewport, screen) ||
		        !IsWithinLabelDistance(cameraOrigin, transform.position))
		    {
			    return;
		    }
		    const glm::vec4 colour = villager.sex == Villager::Sex::FEMALE ? glm::vec4(1.0f, 0.5647f, 0.5647f, 1.0f)
		                                                                   : glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
		    const std::string body = VillagerLabelBody(villager, action, config.showVillagerStates);
		    // Stays empty unless the editor is switched on and the system it needs exists;
		    // VillagerLabel takes an empty function as a passive label.
		    std::function<void()> debug;
		    if (config.debugVillagerNames && Locator::livingActionSystem)
		    {
			    // Capturing by reference is enough, because the function is called only inside the
			    // VillagerLabel call below, while both components are in scope.
			    debug = [&villager, &action]()
			    { VillagerEditor(villager, action, Locator::livingActionSystem.value()); };
		    }
		    if (const auto rect = VillagerLabel(ImVec2(screen.x, screen.y), header, body, colour, 100.0f, placed,
		                                        _menuBarSize.y, debug))
		    {
			    // Only labels that were really drawn take up space for the later ones.
			    placed.push_back(*rect);
		    }
	    });
}

void Gui::ShowGameDetailsOverlay()
{
	if (!Locator::engineConfig || !Locator::engineConfig.value().showGameDetailOverlay)
	{
		return;
	}
	const ImGuiIO& io = ImGui::GetIO();
	// The pivot (1, 1) pins the bottom-right corner 8 pixels inside the display, so the panel
	// grows up and left as lines are added.
	ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 8.0f, io.DisplaySize.y - 8.0f), ImGuiCond_Always,
	                        ImVec2(1.0f, 1.0f));
	ImGui::SetNextWindowBgAlpha(0.35f);
	constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
	                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
	                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
	if (ImGui::Begin("Game Details Overlay", nullptr, flags))
	{
		const auto vec3 = [](const char* format, const glm::vec3& v)
		{ ImGui::Text(format, static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)); };
		if (Locator::camera)
		{
			const Camera& camera = Locator::camera.value();
			vec3("Camera Origin: (%.1f,%.1f,%.1f)", camera.GetOrigin());
			vec3("Camera Focus: (%.1f,%.1f,%.1f)", camera.GetFocus());
			vec3("Camera Rotation: (%.1f,%.1f,%.1f)", glm::degrees(camera.GetRotation()));
		}
		// ImGui marks a missing mouse with a huge negative position, which would otherwise be
		// printed as a number.
		if (ImGui::IsMousePosValid())
		{
			ImGui::Text("Mouse Position: (%.1f,%.1f)", static_cast<double>(io.MousePos.x),
			            static_cast<double>(io.MousePos.y));
		}
		else
		{
			ImGui::Text("Mouse Position: <invalid>");
		}
		if (Locator::handSystem)
		{
			const auto hands = Locator::handSystem.value().GetPlayerHandTransforms();
			// Takes the first hand if it has a position, else the second; with neither, the line
			// is left out. The reference points into the local `hands`, which outlives it.
			if (const auto& hand = hands[0] ? hands[0] : hands[1])
			{
				vec3("Hand Position: (%.1f,%.1f,%.1f)", *hand);
			}
		}
		const rhi::Stats* stats = rhi::getStats();
		const rhi::Caps* caps = rhi::getCaps();
		if (stats != nullptr && caps != nullptr)
		{
			ImGui::Text("Num Vertex Buffers: %u/%u", static_cast<unsigned>(stats->numVertexBuffers),
			            caps->limits.maxVertexBuffers);
			ImGui::Text("Num Textures: %u/%u", static_cast<unsigned>(stats->numTextures), caps->limits.maxTextures);
		}
		if (Game::Instance != nullptr)
		{
			const Game& game = *Game::Instance;
			// Converts whatever unit the game's duration has to fractional milliseconds, so short
			// turns do not print as 0.
			const double turnMs = std::chrono::duration<double, std::milli>(game.GetLastGameTurnDuration()).count();
			ImGui::Text("Game Turn: %u (%.3f ms)%s", game.GetTurnCount(), turnMs, game.IsPaused() ? " - paused" : "");
		}
	}
	ImGui::End();
}

} // namespace velmorand::debug::gui
