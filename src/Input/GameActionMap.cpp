/*
 * Keeps the current and previous sets of actions and gestures, and answers the queries by
 * combining the two bitwise. Frame starts a frame by copying current to previous; the events
 * handed to ProcessEvent afterwards change only the current side. Key and button handlers look
 * actions up in binding tables, where a missing entry gives None and so changes nothing. The
 * held-button mask is kept from events, apart from the mouse state that Frame samples through the
 * platform functions.
 */
#include "Input/GameActionMap.h"

#include "ECS/Systems/HandSystemInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <algorithm>

namespace velmorand::input
{

namespace
{

constexpr uint16_t k_CtrlModifiers = KMOD_LCTRL | KMOD_RCTRL; // 192
constexpr uint8_t k_LeftButtonMask = SDL_BUTTON_LMASK;
constexpr uint8_t k_RightButtonMask = SDL_BUTTON_RMASK;
// SDL numbers buttons from 1; the held mask has room for eight of them.
constexpr uint8_t k_MaxButton = 8;

// Button 1 gives 1, button 3 gives 4 and button 8 gives 128. Callers test the range first, because
// 0 would shift by a negative amount and 9 would be cut to 0.
constexpr uint8_t ButtonMask(uint8_t button)
{
	return static_cast<uint8_t>(1u << (button - 1));
}

// One shared bit is enough, and a query of None is false whatever is set.
bool Any(ActionBits set, ActionBits query)
{
	return (set & query) != ActionBits::None;
}

bool Any(MouseGesture set, MouseGesture query)
{
	return (set & query) != MouseGesture::None;
}

MouseState SdlMouseState()
{
	MouseState state { 0, { 0, 0 } };
	state.buttons = SDL_GetMouseState(&state.position.x, &state.position.y);
	return state;
}

uint16_t SdlModifierState()
{
	return static_cast<uint16_t>(SDL_GetModState());
}

} // namespace

// The mouse and modifier state come in as two functions, so a map can be built on another source
// through the second constructor.
PlatformInput PlatformInput::Sdl()
{
	return { .mouse = SdlMouseState, .modifiers = SdlModifierState };
}

GameActionMap::GameActionMap() : GameActionMap(PlatformInput::Sdl()) {}

// S and L stand in both key tables. A key with a modifier binding needs a plain binding too,
// because a key release is ignored when the plain table lacks it. The left and right Ctrl keys
// share one action, as do the Shift keys.
GameActionMap::GameActionMap(PlatformInput platform)
    : _modifierKeyBindings {
          {SDL_SCANCODE_S, {k_CtrlModifiers, ActionBits::CtrlS}},
          {SDL_SCANCODE_L, {k_CtrlModifiers, ActionBits::CtrlL}},
      }
    , _keyBindings {
          {SDL_SCANCODE_F1, ActionBits::F1},
          {SDL_SCANCODE_T, ActionBits::KeyT},
          {SDL_SCANCODE_LCTRL, ActionBits::Ctrl},
          {SDL_SCANCODE_RCTRL, ActionBits::Ctrl},
          {SDL_SCANCODE_LEFT, ActionBits::LeftArrow},
          {SDL_SCANCODE_RIGHT, ActionBits::RightArrow},
          {SDL_SCANCODE_UP, ActionBits::UpArrow},
          {SDL_SCANCODE_DOWN, ActionBits::DownArrow},
          {SDL_SCANCODE_A, ActionBits::KeyA},
          {SDL_SCANCODE_Q, ActionBits::KeyQ},
          {SDL_SCANCODE_Z, ActionBits::KeyZ},
          {SDL_SCANCODE_U, ActionBits::KeyU},
          {SDL_SCANCODE_LSHIFT, ActionBits::Shift},
          {SDL_SCANCODE_RSHIFT, ActionBits::Shift},
          {SDL_SCANCODE_SPACE, ActionBits::Space},
          {SDL_SCANCODE_C, ActionBits::KeyC},
          {SDL_SCANCODE_F3, ActionBits::F3},
          {SDL_SCANCODE_F4, ActionBits::F4},
          {SDL_SCANCODE_F5, ActionBits::F5},
          {SDL_SCANCODE_F6, ActionBits::F6},
          {SDL_SCANCODE_F7, ActionBits::F7},
          {SDL_SCANCODE_F8, ActionBits::F8},
          {SDL_SCANCODE_F9, ActionBits::F9},
          {SDL_SCANCODE_L, ActionBits::KeyL},
          {SDL_SCANCODE_N, ActionBits::KeyN},
          {SDL_SCANCODE_S, ActionBits::KeyS},
          {SDL_SCANCODE_V, ActionBits::KeyV},
          {SDL_SCANCODE_B, ActionBits::KeyB},
      }
    , _mouseBindings {
          {SDL_BUTTON_LMASK, ActionBits::MouseLeftButton},
          {SDL_BUTTON_MMASK, ActionBits::MouseMiddleButton},
          {SDL_BUTTON_RMASK, ActionBits::MouseRightButton},
      }
    , _platform(std::move(platform))
{
}

bool GameActionMap::Get(ActionBits actions) const
{
	return Any(_current, actions);
}

bool GameActionMap::GetGesture(MouseGesture gestures) const
{
	return Any(_currentGestures, gestures);
}

// The exclusive or leaves the bits that were either just set or just cleared; together with Get a
// reader can tell a press from a release.
bool GameActionMap::GetChanged(ActionBits actions) const
{
	return Any(_current ^ _previous, actions);
}

bool GameActionMap::GetGestureChanged(MouseGesture gestures) const
{
	return Any(_currentGestures ^ _previousGestures, gestures);
}

bool GameActionMap::GetHeld(ActionBits actions) const
{
	return Any(_current & _previous, actions);
}

bool GameActionMap::GetGestureHeld(MouseGesture gestures) const
{
	return Any(_currentGestures & _previousGestures, gestures);
}

HandPositions GameActionMap::GetHandPositions() const
{
	// The hand system comes with the game services; before that no hand is known.
	if (!Locator::handSystem)
	{
		return {};
	}
	return Locator::handSystem.value().GetPlayerHandTransforms();
}

void GameActionMap::Frame()
{
	const MouseState mouse = _platform.mouse();

	// Both main buttons together are a gesture of their own, not two clicks.
	if ((mouse.buttons & k_LeftButtonMask) != 0 && (mouse.buttons & k_RightButtonMask) != 0)
	{
		_currentGestures |= MouseGesture::LeftRightHeld;
		Remove(MouseAction(k_LeftButtonMask) | ModifiedMouseAction(k_LeftButtonMask) | MouseAction(k_RightButtonMask) |
		       ModifiedMouseAction(k_RightButtonMask));
	}
	else
	{
		_currentGestures &= ~MouseGesture::LeftRightHeld;
	}

	// Without a windowing service the position is clamped to 0 or 1. The upper bound is inclusive:
	// in a window 800 wide, -5 becomes 0 and 900 becomes 800.
	glm::ivec2 size { 1, 1 };
	if (Locator::windowing)
	{
		size = Locator::windowing.value().GetSize();
	}
	_mousePosition.x = std::max(0, std::min(mouse.position.x, size.x));
	_mousePosition.y = std::max(0, std::min(mouse.position.y, size.y));

	// The copy has to come before the wheel bits are removed. A wheel step set by an event is
	// current until the next Frame; after that it is only in the previous set, so it reads as
	// changed but not active, and one Frame later it is gone.
	_previous = _current;
	_previousGestures = _currentGestures;
	_mouseDelta = { 0, 0 };

	// A wheel step lasts one frame, though it still counts in the previous actions.
	if (_wheelUp.enabled)
	{
		Remove(_wheelUp.action);
	}
	if (_wheelDown.enabled)
	{
		Remove(_wheelDown.action);
	}
}

void GameActionMap::ProcessEvent(const SDL_Event& event)
{
	switch (event.type)
	{
	case SDL_KEYDOWN: // repeats arrive as key downs too
		ProcessKeyDown(event.key.keysym.scancode, event.key.keysym.mod);
		break;
	case SDL_KEYUP:
		ProcessKeyUp(event.key.keysym.scancode);
		break;
	case SDL_MOUSEMOTION:
		// Each motion event replaces the delta instead of adding to it, and Frame sets it to zero,
		// so a frame without motion reads as none.
		_mouseDelta = { event.motion.xrel, event.motion.yrel };
		break;
	case SDL_MOUSEBUTTONDOWN:
		ProcessButtonDown(event.button.button, event.button.clicks);
		break;
	case SDL_MOUSEBUTTONUP:
		ProcessButtonUp(event.button.button, event.button.clicks);
		break;
	case SDL_MOUSEWHEEL:
		// A step with y at 0, such as a purely horizontal one, sets nothing.
		if (event.wheel.y > 0 && _wheelUp.enabled)
		{
			_current |= _wheelUp.action;
		}
		else if (event.wheel.y < 0 && _wheelDown.enabled)
		{
			_current |= _wheelDown.action;
		}
		break;
	default:
		break;
	}
}

void GameActionMap::ProcessKeyDown(uint32_t scancode, uint16_t modifiers)
{
	// Any one bit of the mask is enough, so either Ctrl key matches and other modifiers held with
	// it do not matter. As repeats come through here, pressing Ctrl while S is held turns S into
	// Ctrl+S at the next repeat.
	if (auto modified = _modifierKeyBindings.find(scancode);
	    modified != _modifierKeyBindings.end() && (modified->second.modifierMask & modifiers) != 0)
	{
		// Ctrl+S is its own action, not S.
		Remove(KeyAction(scancode));
		_current |= modified->second.action;
		return;
	}
	_current |= KeyAction(scancode);
}

void GameActionMap::ProcessKeyUp(uint32_t scancode)
{
	if (!_keyBindings.contains(scancode))
	{
		return;
	}
	// Both forms are cleared whatever the modifiers are now, since Ctrl may have been let go
	// before the key. Otherwise Ctrl+S would stay set.
	if (auto modified = _modifierKeyBindings.find(scancode); modified != _modifierKeyBindings.end())
	{
		Remove(modified->second.action);
	}
	Remove(KeyAction(scancode));
}

void GameActionMap::ProcessButtonDown(uint8_t button, uint8_t clicks)
{
	if (button < 1 || button > k_MaxButton)
	{
		return;
	}
	// Odd numbers include the left button, 1, and the right button, 3; the middle button, 2, takes
	// the ordinary path even on a second click. The second press sets only the gesture, leaving
	// the button's action and the held mask as they are.
	if (button % 2 == 1 && clicks == 2)
	{
		_currentGestures |= MouseGesture::DoubleClick;
		return;
	}

	const uint8_t mask = ButtonMask(button);
	// SDL's button events carry no modifier state, unlike its key events, so it is asked for here.
	const uint16_t modifiers = _platform.modifiers();
	// True when no other button is held. With left held (1), pressing right (4) leaves 1 and goes
	// on to the chord 5.
	if ((_heldButtons & ~mask) == 0)
	{
		if (const auto* modified = ModifiedMouse(mask, modifiers))
		{
			Remove(MouseAction(mask));
			_current |= modified->action;
		}
		else
		{
			_current |= MouseAction(mask);
		}
	}
	else
	{
		// A chord: only a binding of the combination counts, and it replaces the
		// single buttons' actions. The second button alone sets nothing.
		const auto combined = static_cast<uint8_t>(_heldButtons | mask);
		if (const auto* modified = ModifiedMouse(combined, modifiers))
		{
			Remove(MouseAction(combined));
			_current |= modified->action;
			for (uint8_t b = 1; b <= k_MaxButton; ++b)
			{
				if ((combined & ButtonMask(b)) != 0)
				{
					Remove(ModifiedMouseAction(ButtonMask(b)));
				}
			}
		}
		else if (_mouseBindings.contains(combined))
		{
			_current |= MouseAction(combined);
			for (uint8_t b = 1; b <= k_MaxButton; ++b)
			{
				if ((combined & ButtonMask(b)) != 0)
				{
					Remove(MouseAction(ButtonMask(b)));
				}
			}
		}
	}
	// Added last, so that the test above sees the buttons held before this press.
	_heldButtons |= mask;
}

void GameActionMap::ProcessButtonUp(uint8_t button, uint8_t clicks)
{
	if (button < 1 || button > k_MaxButton)
	{
		return;
	}
	// Mirrors the press: a release that reports two clicks ends the gesture and touches nothing
	// else, as its press set nothing else.
	if (button % 2 == 1 && clicks == 2)
	{
		_currentGestures &= ~MouseGesture::DoubleClick;
		return;
	}

	const uint8_t mask = ButtonMask(button);
	if (_mouseBindings.contains(mask))
	{
		Remove(ModifiedMouseAction(mask) | MouseAction(mask));
	}
	// Letting go of one button also ends each bound pair it belongs to. For the left button the
	// pairs run from 1|2 = 3 to 1|128 = 129; the button itself is skipped, as it was handled
	// above.
	for (uint8_t b = 1; b <= k_MaxButton; ++b)
	{
		const auto chord = static_cast<uint8_t>(mask | ButtonMask(b));
		if (b != button && _mouseBindings.contains(chord))
		{
			Remove(ModifiedMouseAction(chord) | MouseAction(chord));
		}
	}
	_heldButtons &= static_cast<uint8_t>(~mask);
}

ActionBits GameActionMap::KeyAction(uint32_t scancode) const
{
	const auto it = _keyBindings.find(scancode);
	return it != _keyBindings.end() ? it->second : ActionBits::None;
}

ActionBits GameActionMap::MouseAction(uint8_t buttonMask) const
{
	const auto it = _mouseBindings.find(buttonMask);
	return it != _mouseBindings.end() ? it->second : ActionBits::None;
}

// Ignores the modifiers, which suits removal: they may have changed since the action was set.
// ModifiedMouse is the lookup that requires one of them to be down.
ActionBits GameActionMap::ModifiedMouseAction(uint8_t buttonMask) const
{
	const auto it = _modifierMouseBindings.find(buttonMask);
	return it != _modifierMouseBindings.end() ? it->second.action : ActionBits::None;
}

const GameActionMap::ModifiedBinding* GameActionMap::ModifiedMouse(uint8_t buttonMask, uint16_t modifiers) const
{
	const auto it = _modifierMouseBindings.find(buttonMask);
	if (it == _modifierMouseBindings.end() || (it->second.modifierMask & modifiers) == 0)
	{
		return nullptr;
	}
	// Points into the binding table, so it is for immediate use and not for keeping.
	return &it->second;
}

} // namespace velmorand::input
