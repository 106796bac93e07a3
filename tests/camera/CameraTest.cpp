#include "Camera/Camera.h"

#include "Camera/DefaultWorldCameraModel.h"
#include "CameraStandIns.h"
#include "Locator.h"

#include <cmath>
#include <deque>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace velmorand
{
namespace
{
using namespace std::chrono_literals;
using Interpolation = Camera::Interpolation;
constexpr float k_Pi = glm::pi<float>();

// Hands the camera one queued target per Update (none once the queue is empty).
struct ScriptedModel final : CameraModel
{
	std::deque<std::optional<CameraInterpolatorTarget>>& targets;
	explicit ScriptedModel(std::deque<std::optional<CameraInterpolatorTarget>>& queue) : targets(queue) {}
	std::optional<CameraInterpolatorTarget> Update(std::chrono::microseconds, const Camera&) override
	{
		if (targets.empty())
		{
			return std::nullopt;
		}
		auto target = targets.front();
		targets.pop_front();
		return target;
	}
	void HandleActions(std::chrono::microseconds) override {}
	void FlyTo(const glm::vec3&, const glm::vec3&) override {}
	glm::vec3 GetTargetOrigin() const override { return {}; }
	glm::vec3 GetTargetFocus() const override { return {}; }
	std::chrono::microseconds GetIdleTime() const override { return {}; }
};

class CameraTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		Locator::dynamicsSystem.reset();
		Locator::gameAction.reset();
		Locator::windowing.reset();
	}
	Camera& Scripted()
	{
		_camera = std::make_unique<Camera>(glm::vec3(0.0f), std::make_unique<ScriptedModel>(_targets));
		return *_camera;
	}
	void Queue(glm::vec3 origin, glm::vec3 focus, std::chrono::microseconds duration)
	{
		_targets.push_back(CameraInterpolatorTarget { origin, focus, duration });
	}

	std::deque<std::optional<CameraInterpolatorTarget>> _targets;
	std::unique_ptr<Camera> _camera;
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(InterpolatorTest, Curve)
{
	struct Case
	{
		float a, b, u, w, t, position, velocity;
	};
	const Case cases[] = {
		{ 2.0f, 2.0f, 5.0f, -7.0f, 0.3f, 2.0f, 0.0f }, // no motion whatever the velocities
		{ 2.0f, 2.0f, 5.0f, -7.0f, 3.0f, 2.0f, 0.0f },
		{ 1.0f, 5.0f, 3.0f, 2.0f, 0.0f, 1.0f, 3.0f },    // start value and slope
		{ 1.0f, 5.0f, 3.0f, 2.0f, 1.0f, 5.0f, 2.0f },    // end value and slope
		{ 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.6875f, 1.5f }, // 6t^2 - 8t^3 + 3t^4
		{ 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 8.0f, 24.0f },   // past the end it extrapolates
	};
	for (const auto& c : cases)
	{
		const Interpolator interpolator({ c.a, 0.0f, 0.0f }, { c.b, 0.0f, 0.0f }, { c.u, 0.0f, 0.0f },
		                                { c.w, 0.0f, 0.0f });
		SCOPED_TRACE(::testing::Message() << c.a << "->" << c.b << " at " << c.t);
		EXPECT_NEAR(interpolator.PositionAt(c.t).x, c.position, 1e-5f);
		EXPECT_NEAR(interpolator.VelocityAt(c.t).x, c.velocity, 1e-4f);
		EXPECT_EQ(interpolator.PositionAt(c.t).y, 0.0f);
	}
	// No acceleration on arrival.
	const Interpolator arc({ 0.0f, 0.0f, 0.0f }, { 10.0f, 0.0f, 0.0f }, { 4.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f });
	EXPECT_NEAR(arc.VelocityAt(1.0f).x - arc.VelocityAt(0.999f).x, 0.0f, 1e-3f);
	// A coordinate with a == b stays exactly still.
	const Interpolator still({ 0.1f, 3.0f, 0.0f }, { 0.1f, 9.0f, 0.0f }, { 8.0f, 1.0f, 0.0f }, { 8.0f, 0.0f, 0.0f });
	EXPECT_EQ(still.PositionAt(0.37f).x, 0.1f);
}

TEST_F(CameraTest, NewCamera)
{
	const Camera camera(glm::vec3(0.0f));
	for (auto mode : { Interpolation::Current, Interpolation::Start, Interpolation::Target })
	{
		EXPECT_EQ(camera.GetOrigin(mode), glm::vec3(0.0f, 0.0f, 120.0f));
		EXPECT_EQ(camera.GetFocus(mode), glm::vec3(0.0f));
		EXPECT_EQ(camera.GetVelocity(mode), glm::vec3(0.0f));
	}
	EXPECT_EQ(camera.GetHorizontalFieldOfView(), 0.0f);
	EXPECT_EQ(camera.GetProjectionMatrix(), glm::mat4(1.0f));
	EXPECT_NE(dynamic_cast<const DefaultWorldCameraModel*>(camera.GetModel()), nullptr);
	EXPECT_EQ(camera.GetElapsed(), 0us);

	EXPECT_NE(dynamic_cast<DefaultWorldCameraModel*>(CameraModel::CreateModel(0).get()), nullptr);
	EXPECT_EQ(CameraModel::CreateModel(1), nullptr);
	EXPECT_EQ(CameraModel::CreateModel(255), nullptr);
}

TEST_F(CameraTest, InterpolationClock)
{
	auto& camera = Scripted();
	Queue({ 100.0f, 0.0f, 120.0f }, { 100.0f, 0.0f, 0.0f }, 1s);
	camera.Update(250000us); // one frame advances at most 0.1 s
	EXPECT_EQ(camera.GetElapsed(), 100000us);
	EXPECT_EQ(camera.GetOrigin(Interpolation::Start), glm::vec3(0.0f, 0.0f, 120.0f));
	EXPECT_EQ(camera.GetOrigin(Interpolation::Target), glm::vec3(100.0f, 0.0f, 120.0f));
	const float x = camera.GetOrigin().x;
	EXPECT_GT(x, 0.0f);
	EXPECT_LT(x, 100.0f);
	EXPECT_EQ(camera.GetOrigin().z, 120.0f); // z does not move

	// Setting the origin mid-flight puts it there in every mode at once.
	camera.SetOrigin({ 7.0f, 8.0f, 9.0f });
	for (auto mode : { Interpolation::Current, Interpolation::Start, Interpolation::Target })
	{
		EXPECT_EQ(camera.GetOrigin(mode), glm::vec3(7.0f, 8.0f, 9.0f));
		EXPECT_EQ(camera.GetVelocity(mode), glm::vec3(0.0f));
	}
	EXPECT_EQ(camera.GetElapsed(), 100000us);

	// A target with no duration is reached at once and the clock stays at 0.
	Queue({ 1.0f, 2.0f, 3.0f }, { 4.0f, 5.0f, 6.0f }, 0us);
	camera.Update(50000us);
	EXPECT_EQ(camera.GetOrigin(), glm::vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(camera.GetFocus(), glm::vec3(4.0f, 5.0f, 6.0f));
	EXPECT_EQ(camera.GetElapsed(), 0us);
	camera.Update(50000us);
	EXPECT_EQ(camera.GetElapsed(), 0us);
}

TEST_F(CameraTest, VelocityCarriesOverToTheNextTarget)
{
	auto& camera = Scripted();
	const glm::vec3 start(0.0f, 0.0f, 120.0f);
	const glm::vec3 end(100.0f, 0.0f, 120.0f);
	Queue(end, glm::vec3(0.0f), 1s);
	for (int i = 0; i < 5; ++i)
	{
		camera.Update(100000us);
	}
	EXPECT_EQ(camera.GetElapsed(), 500000us);
	const Interpolator first(start, end, glm::vec3(0.0f), glm::vec3(0.0f));
	const glm::vec3 halfway = first.PositionAt(0.5f);
	const glm::vec3 perTime = first.VelocityAt(0.5f); // per normalised time of 1 s
	ExpectNear(camera.GetOrigin(), halfway);
	ExpectNear(camera.GetVelocity(), perTime);

	Queue({ 0.0f, 50.0f, 120.0f }, glm::vec3(0.0f), 500ms);
	camera.Update(0us);
	ExpectNear(camera.GetOrigin(Interpolation::Start), halfway);
	// Half the per-normalised-time velocity; the same speed in units per second.
	ExpectNear(camera.GetVelocity(Interpolation::Start) * 0.5f, perTime * 0.5f);
	ExpectNear(camera.GetVelocity(Interpolation::Start), perTime);
	EXPECT_EQ(camera.GetVelocity(Interpolation::Target), glm::vec3(0.0f));
}

TEST_F(CameraTest, Projection)
{
	Camera camera(glm::vec3(0.0f));
	camera.SetProjectionMatrixPerspective(90.0f, 2.0f, 1.0f, 101.0f);
	EXPECT_FLOAT_EQ(camera.GetHorizontalFieldOfView(), 90.0f * 0.017453292f);
	const glm::mat4 reversed = camera.GetProjectionMatrix();
	// Reversed = reversal x plain: x, y and w as plain, z = w - z.
	glm::mat4 expected(0.0f);
	expected[0][0] = 1.0f;
	expected[1][1] = 2.0f;
	expected[2][2] = 1.0f - 1.02f;
	expected[2][3] = 1.0f;
	expected[3][2] = 2.02f;
	for (int c = 0; c < 4; ++c)
	{
		for (int r = 0; r < 4; ++r)
		{
			EXPECT_NEAR(reversed[c][r], expected[c][r], 1e-5f) << c << "," << r;
		}
	}
	// Screen depth comes from the plain projection (clip -1..1): 50 units ahead gives
	// ((1.02 - 2.02 / 50) + 1) / 2.
	glm::vec3 screen;
	EXPECT_TRUE(camera.ProjectWorldToScreen({ 0.0f, 0.0f, 70.0f }, { 0.0f, 0.0f, 200.0f, 100.0f }, screen));
	EXPECT_NEAR(screen.x, 100.0f, 1e-3f);
	EXPECT_NEAR(screen.y, 50.0f, 1e-3f);
	EXPECT_NEAR(screen.z, (1.02f - 2.02f / 50.0f + 1.0f) / 2.0f, 1e-5f);
}

TEST_F(CameraTest, ProjectWorldToScreen)
{
	Camera camera(glm::vec3(0.0f));
	camera.SetProjectionMatrixPerspective(70.0f, 2.0f, 1.0f, 1000.0f);
	const glm::vec4 viewport(10.0f, 20.0f, 200.0f, 100.0f);
	glm::vec3 screen(-1.0f);
	// The camera's own origin is the viewport centre at depth 0.
	EXPECT_TRUE(camera.ProjectWorldToScreen({ 0.0f, 0.0f, 120.0f }, viewport, screen));
	EXPECT_EQ(screen, glm::vec3(105.0f, 60.0f, 0.0f));

	EXPECT_TRUE(camera.ProjectWorldToScreen({ 0.0f, 0.0f, 0.0f }, viewport, screen));
	EXPECT_NEAR(screen.x, 110.0f, 1e-3f);
	EXPECT_NEAR(screen.y, 70.0f, 1e-3f);
	// Higher in the world is higher on the screen (a smaller row).
	EXPECT_TRUE(camera.ProjectWorldToScreen({ 0.0f, 10.0f, 0.0f }, viewport, screen));
	EXPECT_LT(screen.y, 70.0f);

	EXPECT_FALSE(camera.ProjectWorldToScreen({ 0.0f, 0.0f, 200.0f }, viewport, screen));   // behind
	EXPECT_FALSE(camera.ProjectWorldToScreen({ 5.0f, 0.0f, 120.0f }, viewport, screen));   // in the eye's plane
	EXPECT_FALSE(camera.ProjectWorldToScreen({ 0.0f, 0.0f, -2000.0f }, viewport, screen)); // beyond far
	EXPECT_FALSE(camera.ProjectWorldToScreen({ 1e30f, 0.0f, 0.0f }, viewport, screen));    // far off to the side
	// A point whose projection is no number is nowhere on the screen.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float infinity = std::numeric_limits<float>::infinity();
	for (const glm::vec3 point :
	     { glm::vec3(nan, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, nan), glm::vec3(infinity, 0.0f, 0.0f),
	       glm::vec3(0.0f, -infinity, 0.0f), glm::vec3(3e38f, 3e38f, -3e38f) })
	{
		EXPECT_FALSE(camera.ProjectWorldToScreen(point, viewport, screen))
		    << point.x << " " << point.y << " " << point.z << " gave " << screen.x << " " << screen.y << " "
		    << screen.z;
	}
}

TEST_F(CameraTest, ViewAndRotation)
{
	struct Case
	{
		glm::vec3 origin;
		glm::vec3 focus;
		glm::vec3 rotation;
		glm::vec3 forward;
	};
	const float s = std::sqrt(0.5f);
	const Case cases[] = {
		{ { 0.0f, 0.0f, 120.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, k_Pi, 0.0f }, { 0.0f, 0.0f, -1.0f } },
		{ { 0.0f, 0.0f, -120.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } },
		{ { -5.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, k_Pi / 2.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } },
		{ { 0.0f, 10.0f, 10.0f }, { 0.0f, 0.0f, 0.0f }, { k_Pi / 4.0f, k_Pi, 0.0f }, { 0.0f, -s, -s } },
		// Straight down takes +z as up; equal points have no rotation. Both finite.
		{ { 0.0f, 10.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { k_Pi / 2.0f, 0.0f, 0.0f }, { 0.0f, -1.0f, 0.0f } },
		{ { 3.0f, 3.0f, 3.0f }, { 3.0f, 3.0f, 3.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z);
		Camera camera(glm::vec3(0.0f));
		camera.SetOrigin(c.origin).SetFocus(c.focus);
		ExpectNear(camera.GetRotation(), c.rotation);
		ExpectNear(camera.GetForward(), c.forward);
		// Left-handed: the focus lies on the view's +z axis.
		const glm::vec4 inView = camera.GetViewMatrix() * glm::vec4(c.focus, 1.0f);
		ExpectNear(glm::vec3(inView), glm::vec3(0.0f, 0.0f, glm::length(c.focus - c.origin)));
	}
	Camera camera(glm::vec3(0.0f));
	ExpectNear(camera.GetUp(), { 0.0f, 1.0f, 0.0f });
}

TEST_F(CameraTest, DeprojectionUsesThePlainProjection)
{
	Camera camera(glm::vec3(0.0f));
	camera.SetProjectionMatrixPerspective(90.0f, 1.0f, 1.0f, 1000.0f);
	glm::vec3 origin;
	glm::vec3 direction;
	camera.DeprojectScreenToWorld({ 0.5f, 0.5f }, origin, direction);
	ExpectNear(direction, { 0.0f, 0.0f, -1.0f });
	EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
	EXPECT_LT(origin.z, 119.0f); // depth 0 of clip -1..1 lies beyond the near plane
	// The top right corner of a 90 degree view: one unit across per unit ahead.
	camera.DeprojectScreenToWorld({ 1.0f, 0.0f }, origin, direction);
	ExpectNear(direction, glm::normalize(glm::vec3(-1.0f, 1.0f, -1.0f)));
}

TEST_F(CameraTest, RaycastsOntoLandAndSea)
{
	Camera camera(glm::vec3(0.0f));
	camera.SetOrigin({ 0.0f, 100.0f, 100.0f });
	camera.SetProjectionMatrixPerspective(90.0f, 1.0f, 1.0f, 1000.0f);

	// No physics world: no land; the sea plane when asked.
	EXPECT_FALSE(camera.RaycastScreenCoordToLand({ 0.5f, 0.5f }, false, Interpolation::Current));
	auto sea = camera.RaycastScreenCoordToLand({ 0.5f, 0.5f }, true, Interpolation::Current);
	ASSERT_TRUE(sea);
	ExpectNear(sea->position, glm::vec3(0.0f), 1e-3f);
	EXPECT_EQ(sea->rotation, glm::mat3(1.0f));

	auto& dynamics = Locator::dynamicsSystem.emplace<testing::PlaneDynamics>();
	dynamics.groundY = 20.0f;
	auto land = camera.RaycastScreenCoordToLand({ 0.5f, 0.5f }, true, Interpolation::Current);
	ASSERT_TRUE(land);
	ExpectNear(land->position, { 0.0f, 20.0f, 20.0f }, 1e-3f);
	ASSERT_EQ(dynamics.casts.size(), 1u);
	EXPECT_EQ(dynamics.casts[0].length, 1e10f);
	EXPECT_NEAR(glm::length(dynamics.casts[0].direction), 1.0f, 1e-5f);

	// Looking upwards meets neither.
	dynamics.groundY.reset();
	camera.SetFocus({ 0.0f, 200.0f, 0.0f });
	EXPECT_FALSE(camera.RaycastScreenCoordToLand({ 0.5f, 0.5f }, true, Interpolation::Current));

	// The mouse ray: the mouse position over the window size, (1, 1) without a window,
	// so (1, 1) is the bottom right corner (towards -x for a camera looking along -z).
	auto& input = Locator::gameAction.emplace<testing::RecordingInput>();
	camera.SetFocus(glm::vec3(0.0f));
	input.mouse = { 1, 1 };
	auto corner = camera.RaycastMouseToLand(true, Interpolation::Current);
	ASSERT_TRUE(corner);
	EXPECT_NEAR(corner->position.y, 0.0f, 1e-3f);
	EXPECT_LT(corner->position.x, -10.0f);
	EXPECT_GT(corner->position.z, 10.0f);
}

TEST_F(CameraTest, ReflectionMirrorsInTheSeaPlane)
{
	Camera camera(glm::vec3(0.0f));
	camera.SetOrigin({ 10.0f, 50.0f, 80.0f }).SetFocus({ -5.0f, 3.0f, 2.0f });
	camera.SetProjectionMatrixPerspective(70.0f, 1.5f, 1.0f, 5000.0f);
	const auto reflection = camera.Reflect();
	EXPECT_EQ(reflection->GetOrigin(Interpolation::Target), camera.GetOrigin());
	EXPECT_EQ(reflection->GetFocus(Interpolation::Start), camera.GetFocus());
	EXPECT_EQ(reflection->GetProjectionMatrix(), camera.GetProjectionMatrix());
	EXPECT_EQ(reflection->GetHorizontalFieldOfView(), 0.0f);
	ASSERT_NE(reflection->GetModel(), nullptr);

	const Camera& asCamera = *reflection;
	const glm::vec3 point(4.0f, 9.0f, -6.0f);
	const glm::vec4 mirrored = asCamera.GetViewMatrix() * glm::vec4(point, 1.0f);
	const glm::vec4 plain = camera.GetViewMatrix() * glm::vec4(point.x, -point.y, point.z, 1.0f);
	ExpectNear(glm::vec3(mirrored), glm::vec3(plain));
	// The rotation follows the mirrored view.
	EXPECT_NEAR(reflection->GetUp().y, -camera.GetUp().y, 1e-5f);
}

} // namespace
} // namespace velmorand
