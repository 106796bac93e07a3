#pragma once
// The "Land Island" window: the landscape's bump strengths, block and country
// counts, its height map and footprint target, and dumps of its textures.

#include "Debug/Window.h"

namespace velmorand::debug::gui
{

class LandIsland final : public Window
{
public:
	LandIsland();

	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event&) override {}
	void ProcessEventAlways(const SDL_Event&) override {}
};

} // namespace velmorand::debug::gui
