/*
 * Turns mouse clicks on the land into a selected villager or footpath and a destination, and lets
 * the selected villager be edited, teleported or sent walking. The event handler only notes which
 * button was pressed; Update later resolves that click at the ground point under the hand. Draw
 * shows the selection and applies the chosen action to the entity registry. Update and Draw both
 * begin by dropping stale selections, and the drawing helpers depend on that when they fetch the
 * registry and the villager's transform without checks.
 */
#include "Debug/PathFinding.h"

#include "3D/LandIslandInterface.h"
#include "3D/UnloadedIsland.h"
#include "Common/Log.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Villager.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <SDL_events.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace velmorand::debug::gui
{

namespace
{

using namespace ecs::components;

// A footpath counts as clicked when the hover point is closer than 2 units.
constexpr float k_FootpathPickDistanceSquared = 4.0f;

// Both a missing island and an UnloadedIsland count as no landscape; the pointer cast yields null
// when the island is of another type.
bool LandscapeLoaded()
{
	return Locator::landIsland && dynamic_cast<const UnloadedIsland*>(Locator::landIsland.get().get()) == nullptr;
}

std::optional<glm::vec3> HandPosition()
{
	if (!Locator::handSystem)
	{
		return std::nullopt;
	}
	const auto hands = Locator::handSystem.value().GetPlayerHandTransforms();
	return hands[0] ? hands[0] : hands[1];
}

// Projects the point on the line through a and b and clamps the result to the segment, so past an
// end the distance is to that end. For a = (0,0,0), b = (10,0,0) and point (3,0,4), t is 30 / 100
// = 0.3, the offset is (0,0,4) and the result 16. Height counts as well.
float SquaredDistanceToSegment(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b)
{
	const glm::vec3 ab = b - a;
	const float lengthSquared = glm::dot(ab, ab);
	// A segment of two equal nodes is its one point.
	const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(point - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
	const glm::vec3 offset = point - (a + t * ab);
	return glm::dot(offset, offset);
}

// The execute buttons are drawn dimmed and inert while their action is unavailable.
bool ExecuteButton(bool enabled)
{
	// BeginDisabled reads the alpha when it is called, so the override has to be pushed first.
	ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 0.5f);
	ImGui::BeginDisabled(!enabled);
	const bool pressed = ImGui::Button("Execute");
	ImGui::EndDisabled();
	ImGui::PopStyleVar();
	return pressed && enabled;
}

} // namespace

PathFinding::PathFinding() : Window("Path Finding", ImVec2(400.0f, 400.0f)) {}

void PathFinding::ProcessEventOpen(const SDL_Event& event)
{
	// Clicks that ImGui wants for its own windows must not select things in the world behind them.
	// There is one slot, so a second click before the next Update replaces the first.
	if (event.type != SDL_MOUSEBUTTONDOWN || ImGui::GetIO().WantCaptureMouse)
	{
		return;
	}
	if (event.button.button == SDL_BUTTON_LEFT)
	{
		_clickAction = ClickAction::Pick;
	}
	else if (event.button.button == SDL_BUTTON_RIGHT)
	{
		_clickAction = ClickAction::Destination;
	}
}

void PathFinding::ValidateSelection()
{
	if (!Locator::ecsRegistry)
	{
		_selectedVillager.reset();
		_selectedFootpath.reset();
		return;
	}
	const auto& registry = Locator::ecsRegistry.value();
	if (_selectedVillager &&
	    !(registry.Valid(*_selectedVillager) && registry.AllOf<Villager, Transform>(*_selectedVillager)))
	{
		_selectedVillager.reset();
	}
	if (_selectedFootpath && !(registry.Valid(*_selectedFootpath) && registry.AllOf<Footpath>(*_selectedFootpath)))
	{
		_selectedFootpath.reset();
	}
}

void PathFinding::Update()
{
	ValidateSelection();

	// The land under the hand; heights exist only once a landscape is loaded.
	bool hovering = false;
	if (const auto hand = HandPosition(); hand && LandscapeLoaded())
	{
		if (!std::isfinite(hand->x) || !std::isfinite(hand->y) || !std::isfinite(hand->z))
		{
			// Kept for a frame with a usable hand position.
			return;
		}
		// Only x and z come from the hand; the height is sampled from the land.
		_hoverPosition = { hand->x, Locator::landIsland.value().GetHeightAt({ hand->x, hand->z }), hand->z };
		hovering = true;
	}

	if (hovering && _clickAction == ClickAction::Pick)
	{
		Pick();
	}
	else if (hovering && _clickAction == ClickAction::Destination)
	{
		_destination = _hoverPosition;
	}
	// Also clears a click made without a hand or landscape, so it cannot take effect later at some
	// other place.
	_clickAction = ClickAction::None;
}

// Villagers take precedence: footpaths are searched only when no villager is hit. A miss on both
// keeps the current selections.
void PathFinding::Pick()
{
	if (!Locator::ecsMap || !Locator::ecsRegistry)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();

	std::optional<registry::Entity> villager;
	if (Locator::resources)
	{
		const auto& meshes = Locator::resources.value().GetMeshes();
		for (const auto entity : Locator::ecsMap.value().GetMobileGridCell(_hoverPosition))
		{
			const auto* transform = registry.TryGet<Transform>(entity);
			const auto* meshComponent = registry.TryGet<Mesh>(entity);
			if (!registry.AllOf<Villager>(entity) || transform == nullptr || meshComponent == nullptr)
			{
				continue;
			}
			const auto mesh = meshes.Handle(meshComponent->id);
			if (!mesh)
			{
				continue;
			}
			// The hover point in the villager's own frame, against its mesh's box.
			const glm::vec3 offset = _hoverPosition - transform->position;
			// The dot products with the rotation's first and third columns undo the villager's
			// turn. With columns (0,0,-1) and (1,0,0), an offset of (2,0,0) becomes localX 0 and
			// localZ 2. Height is not compared.
			const float localX = glm::dot(offset, transform->rotation[0]);
			const float localZ = glm::dot(offset, transform->rotation[2]);
			const glm::vec3& min = mesh->GetBoundingBoxMin();
			const glm::vec3& max = mesh->GetBoundingBoxMax();
			if (min.x <= localX && localX <= max.x && min.z <= localZ && localZ <= max.z)
			{
				// The loop goes on after a hit, so with overlapping boxes the last villager in the
				// cell is taken.
				villager = entity;
			}
		}
	}
	if (villager)
	{
		_selectedVillager = villager;
		return;
	}

	for (const auto entity : registry.View<const Footpath>())
	{
		const auto& nodes = registry.Get<Footpath>(entity).nodes;
		// Starts at the second node, pairing each with its predecessor; a path of fewer than two
		// nodes has no segment to hit.
		for (size_t i = 1; i < nodes.size(); ++i)
		{
			if (SquaredDistanceToSegment(_hoverPosition, nodes[i - 1], nodes[i]) < k_FootpathPickDistanceSquared)
			{
				// The first footpath within range is taken, even if a later one is nearer.
				_selectedFootpath = entity;
				return;
			}
		}
	}
}

void PathFinding::Draw()
{
	ValidateSelection();

	ImGui::TextWrapped("Select Villager by left clicking on it, then select a pathfinding action and right click the "
	                   "destination");
	ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
	const float childHeight = ImGui::GetContentRegionAvail().y / 2.0f - 10.0f;
	ImGui::BeginChild("Selected Villager", ImVec2(0.0f, childHeight), true);
	DrawSelectedVillager();
	ImGui::EndChild();
	ImGui::BeginChild("Actions", ImVec2(0.0f, childHeight), true);
	DrawActions();
	ImGui::EndChild();
	ImGui::PopStyleVar();
}

void PathFinding::DrawSelectedVillager()
{
	if (!_selectedVillager)
	{
		ImGui::TextUnformatted("No villager selected");
		return;
	}
	ImGui::Columns(2);
	ImGui::Text("Villager %u", registry::ToIntegral(*_selectedVillager));
	ImGui::NextColumn();
	if (ImGui::Button("Clear Selection"))
	{
		_selectedVillager.reset();
	}
	ImGui::Columns(1);
	// The button above may just have emptied the selection, which the code below dereferences.
	if (!_selectedVillager)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	auto& transform = registry.Get<Transform>(*_selectedVillager);
	// The draw lists hold the transforms they were built from.
	if (ImGui::DragFloat3("Position", glm::value_ptr(transform.position), 1.0f, 0.0f, 0.0f, "%.3f"))
	{
		registry.SetDirty();
	}
	if (auto* wallHug = registry.TryGet<WallHug>(*_selectedVillager))
	{
		ImGui::DragFloat2("Goal", glm::value_ptr(wallHug->goal), 1.0f, 0.0f, 0.0f, "%.3f");
		ImGui::DragFloat("Speed", &wallHug->speed, 1.0f, 0.0f, 0.0f, "%.3f");
	}
}

void PathFinding::DrawActions()
{
	if (!_selectedVillager)
	{
		ImGui::TextUnformatted("No action available");
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	const auto villager = *_selectedVillager;
	if (!ImGui::BeginTabBar("Actions"))
	{
		return;
	}
	if (ImGui::BeginTabItem("Teleport"))
	{
		ImGui::DragFloat3("Destination", glm::value_ptr(_destination), 1.0f, 0.0f, 0.0f, "%.3f");
		if (ExecuteButton(true))
		{
			registry.Get<Transform>(villager).position = _destination;
			registry.SetDirty();
		}
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Move To Point"))
	{
		ImGui::DragFloat3("Destination", glm::value_ptr(_destination), 1.0f, 0.0f, 0.0f, "%.3f");
		auto* wallHug = registry.TryGet<WallHug>(villager);
		if (ExecuteButton(wallHug != nullptr))
		{
			// The goal lies in the ground plane, so the destination's height is dropped. The
			// pointer is non-null here because the button reports a press only when enabled.
			wallHug->goal = { _destination.x, _destination.z };
			registry.SetDirty();
			// Earlier movement tags go before the linear one is added, so the villager does not
			// keep an old state beside the new one.
			registry.Remove<MoveStateTagComponent<0>, MoveStateTagComponent<1>, MoveStateTagComponent<2>,
			                MoveStateTagComponent<3>, MoveStateTagComponent<4>, MoveStateTagComponent<5>>(villager);
			registry.SetDirty();
			// Pathfinding walks it to the goal from the next turn.
			registry.Emplace<MoveStateLinearTag>(villager);
		}
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Move On Footpath"))
	{
		ImGui::DragFloat3("Destination", glm::value_ptr(_destination), 1.0f, 0.0f, 0.0f, "%.3f");
		ImGui::Columns(2);
		if (_selectedFootpath)
		{
			ImGui::Text("Footpath %u", registry::ToIntegral(*_selectedFootpath));
		}
		else
		{
			ImGui::TextWrapped("No footpath selected, left click near one");
		}
		ImGui::NextColumn();
		if (ImGui::Button("Clear Selection"))
		{
			_selectedFootpath.reset();
		}
		ImGui::Columns(1);
		if (ExecuteButton(_selectedFootpath.has_value()))
		{
			SPDLOG_LOGGER_ERROR(Log("pathfinding"), "TODO: Implement setting MOVE_TO_ON_FOOTPATH state");
		}
		ImGui::EndTabItem();
	}
	ImGui::EndTabBar();
}

} // namespace velmorand::debug::gui
