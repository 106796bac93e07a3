/*
 * Decides which key and text events go on in the current frame and queues the others in order.
 * Admit handles new events and NextFrame goes through the queue again; both ask Fits, then Record
 * what went on, since later answers depend on it. NextFrame has to be called once the interface
 * has read its input, or the frame's record is never cleared.
 */
#include "Debug/KeyTaps.h"

#include <algorithm>

namespace velmorand::debug::gui
{
namespace
{
bool IsKey(const SDL_Event& event)
{
	return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
}

// Presses and text: what edits, so what must keep its order.
bool IsOrdered(const SDL_Event& event)
{
	return event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
}

// A press the interface acts on itself rather than through the text it types: a key
// without a printable character, or any key with Ctrl or the system key.
bool IsEditPress(const SDL_Event& event)
{
	const SDL_Keycode sym = event.key.keysym.sym;
	// SDL sets the mask bit in keycodes made from scancodes, such as the arrows. BackSpace and
	// Return lie below the space.
	const bool printable = (sym & SDLK_SCANCODE_MASK) == 0 && sym >= SDLK_SPACE && sym < SDLK_DELETE;
	return event.type == SDL_KEYDOWN && (!printable || (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0);
}
} // namespace

bool KeyTaps::Fits(const SDL_Event& event, const std::deque<SDL_Event>& before) const
{
	if (IsOrdered(event) && std::any_of(before.begin(), before.end(), IsOrdered))
	{
		return false;
	}
	if (event.type == SDL_TEXTINPUT)
	{
		return !_editPressed;
	}
	const auto scancode = event.key.keysym.scancode;
	if (std::any_of(before.begin(), before.end(),
	                [scancode](const SDL_Event& kept) { return IsKey(kept) && kept.key.keysym.scancode == scancode; }))
	{
		return false;
	}
	const Change change = event.type == SDL_KEYDOWN ? Change::Pressed : Change::Released;
	const Change earlier = _changed[static_cast<std::size_t>(scancode)];
	// A repeated press agrees with the change already recorded, so it still fits.
	return earlier == Change::None || earlier == change;
}

void KeyTaps::Record(const SDL_Event& event)
{
	if (IsKey(event))
	{
		_changed[static_cast<std::size_t>(event.key.keysym.scancode)] =
		    event.type == SDL_KEYDOWN ? Change::Pressed : Change::Released;
		_editPressed = _editPressed || IsEditPress(event);
	}
}

bool KeyTaps::Admit(const SDL_Event& event)
{
	// The scancode indexes _changed, so one outside the array passes without being recorded.
	const bool handled = event.type == SDL_TEXTINPUT || (IsKey(event) && event.key.keysym.scancode >= 0 &&
	                                                     event.key.keysym.scancode < SDL_NUM_SCANCODES);
	if (!handled)
	{
		return true;
	}
	if (_kept.size() >= MaxKept || Fits(event, _kept))
	{
		Record(event);
		return true;
	}
	_kept.push_back(event);
	return false;
}

std::vector<SDL_Event> KeyTaps::NextFrame()
{
	_changed.fill(Change::None);
	_editPressed = false;
	std::vector<SDL_Event> ready;
	std::deque<SDL_Event> still;
	for (const SDL_Event& event : _kept)
	{
		// Down, up, down of one key in a single frame takes three: the second press does not fit
		// beside the release and stays queued.
		if (Fits(event, still))
		{
			Record(event);
			ready.push_back(event);
		}
		else
		{
			still.push_back(event);
		}
	}
	_kept = std::move(still);
	return ready;
}

} // namespace velmorand::debug::gui
