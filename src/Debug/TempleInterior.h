#pragma once
// The "Citadel" window: enters and leaves the temple interior.

#include "Debug/Window.h"

namespace velmorand::debug::gui
{

class TempleInterior final : public Window
{
public:
	TempleInterior();

	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event&) override {}
	void ProcessEventAlways(const SDL_Event&) override {}
};

} // namespace velmorand::debug::gui
