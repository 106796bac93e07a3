#pragma once
// The "Path Finding" window: a left click on the land picks a villager (or, off
// any villager, a footpath), a right click sets the destination, and the tabs
// teleport the villager or walk it there.

#include "Debug/Window.h"

#include <glm/vec3.hpp>
#include <optional>
#include <velmorand/registry/Entity.h>

namespace velmorand::debug::gui
{

class PathFinding final : public Window
{
public:
	enum class ClickAction : int
	{
		None = 0,
		Pick = 1,        // a left click seen
		Destination = 2, // a right click seen
	};

	PathFinding();

	void Draw() override;
	// Consumes the click seen since the last frame against the land under the hand.
	void Update() override;
	void ProcessEventOpen(const SDL_Event& event) override;
	void ProcessEventAlways(const SDL_Event&) override {}

	[[nodiscard]] ClickAction GetClickAction() const { return _clickAction; }
	[[nodiscard]] const glm::vec3& GetHoverPosition() const { return _hoverPosition; }
	[[nodiscard]] const glm::vec3& GetDestination() const { return _destination; }
	[[nodiscard]] const std::optional<registry::Entity>& GetSelectedVillager() const { return _selectedVillager; }
	[[nodiscard]] const std::optional<registry::Entity>& GetSelectedFootpath() const { return _selectedFootpath; }

private:
	// Drops selections whose entity is gone or lacks what the window reads (for
	// instance after another level was loaded).
	void ValidateSelection();
	void Pick();
	void DrawSelectedVillager();
	void DrawActions();

	ClickAction _clickAction = ClickAction::None;
	glm::vec3 _hoverPosition { 0.0f };
	glm::vec3 _destination { 0.0f };
	std::optional<registry::Entity> _selectedVillager;
	std::optional<registry::Entity> _selectedFootpath;
};

} // namespace velmorand::debug::gui
