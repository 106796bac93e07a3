#pragma once
// The default action map: fixed bindings of scancodes, mouse buttons and the
// wheel to action bits, fed by the frame's SDL events.

#include "Input/GameActionInterface.h"

#include <functional>
#include <unordered_map>

namespace velmorand::input
{

struct MouseState
{
	uint32_t buttons;    // SDL button mask: left 1, middle 2, right 4, extra 8 and 16
	glm::ivec2 position; // window coordinates
};

// What the map samples from the platform instead of from events. The default reads
// SDL; tests put their own functions here to run without SDL input.
struct PlatformInput
{
	std::function<MouseState()> mouse;
	std::function<uint16_t()> modifiers; // SDL key modifier state (KMOD_*)

	static PlatformInput Sdl();
};

class GameActionMap final : public GameActionInterface
{
public:
	GameActionMap();
	explicit GameActionMap(PlatformInput platform);

	[[nodiscard]] bool Get(ActionBits actions) const override;
	[[nodiscard]] bool GetGesture(MouseGesture gestures) const override;
	[[nodiscard]] bool GetChanged(ActionBits actions) const override;
	[[nodiscard]] bool GetGestureChanged(MouseGesture gestures) const override;
	[[nodiscard]] bool GetHeld(ActionBits actions) const override;
	[[nodiscard]] bool GetGestureHeld(MouseGesture gestures) const override;
	[[nodiscard]] glm::ivec2 GetMousePosition() const override { return _mousePosition; }
	[[nodiscard]] glm::ivec2 GetMouseDelta() const override { return _mouseDelta; }
	[[nodiscard]] HandPositions GetHandPositions() const override;
	void Frame() override;
	void ProcessEvent(const SDL_Event& event) override;

private:
	struct ModifiedBinding
	{
		uint16_t modifierMask;
		ActionBits action;
	};
	struct WheelBinding
	{
		ActionBits action;
		bool enabled;
	};

	void ProcessKeyDown(uint32_t scancode, uint16_t modifiers);
	void ProcessKeyUp(uint32_t scancode);
	void ProcessButtonDown(uint8_t button, uint8_t clicks);
	void ProcessButtonUp(uint8_t button, uint8_t clicks);
	void Remove(ActionBits actions) { _current &= ~actions; }
	// The action of an entry, or None when the table has no entry for it.
	[[nodiscard]] ActionBits KeyAction(uint32_t scancode) const;
	[[nodiscard]] ActionBits MouseAction(uint8_t buttonMask) const;
	[[nodiscard]] ActionBits ModifiedMouseAction(uint8_t buttonMask) const;
	// The modified action of an entry when the modifiers share a bit with its mask.
	[[nodiscard]] const ModifiedBinding* ModifiedMouse(uint8_t buttonMask, uint16_t modifiers) const;

	ActionBits _current = ActionBits::None;
	MouseGesture _currentGestures = MouseGesture::None;
	ActionBits _previous = ActionBits::None;
	MouseGesture _previousGestures = MouseGesture::None;
	std::unordered_map<uint32_t, ModifiedBinding> _modifierKeyBindings;
	std::unordered_map<uint32_t, ActionBits> _keyBindings;
	std::unordered_map<uint8_t, ActionBits> _mouseBindings;
	std::unordered_map<uint8_t, ModifiedBinding> _modifierMouseBindings;
	uint8_t _heldButtons = 0; // buttons 1 to 8, as seen by the events
	WheelBinding _wheelUp { ActionBits::MouseWheelUp, true };
	WheelBinding _wheelDown { ActionBits::MouseWheelDown, true };
	glm::ivec2 _mousePosition { 0, 0 };
	glm::ivec2 _mouseDelta { 0, 0 };
	PlatformInput _platform;
};

} // namespace velmorand::input
