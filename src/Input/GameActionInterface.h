#pragma once
// Game actions: keyboard and mouse events turned into a 64-bit set of actions
// plus two mouse gestures, with the previous frame's set kept so that readers
// can ask what is active, what changed this frame and what is held.

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

union SDL_Event;

namespace velmorand::input
{

enum class ActionBits : uint64_t
{
	None = 0,
	F1 = 1ull << 0,
	MouseLeftButton = 1ull << 1,
	MouseRightButton = 1ull << 2,
	MouseWheelDown = 1ull << 3,
	MouseWheelUp = 1ull << 4,
	KeyT = 1ull << 5,
	Ctrl = 1ull << 6,
	LeftArrow = 1ull << 7,
	RightArrow = 1ull << 8,
	UpArrow = 1ull << 9,
	DownArrow = 1ull << 10,
	KeyA = 1ull << 11,
	KeyQ = 1ull << 12,
	KeyZ = 1ull << 13,
	KeyU = 1ull << 14,
	Shift = 1ull << 15,
	MouseMiddleButton = 1ull << 16,
	Space = 1ull << 17,
	KeyC = 1ull << 18,
	F3 = 1ull << 19,
	F4 = 1ull << 20,
	F5 = 1ull << 21,
	F6 = 1ull << 22,
	F7 = 1ull << 23,
	F8 = 1ull << 24,
	F9 = 1ull << 25,
	KeyL = 1ull << 26,
	KeyN = 1ull << 27,
	KeyS = 1ull << 28,
	CtrlS = 1ull << 29,
	CtrlL = 1ull << 30,
	KeyV = 1ull << 31,
	KeyB = 1ull << 32,
};

enum class MouseGesture : uint8_t
{
	None = 0,
	DoubleClick = 1,   // a mouse button clicked twice
	LeftRightHeld = 2, // left and right button held together
};

// Bit-set operators, so that readers can ask for several actions at once.
constexpr ActionBits operator|(ActionBits a, ActionBits b)
{
	return static_cast<ActionBits>(static_cast<uint64_t>(a) | static_cast<uint64_t>(b));
}
constexpr ActionBits operator&(ActionBits a, ActionBits b)
{
	return static_cast<ActionBits>(static_cast<uint64_t>(a) & static_cast<uint64_t>(b));
}
constexpr ActionBits operator^(ActionBits a, ActionBits b)
{
	return static_cast<ActionBits>(static_cast<uint64_t>(a) ^ static_cast<uint64_t>(b));
}
constexpr ActionBits operator~(ActionBits a)
{
	return static_cast<ActionBits>(~static_cast<uint64_t>(a));
}
constexpr ActionBits& operator|=(ActionBits& a, ActionBits b)
{
	return a = a | b;
}
constexpr ActionBits& operator&=(ActionBits& a, ActionBits b)
{
	return a = a & b;
}
constexpr MouseGesture operator|(MouseGesture a, MouseGesture b)
{
	return static_cast<MouseGesture>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr MouseGesture operator&(MouseGesture a, MouseGesture b)
{
	return static_cast<MouseGesture>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr MouseGesture operator^(MouseGesture a, MouseGesture b)
{
	return static_cast<MouseGesture>(static_cast<uint8_t>(a) ^ static_cast<uint8_t>(b));
}
constexpr MouseGesture operator~(MouseGesture a)
{
	return static_cast<MouseGesture>(static_cast<uint8_t>(~static_cast<uint8_t>(a)));
}
constexpr MouseGesture& operator|=(MouseGesture& a, MouseGesture b)
{
	return a = a | b;
}
constexpr MouseGesture& operator&=(MouseGesture& a, MouseGesture b)
{
	return a = a & b;
}

// The two hands' positions, first hand first; a hand standing at the origin has none.
using HandPositions = std::array<std::optional<glm::vec3>, 2>;

class GameActionInterface
{
public:
	// True when any of the given bits is set now.
	[[nodiscard]] virtual bool Get(ActionBits actions) const = 0;
	[[nodiscard]] virtual bool GetGesture(MouseGesture gestures) const = 0;
	// True when any of the given bits differs between now and the previous frame.
	[[nodiscard]] virtual bool GetChanged(ActionBits actions) const = 0;
	[[nodiscard]] virtual bool GetGestureChanged(MouseGesture gestures) const = 0;
	// True when any of the given bits is set both now and in the previous frame.
	[[nodiscard]] virtual bool GetHeld(ActionBits actions) const = 0;
	[[nodiscard]] virtual bool GetGestureHeld(MouseGesture gestures) const = 0;
	// Window pixels, sampled by the last Frame and clamped to the window.
	[[nodiscard]] virtual glm::ivec2 GetMousePosition() const = 0;
	// Relative motion of the last mouse-motion event since the last Frame.
	[[nodiscard]] virtual glm::ivec2 GetMouseDelta() const = 0;
	[[nodiscard]] virtual HandPositions GetHandPositions() const = 0;
	// Once per frame, before the frame's events are polled.
	virtual void Frame() = 0;
	virtual void ProcessEvent(const SDL_Event& event) = 0;

protected:
	// Held by shared pointers made for the concrete class.
	~GameActionInterface() = default;
};

} // namespace velmorand::input
