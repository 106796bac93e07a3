#pragma once
// The in-game debug interface, drawn in its own render view. Every SDL event is
// offered to it first; once a frame it is scaled, looped and drawn.

union SDL_Event;

namespace velmorand::debug::gui
{

class DebugGuiInterface
{
public:
	virtual ~DebugGuiInterface() = default;

	// True when the GUI wanted the last input (mouse or keyboard capture).
	[[nodiscard]] virtual bool StealsFocus() const = 0;
	virtual void SetScale(float scale) = 0;
	// True when the GUI took the event.
	virtual bool ProcessEvent(const SDL_Event& event) = 0;
	// Builds this frame's GUI; true when "Quit" was chosen.
	virtual bool Loop() = 0;
	virtual void Draw() = 0;
};

} // namespace velmorand::debug::gui
