#pragma once
// Key and text events on their way to an interface that reads each key as held or
// not once a frame and takes a frame's text before its keys (Dear ImGui 1.86): a
// press and release that reach one frame would cancel out there and the tap be
// lost, and text typed after an edit key (BackSpace, Return, an arrow, a Ctrl
// shortcut) would land before it. So a key that already changed in this frame
// keeps its next change for a later frame, and text after an edit key's press
// waits for the next frame; presses and text wait behind a kept press or text, so
// they reach the interface in the order typed. A kept release holds back only its
// own key.

#include <SDL.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmorand::debug::gui
{

class KeyTaps
{
public:
	// Far more than a user types in one frame; past it events go on at once, as if
	// nothing were kept, so a flood of events cannot grow the queue.
	static constexpr std::size_t MaxKept = 256;

	// True when the event goes on now; false when it is kept for a later frame.
	// Events other than key presses, releases and text always go on.
	[[nodiscard]] bool Admit(const SDL_Event& event);
	// The interface has read this frame's input: the kept events that the next frame
	// takes, in their order.
	[[nodiscard]] std::vector<SDL_Event> NextFrame();

private:
	enum class Change : uint8_t
	{
		None,
		Pressed,
		Released
	};

	// Whether the event may go on in this frame, given the events kept before it.
	[[nodiscard]] bool Fits(const SDL_Event& event, const std::deque<SDL_Event>& before) const;
	void Record(const SDL_Event& event);

	std::array<Change, SDL_NUM_SCANCODES> _changed {};
	bool _editPressed = false; // an edit key's press went on in this frame
	std::deque<SDL_Event> _kept;
};

} // namespace velmorand::debug::gui
