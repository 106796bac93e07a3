#include "Camera/DefaultWorldCameraModel.h"

#include "3D/UnloadedIsland.h"
#include "Camera/Camera.h"
#include "CameraStandIns.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>

namespace velmorand
{
namespace
{
using namespace std::chrono_literals;
using Interpolation = Camera::Interpolation;
using Mode = DefaultWorldCameraModel::Mode;
constexpr uint32_t k_FlightSounds[] = { 0x6dc1fabd, 0x6cc1f92a, 0x5fc1e4b3, 0x5ec1e320 };

class WorldCameraModelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		_input = &Locator::gameAction.emplace<testing::RecordingInput>();
		_audio = &Locator::audioManager.emplace<testing::RecordingAudio>();
		_random = &Locator::randomNumberManager.emplace<testing::SeededRandom>();
		_island = &Locator::landIsland.emplace<testing::SlopedIsland>();
		_island->base = -50.0f; // sea floor, out of the way unless a test raises it
	}
	void TearDown() override
	{
		Locator::gameAction.reset();
		Locator::audioManager.reset();
		Locator::randomNumberManager.reset();
		Locator::landIsland.reset();
		Locator::dynamicsSystem.reset();
	}

	// Replaces the previous camera, so a loop over cases starts with a fresh model and its easing
	// from the beginning. References from an earlier call are dead afterwards.
	Camera& MakeCamera(glm::vec3 origin, glm::vec3 focus)
	{
		_camera = std::make_unique<Camera>(glm::vec3(0.0f));
		_camera->SetOrigin(origin).SetFocus(focus);
		return *_camera;
	}
	DefaultWorldCameraModel& Model() { return dynamic_cast<DefaultWorldCameraModel&>(*_camera->GetModel()); }
	// The order matters: the target chosen by the actions gets this frame's time added at once. In
	// FlyToGoesByTheWaypoint the first frame after FlyTo already leaves 0.1 s elapsed on the new
	// leg.
	void Frame(std::chrono::microseconds dt)
	{
		_camera->HandleActions(dt);
		_camera->Update(dt);
	}
	// Puts a flat plane at height y behind the dynamics service. It is separate from the land of
	// _island, so a test that needs both to agree sets both to 0.
	testing::PlaneDynamics& Ground(float y)
	{
		auto& dynamics = Locator::dynamicsSystem.emplace<testing::PlaneDynamics>();
		dynamics.groundY = y;
		return dynamics;
	}
	// Repeats the draw with a generator of its own, seeded anew on each call, so it predicts the
	// first draw and no later one. The seed and the distribution must stay equal to those behind
	// the model's draw, and the upper bound 3 is the last index of k_FlightSounds.
	[[nodiscard]] uint32_t ExpectedSound() const
	{
		std::mt19937 generator(1234);
		return k_FlightSounds[std::uniform_int_distribution<std::size_t>(0, 3)(generator)];
	}

	testing::RecordingInput* _input = nullptr;
	testing::RecordingAudio* _audio = nullptr;
	testing::SeededRandom* _random = nullptr;
	testing::SlopedIsland* _island = nullptr;
	std::unique_ptr<Camera> _camera;
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(WorldCameraModelTest, ActionsChooseTheMode)
{
	struct Case
	{
		uint64_t bits;
		uint8_t gestures;
		glm::ivec2 delta;
		bool hand;
		Mode mode;
	};
	const Case cases[] = {
		{ 0, 0, { 0, 0 }, true, Mode::Idle },
		{ 0x200, 0, { 0, 0 }, false, Mode::Navigate },      // Up
		{ 0x8, 0, { 0, 0 }, false, Mode::Navigate },        // wheel down
		{ 0x40 | 0x8000, 0, { 0, 0 }, false, Mode::Idle },  // Ctrl and Shift alone move nothing
		{ 0x4000, 0, { 0, 0 }, false, Mode::Navigate },     // U
		{ 0x10000, 0, { 0, 0 }, false, Mode::Orbit },       // middle button
		{ 0x10000 | 0x2, 1, { 0, 0 }, false, Mode::Orbit }, // no hand: no double click, no drag
		{ 0x2, 0, { 0, 0 }, true, Mode::Drag },
		{ 0x2, 0, { 0, 0 }, false, Mode::Idle },
		{ 0x10000, 1, { 0, 0 }, true, Mode::DoubleClick },
		{ 0, 2, { 0, 0 }, false, Mode::Idle },     // both buttons, mouse still
		{ 0, 2, { 0, 3 }, false, Mode::Navigate }, // both buttons zoom with the mouse
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << std::hex << c.bits << " gestures " << int(c.gestures));
		MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
		_input->bits = c.bits;
		_input->gestures = c.gestures;
		_input->delta = c.delta;
		// The hand goes into the second slot here, while the double-click tests below fill the
		// first: either slot can supply the point.
		_input->hands = { std::nullopt, c.hand ? std::optional(glm::vec3(1.0f, 0.0f, 1.0f)) : std::nullopt };
		_camera->HandleActions(16667us);
		EXPECT_EQ(Model().GetMode(), c.mode);
	}
}

TEST_F(WorldCameraModelTest, TravelTimeEasesAfterStart)
{
	MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
	struct Step
	{
		int frames; // of 0.1 s before this check
		int64_t duration;
	};
	// 1.5 s right after start, linearly down to 0.3 s at 1.5 s, then 0.3 s.
	const Step steps[] = { { 0, 1500000 }, { 5, 1100000 }, { 5, 700000 }, { 5, 300000 }, { 10, 300000 } };
	Frame(0us);
	for (const auto& step : steps)
	{
		// The frame counts add up across rows: after the second row 0.5 s have passed, giving 1.5
		// - 0.8 * 0.5 = 1.1 s, and after the third 1.0 s, giving 0.7 s.
		for (int i = 0; i < step.frames; ++i)
		{
			Frame(100000us);
		}
		EXPECT_NEAR(static_cast<double>(_camera->GetDuration().count()), static_cast<double>(step.duration), 2.0)
		    << step.frames;
	}
	// Idle keeps the origin and looks along the same line.
	EXPECT_EQ(_camera->GetOrigin(Interpolation::Target), glm::vec3(0.0f, 50.0f, 100.0f));
	ExpectNear(glm::normalize(_camera->GetFocus(Interpolation::Target) - glm::vec3(0.0f, 50.0f, 100.0f)),
	           glm::normalize(glm::vec3(0.0f, -50.0f, -100.0f)));
}

TEST_F(WorldCameraModelTest, GroundAndBoundsConstrainTheTarget)
{
	struct Case
	{
		glm::vec3 origin;
		float land;
		glm::vec3 expected;
	};
	// The second case lies 6000 from this centre, as 3600 and 4800 are sides of a 3-4-5 triangle.
	// Scaling by 5120 / 6000 keeps the direction and gives 3072 and 4096.
	const glm::vec3 centre(2560.0f, 0.0f, 2560.0f);
	const Case cases[] = {
		{ { 100.0f, 20.0f, 100.0f }, 40.0f, { 100.0f, 42.9999f, 100.0f } }, // raised onto the land
		{ centre + glm::vec3(3600.0f, 4800.0f, 0.0f), 0.0f,
		  centre + glm::vec3(3072.0f, 4096.0f, 0.0f) }, // 6000 to 5120
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.origin.x << "," << c.origin.y);
		_island->base = -50.0f;
		MakeCamera({ 100.0f, 200.0f, 100.0f }, { 100.0f, 190.0f, 70.0f });
		// Sixteen frames make 1.6 s, past the 1.5 s of easing, so the settled 0.3 s is the
		// baseline that the 0.6 s further down stands out against.
		for (int i = 0; i < 16; ++i)
		{
			Frame(100000us);
		}
		EXPECT_EQ(_camera->GetDuration(), 300000us);
		_island->base = c.land;
		_camera->SetOrigin(c.origin).SetFocus(c.origin + glm::vec3(0.0f, -10.0f, -30.0f));
		Frame(100000us);
		ExpectNear(_camera->GetOrigin(Interpolation::Target), c.expected, 1e-2f);
		EXPECT_EQ(_camera->GetDuration(), 600000us); // the constrained response
		Frame(100000us);
		EXPECT_EQ(_camera->GetDuration(), 300000us); // the target now lies within bounds
	}
}

TEST_F(WorldCameraModelTest, UpKeyPansTowardsTheView)
{
	// Pitch atan2(50, 100): q = tan(pitch) = 0.5, so one 16 667 us frame moves 0.4 / q.
	MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
	_input->bits = 0x200;
	Frame(16667us);
	EXPECT_EQ(Model().GetMode(), Mode::Navigate);
	// At a step of 0.8 the extra factor adds less than 0.00001, well inside the tolerance of
	// ExpectNear. Origin and focus must shift by the same step, or the pan would turn the view.
	const float step = 0.4f / 0.5f * 1.00001f;
	ExpectNear(_camera->GetOrigin(Interpolation::Target), { 0.0f, 50.0f, 100.0f - step });
	ExpectNear(_camera->GetFocus(Interpolation::Target), { 0.0f, 0.0f, -step });

	// Down with Shift tilts instead: the origin stays where the camera is.
	MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
	_input->bits = 0x400 | 0x8000;
	Frame(16667us);
	EXPECT_EQ(_camera->GetOrigin(Interpolation::Target), glm::vec3(0.0f, 50.0f, 100.0f));
	EXPECT_NE(_camera->GetFocus(Interpolation::Target), glm::vec3(0.0f));
}

TEST_F(WorldCameraModelTest, FlyToGoesByTheWaypoint)
{
	_island->base = 0.0f;
	_random->offerMutex = true;
	MakeCamera({ 0.0f, 100.0f, 300.0f }, glm::vec3(0.0f));
	Frame(100000us);
	const glm::vec3 origin(1000.0f, 200.0f, 300.0f);
	const glm::vec3 focus(1000.0f, 0.0f, 0.0f);
	_camera->GetModel()->FlyTo(origin, focus);
	ASSERT_EQ(_audio->sounds.size(), 1u);
	EXPECT_EQ(_audio->sounds[0].first, ExpectedSound());
	EXPECT_EQ(_audio->sounds[0].second, audio::PlayType::Once);
	EXPECT_EQ(_random->mutexRequests, 1);

	// Half way along, half way up, plus a tenth of the distance as an arch.
	Frame(100000us);
	// The arch goes by the horizontal distance: midway between heights 100 and 200 is 150, and a
	// tenth of 1000 makes it 250. The full distance of about 1005 would give 250.5 and fail.
	ExpectNear(_camera->GetOrigin(Interpolation::Target), { 500.0f, 250.0f, 300.0f });
	EXPECT_EQ(_camera->GetFocus(Interpolation::Target), focus);
	EXPECT_EQ(_camera->GetDuration(), 1350000us);
	// Nothing new until the camera has spent more than 0.75 s on that leg.
	for (int i = 0; i < 7; ++i)
	{
		Frame(100000us);
		EXPECT_EQ(_camera->GetDuration(), 1350000us);
		// The frame that set the leg already counted 0.1 s, hence i + 2. The last pass ends at 0.8
		// s, and the next frame is the first to find more than 0.75 s elapsed when it handles
		// actions.
		EXPECT_EQ(_camera->GetElapsed(), std::chrono::microseconds((i + 2) * 100000));
	}
	Frame(100000us);
	EXPECT_EQ(_camera->GetOrigin(Interpolation::Target), origin);
	EXPECT_EQ(_camera->GetFocus(Interpolation::Target), focus);
	EXPECT_EQ(_camera->GetDuration(), 1500000us);
	// The flight is over: the response starts again from 1.5 s.
	Frame(100000us);
	// One frame of 0.1 s into the restarted easing: 1.5 - 0.8 * 0.1 = 1.42 s.
	EXPECT_NEAR(static_cast<double>(_camera->GetDuration().count()), 1420000.0, 2.0);
	EXPECT_EQ(_audio->sounds.size(), 1u);
}

TEST_F(WorldCameraModelTest, FramesEndOnTheFlightsDestination)
{
	_island->base = 0.0f;
	MakeCamera({ 0.0f, 100.0f, 300.0f }, glm::vec3(0.0f));
	const glm::vec3 origin(400.0f, 60.0f, -200.0f);
	const glm::vec3 focus(420.0f, 0.0f, -260.0f);
	_camera->GetModel()->FlyTo(origin, focus);
	// About 5 s in all, which leaves room for both legs and for idle frames after them; these must
	// hold the place the flight reached.
	for (int i = 0; i < 150; ++i)
	{
		Frame(33333us);
	}
	ExpectNear(_camera->GetOrigin(), origin, 1e-2f);
	ExpectNear(glm::normalize(_camera->GetFocus() - origin), glm::normalize(focus - origin));
}

// A NaN or infinity would stay in the camera for good: no later target, not even a
// bookmark flight, could bring it back. Each is refused with a warning, and a
// flight afterwards arrives.
TEST_F(WorldCameraModelTest, NonFinitePointsAreRefusedAndAFlightStillArrives)
{
	testing::EnsureLoggers();
	_island->base = 0.0f;
	MakeCamera({ 0.0f, 100.0f, 300.0f }, glm::vec3(0.0f));
	Frame(33333us);
	const glm::vec3 origin = _camera->GetOrigin();
	const glm::vec3 focus = _camera->GetFocus();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float infinity = std::numeric_limits<float>::infinity();
	for (const glm::vec3 bad : { glm::vec3(nan, 0.0f, 0.0f), glm::vec3(0.0f, infinity, 0.0f),
	                             glm::vec3(0.0f, 0.0f, -infinity), glm::vec3(nan) })
	{
		const testing::LogCapture log("game");
		_camera->SetOrigin(bad).SetFocus(bad);
		EXPECT_EQ(_camera->GetOrigin(), origin);
		EXPECT_EQ(_camera->GetFocus(), focus);
		EXPECT_EQ(log.Text(),
		          fmt::format("[warning] Camera origin ({}, {}, {}) is not finite; the camera keeps its origin\n"
		                      "[warning] Camera focus ({}, {}, {}) is not finite; the camera keeps its focus\n",
		                      bad.x, bad.y, bad.z, bad.x, bad.y, bad.z));
	}

	const glm::vec3 bookmarkOrigin(400.0f, 60.0f, -200.0f);
	const glm::vec3 bookmarkFocus(420.0f, 0.0f, -260.0f);
	_camera->GetModel()->FlyTo(bookmarkOrigin, bookmarkFocus);
	for (int i = 0; i < 150; ++i)
	{
		Frame(33333us);
	}
	ExpectNear(_camera->GetOrigin(), bookmarkOrigin, 1e-2f);
	ExpectNear(glm::normalize(_camera->GetFocus() - bookmarkOrigin), glm::normalize(bookmarkFocus - bookmarkOrigin));
}

TEST_F(WorldCameraModelTest, DoubleClickApproach)
{
	// The distances are about 36.1, 53.9 and 111.8; over 1.5 they are 24.0, 35.9 and 74.5, and the
	// expected radius is the step of 15, 30 or 60 just below.
	struct Case
	{
		glm::vec3 hand;
		float radius;
	};
	// Camera at (0, 50, 100); the distance to the hand over 1.5 picks the radius.
	const Case cases[] = {
		{ { 0.0f, 20.0f, 80.0f }, 15.0f },
		{ { 0.0f, 0.0f, 80.0f }, 30.0f },
		{ { 0.0f, 0.0f, 0.0f }, 60.0f },
	};
	_island->base = 0.0f;
	Ground(0.0f);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.radius);
		MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
		_input->hands = { c.hand, std::nullopt };
		_input->gestures = 1;
		Frame(16667us);
		EXPECT_EQ(Model().GetMode(), Mode::DoubleClick);
		const glm::vec3 origin = _camera->GetOrigin(Interpolation::Target);
		EXPECT_EQ(_camera->GetFocus(Interpolation::Target), c.hand);
		EXPECT_NEAR(glm::length(origin - c.hand), c.radius, 1e-3f);
		EXPECT_NEAR(origin.x, c.hand.x, 1e-3f); // flat land: straight ahead
		EXPECT_GT(origin.z, c.hand.z);
	}
	EXPECT_TRUE(_audio->sounds.empty());

	// Far away: a flight to 100 units from the point, with its sound.
	MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
	// The gesture from the loop is still set, so this frame double clicks too. At about 502 units
	// the distance over 1.5 is 335, far beyond the cases above, and 1.35 s is the duration of a
	// flight's first leg.
	_input->hands = { glm::vec3(0.0f, 0.0f, -400.0f), std::nullopt };
	Frame(16667us);
	EXPECT_EQ(_audio->sounds.size(), 1u);
	EXPECT_EQ(_camera->GetDuration(), 1350000us);
	EXPECT_EQ(_camera->GetFocus(Interpolation::Target), glm::vec3(0.0f, 0.0f, -400.0f));
}

TEST_F(WorldCameraModelTest, HillTurnsTheApproach)
{
	// Land rising towards +x: the camera comes in from the low side.
	_island->base = 0.0f;
	_island->slope = { 1.0f, 0.0f };
	Ground(0.0f);
	MakeCamera({ 0.0f, 50.0f, 100.0f }, glm::vec3(0.0f));
	const glm::vec3 hand(0.0f, 0.0f, 80.0f);
	_input->hands = { hand, std::nullopt };
	_input->gestures = 1;
	Frame(16667us);
	const glm::vec3 origin = _camera->GetOrigin(Interpolation::Target);
	// With flat land x would stay at 0 as in DoubleClickApproach; the same hand point there gives
	// the same radius of 30, so the slope changes the direction and not the distance.
	EXPECT_LT(origin.x - hand.x, -5.0f);
	EXPECT_NEAR(glm::length(origin - hand), 30.0f, 1e-3f);
	EXPECT_EQ(_camera->GetFocus(Interpolation::Target), hand);
}

TEST_F(WorldCameraModelTest, BeforeALandscapeTheLandIsFlat)
{
	Locator::landIsland.emplace<UnloadedIsland>();
	Ground(0.0f);
	MakeCamera({ 0.0f, -10.0f, 100.0f }, { 0.0f, -20.0f, 0.0f });
	_input->hands = { glm::vec3(0.0f, 0.0f, -500.0f), std::nullopt };
	_input->gestures = 1;
	EXPECT_NO_THROW(Frame(16667us));
	_input->gestures = 0;
	_input->bits = 0x200 | 0x10000;
	EXPECT_NO_THROW(Frame(16667us));
	_input->bits = 0;
	EXPECT_NO_THROW(Frame(16667us));
	// The floor is 3 - 0.0001 above the land, the same clearance that turns 40 into 42.9999 in
	// GroundAndBoundsConstrainTheTarget.
	EXPECT_GE(_camera->GetOrigin(Interpolation::Target).y, 2.9999f - 1e-4f);
}

TEST_F(WorldCameraModelTest, IdleTimeIsNotKept)
{
	testing::EnsureLoggers();
	const testing::LogCapture log("game");
	const DefaultWorldCameraModel model;
	EXPECT_EQ(model.GetIdleTime(), 0us);
	EXPECT_EQ(log.Text(), "[warning] TODO: Idle Time not implemented\n");
}

} // namespace
} // namespace velmorand
