/*
 * Feeds hand-made SDL events to a GameActionMap and checks the actions, gestures, mouse values and
 * hand positions it reports. Event sequences are written as data: RunScenario plays a list of
 * steps, among them events, frames and expectations, on a new map and a new FakePlatform. Events
 * act as soon as they are processed, while Frame moves the current state into the past and samples
 * the platform's mouse. The tests that put a service into the global Locator first check that it
 * is absent and remove it at the end.
 */
#include "Input/GameActionMap.h"

#include "ECS/Systems/HandSystemInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

using namespace velmorand;
using input::ActionBits;
using input::GameActionMap;
using input::MouseGesture;

namespace
{

// The mouse and modifier state a test sets instead of SDL's.
struct FakePlatform
{
	// A mask in the form of SDL_BUTTON_LMASK, not a button number as the events carry.
	uint32_t buttons = 0;
	glm::ivec2 position { 0, 0 };
	uint16_t modifiers = 0;

	// The callbacks hold a pointer to this object and read its fields when called, so a later
	// change is seen without a new map. The object must outlive the map and must not move.
	input::PlatformInput Input()
	{
		return { .mouse =
			         [this] {
			             return input::MouseState { buttons, position };
			         },
			     .modifiers = [this] { return modifiers; } };
	}
};

// Fills in the scancode but leaves the key symbol at zero, so a binding has to be found by
// scancode. A repeat other than 0 marks a press sent again while the key stays down.
SDL_Event Key(uint32_t type, SDL_Scancode scancode, uint16_t mod = 0, uint8_t repeat = 0)
{
	SDL_Event e {};
	e.type = type;
	e.key.keysym.scancode = scancode;
	e.key.keysym.mod = mod;
	e.key.repeat = repeat;
	return e;
}
// The modifier travels in the event itself; the platform's own modifier state stays 0 in these
// tests.
SDL_Event KeyDown(SDL_Scancode scancode, uint16_t mod = 0)
{
	return Key(SDL_KEYDOWN, scancode, mod);
}
SDL_Event KeyUp(SDL_Scancode scancode)
{
	return Key(SDL_KEYUP, scancode);
}
// The click count is what tells a double click from a press: 2 on the second press in quick
// succession.
SDL_Event Button(uint32_t type, uint8_t button, uint8_t clicks)
{
	SDL_Event e {};
	e.type = type;
	e.button.button = button;
	e.button.clicks = clicks;
	return e;
}
SDL_Event Down(uint8_t button, uint8_t clicks = 1)
{
	return Button(SDL_MOUSEBUTTONDOWN, button, clicks);
}
SDL_Event Up(uint8_t button, uint8_t clicks = 1)
{
	return Button(SDL_MOUSEBUTTONUP, button, clicks);
}
SDL_Event Wheel(int32_t x, int32_t y)
{
	SDL_Event e {};
	e.type = SDL_MOUSEWHEEL;
	e.wheel.x = x;
	e.wheel.y = y;
	return e;
}

// Steps of a scenario: events, frames, platform changes and checks in between.
struct FrameStep
{
};
// Changes the mask the platform reports without sending an event. A scenario about chords needs
// both, as the real mouse would give both.
struct SetButtons
{
	uint32_t buttons;
};
// Get asks for the state now, Changed whether it differs from the last frame, and Held whether it
// was down then and still is. A key just pressed is Get and Changed but not Held; one frame later
// it is Get and Held but not Changed.
enum class Query
{
	Get,
	Changed,
	Held
};
struct Expect
{
	Query query;
	ActionBits actions;
	bool result;
};
// The same three queries put to the gestures, which the map keeps apart from the actions.
struct ExpectGesture
{
	Query query;
	MouseGesture gestures;
	bool result;
};
using Step = std::variant<SDL_Event, FrameStep, SetButtons, Expect, ExpectGesture>;

// A ready-made value, so that a frame reads as one word in the lists of steps.
constexpr FrameStep Frame {};
// Every bit set, including bits that no key is bound to, so an expectation of false on it also
// covers those.
constexpr ActionBits All = static_cast<ActionBits>(~0ull);

struct Scenario
{
	std::string name;
	std::vector<Step> steps;
};

// Plays the steps in order, so an expectation sees the effect of the steps before it and nothing
// later. The trace names the scenario and the step index, because a failure inside this loop would
// otherwise point at the same line for all of them.
void RunScenario(const Scenario& scenario)
{
	FakePlatform platform;
	// Declared after the platform and so destroyed before it, as the map's callbacks point into
	// the platform.
	GameActionMap map(platform.Input());
	for (size_t i = 0; i < scenario.steps.size(); ++i)
	{
		SCOPED_TRACE(scenario.name + ", step " + std::to_string(i));
		const Step& step = scenario.steps[i];
		if (const auto* event = std::get_if<SDL_Event>(&step))
		{
			map.ProcessEvent(*event);
		}
		else if (std::holds_alternative<FrameStep>(step))
		{
			map.Frame();
		}
		else if (const auto* set = std::get_if<SetButtons>(&step))
		{
			// The map is not told; it sees the new mask when it next asks the platform.
			platform.buttons = set->buttons;
		}
		else if (const auto* expect = std::get_if<Expect>(&step))
		{
			const bool got = expect->query == Query::Get       ? map.Get(expect->actions)
			                 : expect->query == Query::Changed ? map.GetChanged(expect->actions)
			                                                   : map.GetHeld(expect->actions);
			EXPECT_EQ(got, expect->result) << "query " << static_cast<int>(expect->query) << " of 0x" << std::hex
			                               << static_cast<uint64_t>(expect->actions);
		}
		else if (const auto* gesture = std::get_if<ExpectGesture>(&step))
		{
			const bool got = gesture->query == Query::Get       ? map.GetGesture(gesture->gestures)
			                 : gesture->query == Query::Changed ? map.GetGestureChanged(gesture->gestures)
			                                                    : map.GetGestureHeld(gesture->gestures);
			EXPECT_EQ(got, gesture->result) << "gesture query " << static_cast<int>(gesture->query);
		}
	}
}

} // namespace

// Covers the cases where order matters. In the chord scenario the right press sets no action and
// no gesture at first; the following Frame turns on LeftRightHeld and clears the left button. A
// wheel step is on until the next Frame, which clears it but still reports it as Changed for that
// one frame. A repeated key press changes nothing.
TEST(GameActionMapTest, EventSequences)
{
	// Masks for SetButtons; the events beside them use the button numbers.
	const uint32_t left = SDL_BUTTON_LMASK;
	const uint32_t right = SDL_BUTTON_RMASK;
	const std::vector<Scenario> scenarios = {
		{ "key held over two frames",
		  { Frame, KeyDown(SDL_SCANCODE_SPACE), Expect { Query::Get, ActionBits::Space, true },
		    Expect { Query::Changed, ActionBits::Space, true }, Expect { Query::Held, ActionBits::Space, false }, Frame,
		    Expect { Query::Held, ActionBits::Space, true }, Expect { Query::Changed, ActionBits::Space, false },
		    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 0, 1), Expect { Query::Held, ActionBits::Space, true },
		    KeyUp(SDL_SCANCODE_SPACE), Expect { Query::Get, ActionBits::Space, false },
		    Expect { Query::Changed, ActionBits::Space, true }, Frame,
		    Expect { Query::Changed, ActionBits::Space, false } } },
		{ "Ctrl chord replaces the plain key",
		  { KeyDown(SDL_SCANCODE_LCTRL, KMOD_LCTRL), KeyDown(SDL_SCANCODE_S, KMOD_LCTRL),
		    Expect { Query::Get, ActionBits::Ctrl, true }, Expect { Query::Get, ActionBits::CtrlS, true },
		    Expect { Query::Get, ActionBits::KeyS, false }, KeyUp(SDL_SCANCODE_S),
		    Expect { Query::Get, ActionBits::CtrlS | ActionBits::KeyS, false },
		    Expect { Query::Get, ActionBits::Ctrl, true }, KeyUp(SDL_SCANCODE_LCTRL),
		    Expect { Query::Get, All, false } } },
		{ "right Ctrl chord, and the plain key without Ctrl",
		  { KeyDown(SDL_SCANCODE_L, KMOD_RCTRL), Expect { Query::Get, ActionBits::CtrlL, true },
		    Expect { Query::Get, ActionBits::KeyL, false }, KeyUp(SDL_SCANCODE_L), KeyDown(SDL_SCANCODE_S, KMOD_LSHIFT),
		    Expect { Query::Get, ActionBits::KeyS, true }, Expect { Query::Get, ActionBits::CtrlS, false },
		    // Ctrl pressed while S is down: S stays plain until pressed again.
		    KeyDown(SDL_SCANCODE_S, KMOD_LCTRL), Expect { Query::Get, ActionBits::KeyS, false },
		    Expect { Query::Get, ActionBits::CtrlS, true } } },
		{ "unbound keys set nothing",
		  { KeyDown(SDL_SCANCODE_F2), KeyDown(SDL_SCANCODE_ESCAPE), KeyDown(SDL_SCANCODE_1),
		    Expect { Query::Get, All, false }, KeyUp(SDL_SCANCODE_F2), Expect { Query::Get, All, false } } },
		{ "wheel lasts one frame",
		  { Frame, Wheel(0, 1), Expect { Query::Get, ActionBits::MouseWheelUp, true },
		    Expect { Query::Get, ActionBits::MouseWheelDown, false }, Frame,
		    Expect { Query::Get, ActionBits::MouseWheelUp, false },
		    Expect { Query::Changed, ActionBits::MouseWheelUp, true }, Frame,
		    Expect { Query::Changed, ActionBits::MouseWheelUp, false }, Wheel(0, -3),
		    Expect { Query::Get, ActionBits::MouseWheelDown, true },
		    Expect { Query::Get, ActionBits::MouseWheelUp, false }, Frame, Wheel(5, 0),
		    Expect { Query::Get, All, false } } },
		{ "left then right is a chord gesture at the next frame",
		  { SetButtons { left }, Down(SDL_BUTTON_LEFT), SetButtons { left | right }, Down(SDL_BUTTON_RIGHT),
		    Expect { Query::Get, ActionBits::MouseLeftButton, true },
		    Expect { Query::Get, ActionBits::MouseRightButton, false },
		    ExpectGesture { Query::Get, MouseGesture::LeftRightHeld, false }, Frame,
		    ExpectGesture { Query::Get, MouseGesture::LeftRightHeld, true },
		    // The frame samples the buttons before it keeps the previous state.
		    ExpectGesture { Query::Held, MouseGesture::LeftRightHeld, true },
		    Expect { Query::Get, ActionBits::MouseLeftButton | ActionBits::MouseRightButton, false }, Frame,
		    ExpectGesture { Query::Held, MouseGesture::LeftRightHeld, true }, Up(SDL_BUTTON_RIGHT), Up(SDL_BUTTON_LEFT),
		    SetButtons { 0 }, Frame, ExpectGesture { Query::Get, MouseGesture::LeftRightHeld, false },
		    // Both released: the left button alone is a click of its own again.
		    SetButtons { left }, Down(SDL_BUTTON_LEFT), Expect { Query::Get, ActionBits::MouseLeftButton, true } } },
		{ "buttons held and released",
		  { Down(SDL_BUTTON_MIDDLE), Expect { Query::Get, ActionBits::MouseMiddleButton, true }, Frame,
		    Expect { Query::Held, ActionBits::MouseMiddleButton, true }, Up(SDL_BUTTON_MIDDLE),
		    Expect { Query::Get, ActionBits::MouseMiddleButton, false }, Down(SDL_BUTTON_RIGHT),
		    Expect { Query::Get, ActionBits::MouseRightButton, true }, Up(SDL_BUTTON_RIGHT),
		    Expect { Query::Get, All, false }, Down(SDL_BUTTON_X1), Down(SDL_BUTTON_X2),
		    Expect { Query::Get, All, false } } },
		{ "double click is a gesture, not a press",
		  { Down(SDL_BUTTON_LEFT), Up(SDL_BUTTON_LEFT), Down(SDL_BUTTON_LEFT, 2),
		    ExpectGesture { Query::Get, MouseGesture::DoubleClick, true },
		    Expect { Query::Get, ActionBits::MouseLeftButton, false }, Up(SDL_BUTTON_LEFT, 2),
		    ExpectGesture { Query::Get, MouseGesture::DoubleClick, false },
		    // The middle button has no double click: its second press is a press.
		    Down(SDL_BUTTON_MIDDLE, 2), ExpectGesture { Query::Get, MouseGesture::DoubleClick, false },
		    Expect { Query::Get, ActionBits::MouseMiddleButton, true } } },
		{ "buttons outside 1 to 8 are ignored",
		  { Down(0), Down(9), Down(255), Expect { Query::Get, All, false }, Up(0), Up(200),
		    // Had they been held, this would count as the second button of a chord.
		    Down(SDL_BUTTON_LEFT), Expect { Query::Get, ActionBits::MouseLeftButton, true } } },
	};
	for (const Scenario& scenario : scenarios)
	{
		RunScenario(scenario);
	}
}

// Presses each key alone and expects exactly its bit: scancode 23 must give 0x20, and the query
// for the other 63 bits must be false. Two scancodes may share a bit, as 224 and 228 do with 0x40.
TEST(GameActionMapTest, DefaultKeyBindings)
{
	// Scancodes by number, so that a binding to the wrong key shows.
	const std::vector<std::pair<int, uint64_t>> bindings = {
		{ 58, 0x1 },        { 23, 0x20 },       { 224, 0x40 },      { 228, 0x40 },     { 80, 0x80 },
		{ 79, 0x100 },      { 82, 0x200 },      { 81, 0x400 },      { 4, 0x800 },      { 20, 0x1000 },
		{ 29, 0x2000 },     { 24, 0x4000 },     { 225, 0x8000 },    { 229, 0x8000 },   { 44, 0x20000 },
		{ 6, 0x40000 },     { 60, 0x80000 },    { 61, 0x100000 },   { 62, 0x200000 },  { 63, 0x400000 },
		{ 64, 0x800000 },   { 65, 0x1000000 },  { 66, 0x2000000 },  { 15, 0x4000000 }, { 17, 0x8000000 },
		{ 22, 0x10000000 }, { 25, 0x80000000 }, { 5, 0x100000000 },
	};
	FakePlatform platform;
	GameActionMap map(platform.Input());
	for (const auto& [scancode, bit] : bindings)
	{
		SCOPED_TRACE(scancode);
		map.ProcessEvent(KeyDown(static_cast<SDL_Scancode>(scancode)));
		EXPECT_TRUE(map.Get(static_cast<ActionBits>(bit)));
		EXPECT_FALSE(map.Get(~static_cast<ActionBits>(bit)));
		// One map serves all the keys, so each has to be released before the next, or its bit
		// would show up in the next key's check.
		map.ProcessEvent(KeyUp(static_cast<SDL_Scancode>(scancode)));
		EXPECT_FALSE(map.Get(All));
	}
}

// The delta comes from the motion events and is cleared by Frame; the position comes from the
// platform and is read in Frame, clamped to the window.
TEST(GameActionMapTest, MouseMotionAndPosition)
{
	FakePlatform platform;
	GameActionMap map(platform.Input());
	SDL_Event motion {};
	motion.type = SDL_MOUSEMOTION;
	motion.motion.xrel = 3;
	motion.motion.yrel = -4;
	map.ProcessEvent(motion);
	motion.motion.xrel = 1;
	motion.motion.yrel = 2;
	map.ProcessEvent(motion);
	EXPECT_EQ(map.GetMouseDelta(), glm::ivec2(1, 2)); // the last event's motion, not a sum

	// A window service left behind by another test would change the clamping expected below.
	ASSERT_FALSE(Locator::windowing);
	platform.position = { -5, 7 };
	map.Frame();
	EXPECT_EQ(map.GetMouseDelta(), glm::ivec2(0, 0));
	EXPECT_EQ(map.GetMousePosition(), glm::ivec2(0, 1)); // no window: clamped to 1 by 1

	// A window of fixed size with no SDL window behind it.
	class FixedWindow final : public windowing::WindowingInterface
	{
	public:
		SDL_Window* GetWindow() const override { return nullptr; }
		windowing::NativeHandles GetNativeHandles() const override { return { nullptr, nullptr }; }
		uint32_t GetWindowId() const override { return 1; }
		glm::ivec2 GetSize() const override { return { 640, 480 }; }
		float GetAspectRatio() const override { return 640.0f / 480.0f; }
		void SetDisplayMode(windowing::DisplayMode) override {}
	};
	Locator::windowing.emplace<FixedWindow>();
	// Both ends of the range are allowed: 700 becomes 640 and 481 becomes 480, the size itself and
	// not one less, while -3 and -1 become 0.
	for (const auto& [in, out] : std::vector<std::pair<glm::ivec2, glm::ivec2>> {
	         { { 700, -3 }, { 640, 0 } }, { { 320, 200 }, { 320, 200 } }, { { -1, 481 }, { 0, 480 } } })
	{
		platform.position = in;
		// A changed platform position is picked up here, so each case needs its own frame.
		map.Frame();
		EXPECT_EQ(map.GetMousePosition(), out);
	}
	// The Locator outlives the test, and the check for no window above would fail on a second run.
	Locator::windowing.reset();
}

// Without a hand system the result equals a default HandPositions. With one, each hand is passed
// on as given, so a hand without a transform stays empty and is not turned into a zero position.
TEST(GameActionMapTest, HandPositionsComeFromTheHandSystem)
{
	class FixedHands final : public ecs::systems::HandSystemInterface
	{
	public:
		void Initialize() override {}
		std::array<registry::Entity, 2> GetPlayerHands() const override { return {}; }
		std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override
		{
			// One hand with a position and one without, so a mix-up of the two would show.
			return { glm::vec3(1.0f, 2.0f, 3.0f), std::nullopt };
		}
	};
	FakePlatform platform;
	GameActionMap map(platform.Input());
	ASSERT_FALSE(Locator::handSystem);
	EXPECT_EQ(map.GetHandPositions(), input::HandPositions {});

	// The map was made before this service existed and still finds it, so it looks the service up
	// on each call.
	Locator::handSystem.emplace<FixedHands>();
	const input::HandPositions hands = map.GetHandPositions();
	EXPECT_EQ(hands[0], glm::vec3(1.0f, 2.0f, 3.0f));
	EXPECT_FALSE(hands[1].has_value());
	Locator::handSystem.reset();
}
