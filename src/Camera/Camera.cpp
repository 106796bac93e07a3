/*
 * Moves a camera along two curves, one for its origin and one for its focus, and derives the view,
 * rotation and picking rays from points on them. Both curves share one clock, _elapsed over
 * _duration, which is their parameter. In Update the model may hand over a new target; both curves
 * then restart from their current points and the clock returns to zero. The getters work from this
 * state at each call, while the projection matrices are stored when the perspective is set.
 */
#include "Camera/Camera.h"

#include "Camera/CameraMath.h"
#include "Common/Log.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "Input/GameActionInterface.h"
#include "Locator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmorand
{
namespace
{
constexpr float k_Epsilon = std::numeric_limits<float>::epsilon();
constexpr int64_t k_MaxFrameStep = 100000;
constexpr float k_RayLength = 1e10f;

// Maps clip z to w - z.
const glm::mat4 k_Reversal {
	{ 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, -1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 1.0f }
};

bool IsFinite(const glm::vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

Camera::Camera(const glm::vec3& focus) : Camera(focus, CameraModel::CreateModel(0)) {}

Camera::Camera(const glm::vec3& focus, std::unique_ptr<CameraModel> model)
    : _originInterpolator(focus + glm::vec3(0.0f, 0.0f, 120.0f)), _focusInterpolator(focus), _model(std::move(model))
{
}

Camera::~Camera() = default;

// An elapsed 250000 of 1000000 microseconds gives 0.25. A zero duration counts as arrived, which
// also avoids dividing by zero. The ratio is not clamped here, so it passes 1 once the elapsed
// time outruns the duration.
float Camera::GetTime() const
{
	if (_duration.count() == 0)
	{
		return 1.0f;
	}
	return static_cast<float>(static_cast<double>(_elapsed.count()) / static_cast<double>(_duration.count()));
}

namespace
{
glm::vec3 Evaluate(const Interpolator& interpolator, Camera::Interpolation interpolation, float t)
{
	switch (interpolation)
	{
	case Camera::Interpolation::Start:
		return interpolator.GetStart();
	case Camera::Interpolation::Target:
		return interpolator.GetEnd();
	case Camera::Interpolation::Current:
	default:
		return interpolator.PositionAt(t);
	}
}
} // namespace

glm::vec3 Camera::GetOrigin(Interpolation interpolation) const
{
	return Evaluate(_originInterpolator, interpolation, GetTime());
}

glm::vec3 Camera::GetFocus(Interpolation interpolation) const
{
	return Evaluate(_focusInterpolator, interpolation, GetTime());
}

glm::vec3 Camera::GetVelocity(Interpolation interpolation) const
{
	glm::vec3 velocity;
	switch (interpolation)
	{
	case Interpolation::Start:
		velocity = _originInterpolator.GetStartVelocity();
		break;
	case Interpolation::Target:
		velocity = _originInterpolator.GetEndVelocity();
		break;
	case Interpolation::Current:
	default:
		velocity = _originInterpolator.VelocityAt(GetTime());
		break;
	}
	if (_duration.count() != 0)
	{
		// The interpolator's velocity is per unit of its parameter, and one unit lasts the whole
		// duration. Dividing by the duration in seconds makes it per second: 10 over 2000000
		// microseconds gives 5.
		velocity /= static_cast<float>(static_cast<double>(_duration.count()) / 1e6);
	}
	return velocity;
}

namespace
{
// A NaN or infinite point would stay in the interpolator for good: every later
// target starts from the current position, so nothing could bring the camera back.
bool AcceptPoint(const glm::vec3& position, const char* what)
{
	if (IsFinite(position))
	{
		return true;
	}
	SPDLOG_LOGGER_WARN(Log("game"), "Camera {} ({}, {}, {}) is not finite; the camera keeps its {}", what, position.x,
	                   position.y, position.z, what);
	return false;
}
} // namespace

Camera& Camera::SetOrigin(const glm::vec3& position)
{
	if (AcceptPoint(position, "origin"))
	{
		// Replaces the whole curve, so a move under way is dropped for the origin alone; the focus
		// curve and the shared clock carry on.
		_originInterpolator = Interpolator(position);
	}
	return *this;
}

Camera& Camera::SetFocus(const glm::vec3& position)
{
	if (AcceptPoint(position, "focus"))
	{
		_focusInterpolator = Interpolator(position);
	}
	return *this;
}

glm::mat4 Camera::GetViewMatrix(Interpolation interpolation) const
{
	return camera::LookAtLH(GetOrigin(interpolation), GetFocus(interpolation));
}

glm::mat4 Camera::GetRotationMatrix() const
{
	const glm::mat3 view(GetViewMatrix(Interpolation::Current));
	// The mat3 drops the translation, and the transpose of a pure rotation is its inverse. The
	// columns are therefore the camera's own axes in world space: 1 is up and 2 is forward.
	return glm::mat4(glm::transpose(view));
}

glm::vec3 Camera::GetForward() const
{
	return glm::vec3(GetRotationMatrix()[2]);
}

glm::vec3 Camera::GetUp() const
{
	return glm::vec3(GetRotationMatrix()[1]);
}

glm::vec3 Camera::GetRotation() const
{
	const glm::mat4 r = GetRotationMatrix();
	// glm indexes by column first, so r[0] is the camera's right axis. The angles come out in the
	// order a about z, b about y, c about x; a is used to find c but is not returned.
	const float a = std::atan2(r[0][1], r[0][0]);
	float b = std::atan2(-r[0][2], std::sqrt(r[1][2] * r[1][2] + r[2][2] * r[2][2]));
	const float sinA = std::sin(a);
	const float cosA = std::cos(a);
	float c = std::atan2(sinA * r[2][0] - cosA * r[2][1], cosA * r[1][1] - sinA * r[1][0]);
	constexpr float halfPi = glm::pi<float>() / 2.0f;
	// The same rotation can be written with a and c half a turn away and b replaced by pi - b.
	// Choosing that form keeps the dropped a within a quarter turn: a level camera looking along
	// -z has a = pi, and comes out as (0, pi, 0).
	if (a > halfPi || a < -halfPi)
	{
		const float sign = c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
		c -= sign * glm::pi<float>();
		b = glm::pi<float>() - b;
	}
	return { c, b, 0.0f };
}

glm::mat4 Camera::GetProjectionMatrix() const
{
	// Picking and projecting to the screen read _projection directly, so this switch does not
	// affect them.
	return _reversedDepth ? _reversedProjection : _projection;
}

void Camera::SetProjectionMatrixPerspective(float xFovDegrees, float aspect, float nearClip, float farClip)
{
	_xFov = xFovDegrees * 0.017453292f;
	// The given angle is horizontal, so the vertical one follows from the aspect. With 90 degrees
	// and an aspect of 2, e is 0.5, the x scale 1 and the y scale 2.
	const float yHalf = std::atan(std::tan(_xFov / 2.0f) / aspect);
	const float e = std::tan(yHalf);
	glm::mat4 projection(0.0f);
	projection[0][0] = 1.0f / (e * aspect);
	projection[1][1] = 1.0f / e;
	// Together with [3][2] this maps the near plane to depth -1 and the far plane to 1 after the
	// divide by w, which is the view-space z. The two planes must differ.
	projection[2][2] = (farClip + nearClip) / (farClip - nearClip);
	projection[2][3] = 1.0f;
	projection[3][2] = -(2.0f * farClip * nearClip) / (farClip - nearClip);
	_projection = projection;
	_reversedProjection = k_Reversal * projection;
}

void Camera::DeprojectScreenToWorld(glm::vec2 screenCoord, glm::vec3& outOrigin, glm::vec3& outDirection,
                                    Interpolation interpolation) const
{
	const float x = (screenCoord.x - 0.5f) * 2.0f;
	// Screen y runs down from 0 to 1 while clip y runs up from -1 to 1, so 0.25 becomes 0.5.
	const float y = (1.0f - screenCoord.y - 0.5f) * 2.0f;
	const glm::mat4 inverse = glm::inverse(_projection * GetViewMatrix(interpolation));
	const auto unproject = [&inverse](glm::vec4 point)
	{
		point = inverse * point;
		if (point.w != 0.0f)
		{
			point /= point.w;
		}
		return glm::vec3(point);
	};
	const glm::vec3 nearPoint = unproject({ x, y, 0.0f, 1.0f });
	// Two depths on the same pixel lie on one line of sight, so their difference gives the ray's
	// direction.
	const glm::vec3 farPoint = unproject({ x, y, 0.5f, 1.0f });
	outOrigin = nearPoint;
	outDirection = camera::SafeNormalize(farPoint - nearPoint);
}

bool Camera::ProjectWorldToScreen(const glm::vec3& point, const glm::vec4& viewport, glm::vec3& outScreen,
                                  Interpolation interpolation) const
{
	const float vx = viewport.x;
	const float vy = viewport.y;
	const float w = viewport.z;
	const float h = viewport.w;
	const glm::vec3 origin = GetOrigin(Interpolation::Current);
	if (glm::all(glm::lessThanEqual(glm::abs(point - origin), glm::vec3(k_Epsilon))))
	{
		outScreen = { (vx + w) / 2.0f, (vy + h) / 2.0f, 0.0f };
		return true;
	}
	const glm::vec4 clip = _projection * GetViewMatrix(interpolation) * glm::vec4(point, 1.0f);
	// A point in the camera's own plane has no place on the screen.
	if (clip.w == 0.0f)
	{
		return false;
	}
	const glm::vec3 normalised = glm::vec3(clip) / clip.w * 0.5f + 0.5f;
	// Written before the tests below, so outScreen means something only when the method returns
	// true.
	outScreen = { normalised.x * w + vx, normalised.y * h + vy, normalised.z };
	// Every comparison below is false for a NaN, which would pass it as on screen.
	if (!IsFinite(outScreen))
	{
		return false;
	}
	// Rounded in float, so a far-off point cannot overflow an integer.
	if (vx > outScreen.x || vy > outScreen.y || std::nearbyint(outScreen.x) > w || std::nearbyint(outScreen.y) > h ||
	    outScreen.z > 1.0f || outScreen.z < 0.0f)
	{
		// This also rejects points behind the camera: their w is negative, which brings the depth
		// out above 1.
		return false;
	}
	// Turns the upward y into a downward one; with vy 0 and h 600, 150 becomes 450.
	outScreen.y = h - (outScreen.y - vy) + vy;
	return true;
}

std::optional<ecs::components::Transform> Camera::RaycastMouseToLand(bool includeWater,
                                                                     Interpolation interpolation) const
{
	if (!Locator::gameAction)
	{
		return std::nullopt;
	}
	const glm::vec2 mouse(Locator::gameAction.value().GetMousePosition());
	// Pixels divided by the window size give the 0 to 1 coordinates that the ray cast expects.
	return RaycastScreenCoordToLand(mouse / glm::vec2(camera::WindowSize()), includeWater, interpolation);
}

std::optional<ecs::components::Transform> Camera::RaycastScreenCoordToLand(glm::vec2 screenCoord, bool includeWater,
                                                                           Interpolation interpolation) const
{
	glm::vec3 origin;
	glm::vec3 direction;
	DeprojectScreenToWorld(screenCoord, origin, direction, interpolation);
	if (Locator::dynamicsSystem)
	{
		if (auto hit = Locator::dynamicsSystem.value().RayCastClosestHit(origin, direction, k_RayLength))
		{
			return hit->first;
		}
	}
	if (includeWater && std::abs(direction.y) > k_Epsilon)
	{
		// Reached only when the ray hit nothing. The water is the plane y = 0: from height 10 with
		// direction y -0.5, t is 20. A negative t means the plane lies behind the ray.
		const float t = -origin.y / direction.y;
		if (t > 0.0f)
		{
			ecs::components::Transform transform;
			transform.position = origin + t * direction;
			return transform;
		}
	}
	return std::nullopt;
}

std::unique_ptr<ReflectionXZCamera> Camera::Reflect() const
{
	auto reflection = std::make_unique<ReflectionXZCamera>(glm::vec3(0.0f));
	Camera& base = *reflection;
	// The copy is a snapshot of the current points, so later moves of this camera do not reach it.
	// They are copied unmirrored because the reflection's own view matrix does the mirroring.
	base._originInterpolator = Interpolator(GetOrigin(Interpolation::Current));
	base._focusInterpolator = Interpolator(GetFocus(Interpolation::Current));
	base._projection = _projection;
	base._reversedProjection = k_Reversal * _projection;
	return reflection;
}

void Camera::HandleActions(std::chrono::microseconds dt)
{
	if (_model)
	{
		_model->HandleActions(dt);
	}
}

void Camera::Update(std::chrono::microseconds dt)
{
	if (_model)
	{
		if (const auto target = _model->Update(dt, *this))
		{
			// The clock must be read before it is reset below, since both curves restart from this
			// point of the old move.
			const float t = GetTime();
			const double oldSeconds = static_cast<double>(_duration.count()) / 1e6;
			const double newSeconds = static_cast<double>(target->duration.count()) / 1e6;
			// The current velocity, carried over to the new time scale.
			const auto restart = [&](const Interpolator& interpolator, const glm::vec3& end)
			{
				glm::vec3 velocity = interpolator.VelocityAt(t);
				if (_duration.count() != 0)
				{
					// Keeps the speed per second unchanged when the duration changes: 10 per unit
					// over 2 seconds is 5 per second, which becomes 20 per unit over 4 seconds.
					velocity = velocity / static_cast<float>(oldSeconds) * static_cast<float>(newSeconds);
				}
				else
				{
					velocity *= static_cast<float>(newSeconds);
				}
				// The zero end velocity brings the camera to rest at the target.
				return Interpolator(interpolator.PositionAt(t), end, velocity, glm::vec3(0.0f));
			};
			_originInterpolator = restart(_originInterpolator, target->origin);
			_focusInterpolator = restart(_focusInterpolator, target->focus);
			_elapsed = std::chrono::microseconds::zero();
			// Set only after both restarts, because the lambda still tests the old duration.
			_duration = target->duration;
		}
	}
	if (_duration.count() == 0)
	{
		_elapsed = std::chrono::microseconds::zero();
	}
	else
	{
		// A single call advances the move by at most 0.1 seconds, so one long frame cannot skip
		// through it.
		_elapsed += std::min(dt, std::chrono::microseconds(k_MaxFrameStep));
	}
}

glm::mat4 ReflectionXZCamera::GetViewMatrix(Interpolation interpolation) const
{
	// The scale stands on the right, so it applies to the world point first: (1, 5, 2) is viewed
	// as (1, -5, 2). Mirroring one axis also reverses the winding of triangles.
	return Camera::GetViewMatrix(interpolation) * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
}

} // namespace velmorand
