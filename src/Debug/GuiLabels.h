#pragma once
// The pieces of the villager labels that are plain arithmetic or plain ImGui,
// apart from the registry walk that uses them.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmorand::ecs::components
{
struct LivingAction;
struct Villager;
} // namespace velmorand::ecs::components

namespace velmorand::debug::gui
{

// Where a label of `size` rests over `screenPoint`: (anchor x, anchor y, width,
// height) in whole pixels, the anchor being its bottom-right corner. It hangs
// `arrowLength` above the point, centred and kept on the display; a label
// overlapping one already placed moves to just above it, again until it overlaps
// none. Nothing when it would then reach above the menu bar.
[[nodiscard]] std::optional<glm::vec4> PlaceVillagerLabel(ImVec2 screenPoint, ImVec2 size, float arrowLength,
                                                          std::span<const glm::vec4> placed, float menuBarHeight,
                                                          float displayWidth);

// Age, health and hunger; with the states, each layer's state by name ("None"
// for no state) and the two turn counters.
[[nodiscard]] std::string VillagerLabelBody(const ecs::components::Villager& villager,
                                            const ecs::components::LivingAction& action, bool showStates);

// The label's text colour: the colour halfway to white, near-black taken as white.
[[nodiscard]] ImVec4 VillagerLabelTextColour(glm::vec4 colour);

// Villagers farther than 350 units from the camera are not labelled.
[[nodiscard]] bool IsWithinLabelDistance(const glm::vec3& cameraOrigin, const glm::vec3& position);

// A combo over a table of names; false at once for an empty table. A value
// outside the table previews as nothing.
bool EnumCombo(const char* label, int* value, const std::string_view* names, int count);

} // namespace velmorand::debug::gui
