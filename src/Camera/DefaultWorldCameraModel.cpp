/*
 * Turns the player's input into the pose the camera should travel to. HandleActions reduces a
 * frame's input to five signed amounts and a mode; Update then starts from the camera's present
 * target, lets the step for that mode move _targetOrigin, _targetFocus and _pivot, and constrains
 * the result. While a flight is pending, its legs are proposed instead of that result.
 * HandleActions has to run before Update in each frame, because Update detects the start of an
 * interaction by comparing _mode with _previousMode. BeginInteraction records the anchors from
 * which the orbit and drag steps measure.
 */
#include "Camera/DefaultWorldCameraModel.h"

#include "3D/LandIslandInterface.h"
#include "3D/UnloadedIsland.h"
#include "Audio/AudioManagerInterface.h"
#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "Common/Log.h"
#include "Common/RandomNumberManager.h"
#include "Input/GameActionInterface.h"
#include "Locator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

namespace velmorand
{
namespace
{
using input::ActionBits;
using input::MouseGesture;
using Interpolation = Camera::Interpolation;

constexpr float k_Epsilon = std::numeric_limits<float>::epsilon();
constexpr float k_Pi = glm::pi<float>();
constexpr glm::vec3 k_IslandCentre { 2560.0f, 0.0f, 2560.0f };
// The sphere is centred at sea level, so it limits height too: directly above the centre the
// origin can rise to y = 5120, and less towards the rim.
constexpr float k_BoundsRadius = 5120.0f;
constexpr std::array<audio::SoundId, 4> k_FlightSounds { 0x6dc1fabd, 0x6cc1f92a, 0x5fc1e4b3, 0x5ec1e320 };

bool HasLandscape()
{
	return Locator::landIsland && dynamic_cast<const UnloadedIsland*>(&Locator::landIsland.value()) == nullptr;
}

// Before a landscape is loaded the world is flat sea level; the placeholder island
// would throw out of every frame.
float LandHeight(float x, float z)
{
	return HasLandscape() ? Locator::landIsland.value().GetHeightAt({ x, z }) : 0.0f;
}

glm::vec3 LandNormal(float x, float z)
{
	return HasLandscape() ? Locator::landIsland.value().GetNormalAt({ x, z }) : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Yaw and pitch of the view from the point f to the origin o.
glm::vec3 ComputeRotation(const glm::vec3& o, const glm::vec3& f)
{
	const float dx = o.x - f.x;
	const float dz = o.z - f.z;
	// Nearly overhead, tiny offsets would make the yaw jump, so it is fixed at 0 with a pitch of
	// 88.2 degrees.
	if (std::abs(dx) < 0.1f && std::abs(dz) < 0.1f)
	{
		return { 0.0f, 1.5393804f, 0.0f };
	}
	// Yaw is 0 when the origin lies along +z of the point and pi / 2 along +x; OrbitDirection
	// relies on this convention to turn the angles back into a direction.
	return { k_Pi - std::atan2(dx, -dz), std::atan2(o.y - f.y, std::sqrt(dx * dx + dz * dz)), 0.0f };
}

// From the pivot towards the origin.
glm::vec3 OrbitDirection(const glm::vec3& rotation)
{
	const float yaw = rotation.x;
	const float pitch = rotation.y;
	return { std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch) };
}

// Not normalised: z is 1 along the view direction.
glm::vec3 GetMouseRayDirection(const Camera& camera, glm::vec2 mouse)
{
	const glm::vec2 size(camera::WindowSize());
	const float aspect = camera::WindowAspectRatio();
	// In a perspective projection element [1][1] is 1 / tan(half the vertical field of view), so k
	// is that tangent and k * aspect its horizontal counterpart.
	const float k = 1.0f / camera.GetProjectionMatrix()[1][1];
	const float xn = (mouse.x / size.x - 0.5f) * 2.0f;
	const float yn = -(mouse.y / size.y - 0.5f) * 2.0f;
	return glm::mat3(camera.GetRotationMatrix()) * glm::vec3(k * aspect * xn, k * yn, 1.0f);
}

// The waypoint lies over the midpoint, at the mean of both heights plus the larger of the land
// height there and distance * factor. From (0, 50, 0) to (300, 50, 400) the distance is 500, so a
// factor of 0.1 over low land lifts it by 50 to y = 100.
FlyToTarget ComputeFlyToTarget(const glm::vec3& origin, const glm::vec3& focus, const glm::vec3& current, float factor)
{
	const glm::vec2 middle((origin.x + current.x) * 0.5f, (origin.z + current.z) * 0.5f);
	const float height = LandHeight(middle.x, middle.y);
	const float distance = glm::length(glm::vec2(origin.x - current.x, origin.z - current.z));
	const glm::vec3 waypoint(middle.x, current.y + (origin.y - current.y) * 0.5f + std::max(height, distance * factor),
	                         middle.y);
	return { origin, focus, waypoint };
}

void PlayFlightSound()
{
	std::size_t index = 0;
	if (Locator::randomNumberManager)
	{
		auto& random = Locator::randomNumberManager.value();
		std::uniform_int_distribution<std::size_t> distribution(0, k_FlightSounds.size() - 1);
		// The draw is made under the generator's mutex when it offers one. The lock ends with this
		// branch, so the sound is started without holding it.
		if (auto mutex = random.GetMutex())
		{
			const std::lock_guard lock(mutex->get());
			index = distribution(random.GetGenerator());
		}
		else
		{
			index = distribution(random.GetGenerator());
		}
	}
	if (Locator::audioManager)
	{
		Locator::audioManager.value().PlaySound(k_FlightSounds.at(index), audio::PlayType::Once);
	}
}

std::optional<glm::vec3> PositionOf(const std::optional<ecs::components::Transform>& hit)
{
	return hit ? std::optional(hit->position) : std::nullopt;
}
} // namespace

std::unique_ptr<CameraModel> CameraModel::CreateModel(uint8_t type)
{
	if (type == 0)
	{
		return std::make_unique<DefaultWorldCameraModel>();
	}
	return nullptr;
}

void DefaultWorldCameraModel::HandleActions(std::chrono::microseconds dt)
{
	// Held keys count by time, 400 per second: a frame of 16 ms gives 6.4. The mouse deltas below
	// are already amounts per frame and are not scaled by it.
	const float d = static_cast<float>(dt.count()) / 1000000.0f * 400.0f;
	_pitchInput = 0.0f;
	_yawInput = 0.0f;
	_zoomInput = 0.0f;
	_depthInput = 0.0f;
	_sideInput = 0.0f;
	// Saved before the mode is chosen again, and before the early return, so Update also notices a
	// change to Idle.
	_previousMode = _mode;
	if (!Locator::gameAction)
	{
		_handPosition.reset();
		_mode = Mode::Idle;
		return;
	}
	const auto& actions = Locator::gameAction.value();
	const auto held = [&actions](uint64_t bits) { return actions.Get(static_cast<ActionBits>(bits)); };

	// In this and the following pairs the inner test alone picks the sign, so the negative
	// direction wins when both bits are held.
	if (held(0x6000))
	{
		_yawInput += held(0x2000) ? -d : d;
	}
	if (held(0x1800))
	{
		_pitchInput += held(0x1000) ? -d : d;
	}
	// One pair serves three amounts: 0x40 makes it zoom, otherwise 0x8000 makes it pitch, and with
	// neither it pans in depth.
	if (held(0x600))
	{
		const float v = held(0x200) ? -d : d;
		if (held(0x40))
		{
			_zoomInput += v;
		}
		else if (held(0x8000))
		{
			_pitchInput += v;
		}
		else
		{
			_depthInput += v;
		}
	}
	if (held(0x180))
	{
		const float v = held(0x100) ? -d : d;
		if (held(0x8040))
		{
			_yawInput += v;
		}
		else
		{
			// Subtracted here and negated again in ApplyRotationAndPan; change both signs or
			// neither.
			_sideInput -= v;
		}
	}
	if (held(0x18))
	{
		_zoomInput += (held(0x10) ? -20.0f : 20.0f) * d;
	}
	const glm::vec2 delta(actions.GetMouseDelta());
	if (actions.GetGesture(MouseGesture::LeftRightHeld))
	{
		_zoomInput += delta.y * 1.9f;
	}
	if (held(0x10000))
	{
		_pitchInput += delta.y * -1.7f;
		_yawInput += delta.x * 1.9f;
	}

	const auto hands = actions.GetHandPositions();
	_handPosition = hands[0] ? hands[0] : hands[1];

	// The first match wins, so a double click beats an orbit and an orbit beats a drag. Orbit is
	// tested before the amounts, which keeps it active while the mouse rests.
	if (_handPosition && actions.GetGesture(MouseGesture::DoubleClick))
	{
		_mode = Mode::DoubleClick;
	}
	else if (held(0x10000))
	{
		_mode = Mode::Orbit;
	}
	else if (_handPosition && held(0x2))
	{
		_mode = Mode::Drag;
	}
	else if (_pitchInput == 0.0f && _yawInput == 0.0f && _zoomInput == 0.0f && _depthInput == 0.0f &&
	         _sideInput == 0.0f)
	{
		// Comparing with exactly 0 works because the amounts are reset each frame; contributions
		// that cancel out count as idle as well.
		_mode = Mode::Idle;
	}
	else
	{
		_mode = Mode::Navigate;
	}
}

std::optional<CameraInterpolatorTarget> DefaultWorldCameraModel::Update(std::chrono::microseconds dt,
                                                                        const Camera& camera)
{
	_timeSinceStart += dt;
	// The steps work on the target pose, not the current one, so the input of successive frames
	// adds up although the camera still lags behind. The current origin serves tilting and
	// flights.
	_origin = camera.GetOrigin(Interpolation::Current);
	_focus = camera.GetFocus(Interpolation::Current);
	_targetOrigin = camera.GetOrigin(Interpolation::Target);
	_targetFocus = camera.GetFocus(Interpolation::Target);

	_mouseLandPoint = PositionOf(camera.RaycastMouseToLand(false, Interpolation::Target));
	_centreLandPoint = PositionOf(camera.RaycastScreenCoordToLand({ 0.5f, 0.5f }, false, Interpolation::Target));

	_focusDistance = _centreLandPoint ? std::max(10.0f, glm::length(_targetOrigin - *_centreLandPoint))
	                                  : std::max(10.0f, _fallbackDistance);

	// Measured about the pivot, not the focus, because NavigateStep places the origin around the
	// pivot with these angles.
	Rotation rotation = ComputeRotation(_targetOrigin, _pivot);

	// A double click places the target without using the grab state, so entering or leaving that
	// mode does not record new anchors.
	if (_mode != _previousMode && _mode != Mode::DoubleClick && _previousMode != Mode::DoubleClick)
	{
		BeginInteraction(camera, camera.GetOrigin(Interpolation::Target), camera.GetFocus(Interpolation::Target));
	}

	if (_targetFocus.y > _targetOrigin.y)
	{
		_heightMargin = 0.0f;
	}
	else
	{
		const float h = LandHeight(_targetOrigin.x, _targetOrigin.z);
		// Distance to the nearer height limit: with land at 20 and the origin at 27 it is |27 -
		// 23| = 4. ApplyRotationAndPan reacts in orbit mode once it falls below 6.
		_heightMargin = std::min(std::abs(_targetOrigin.y - (h + 3.0f)),
		                         std::abs(_targetOrigin.y - (std::min(h, 0.0f) + 30000.0f)));
	}

	// Comes to 0.09 units per unit of input, so an input of 128 changes the radius by 11.52.
	// Negative values bring the camera closer.
	const float zoom = _zoomInput * 0.0015f * 60.0f;
	if (_mode == Mode::Navigate || _mode == Mode::Orbit)
	{
		// Changes rotation in place, so it has to run before the switch, where the steps place the
		// origin from it.
		ApplyRotationAndPan(rotation, 60.0f, zoom);
	}
	// The lower bound stops a strong zoom from carrying the origin through the pivot to the other
	// side: 10 - 11.52 becomes 3.1.
	_orbitRadius = std::max(3.1f, _orbitRadius + zoom);

	switch (_mode)
	{
	case Mode::Idle:
	{
		// Keeps the line of sight and puts the focus 1 unit short of the land at the screen
		// centre: land 200 away gives a focus at 199. The pivot follows, so later turning is about
		// what is in view.
		const float distance = _centreLandPoint ? glm::length(_targetOrigin - *_centreLandPoint) : _focusDistance;
		_targetFocus =
		    _targetOrigin + camera::SafeNormalize(_targetFocus - _targetOrigin) * std::max(0.1f, distance - 1.0f);
		_pivot = _targetFocus;
		break;
	}
	case Mode::Navigate:
		// The point ahead is held only without zoom; holding it while the radius changes would
		// push the origin back and undo the zoom.
		NavigateStep(rotation, zoom == 0.0f);
		break;
	case Mode::Orbit:
		OrbitStep(rotation, Locator::gameAction ? Locator::gameAction.value().GetMousePosition() : glm::ivec2(0),
		          camera.GetHorizontalFieldOfView());
		break;
	case Mode::Drag:
		DragStep(camera, Locator::gameAction ? Locator::gameAction.value().GetMousePosition() : glm::ivec2(0));
		break;
	case Mode::DoubleClick:
		DoubleClickStep(rotation);
		break;
	}

	// Tilting turns the camera about where it is now.
	if (_mode != Mode::Orbit && _pitchInput != 0.0f)
	{
		// The view offset must be read before _targetOrigin is overwritten below. Any travel still
		// under way is dropped, only the direction of view goes on changing.
		_targetFocus = _origin + (_targetFocus - _targetOrigin);
		_pivot = _targetFocus;
		_targetOrigin = _origin;
	}

	// Runs after the mode step and the tilt, since either can move the origin below the land or
	// out of the sphere.
	const bool constrained = ConstrainTarget(camera);

	if (_flight)
	{
		// The final leg starts 0.75 s into the interpolation, before the 1.35 s waypoint leg has
		// ended, so the path bends past the waypoint instead of stopping there.
		if (camera.GetElapsed().count() > 750000)
		{
			const CameraInterpolatorTarget result { _flight->origin, _flight->focus,
				                                    std::chrono::microseconds(1500000) };
			_flight.reset();
			// Ordinary targets resume with the next frame. Restarting this clock gives them a
			// duration near 1.5 s, so they do not cut the flight's last leg down to 0.3 s.
			_timeSinceStart = std::chrono::microseconds::zero();
			return result;
		}
		if (_flight->waypoint)
		{
			// The waypoint leg already looks at the final focus, so the view turns to the
			// destination during the climb.
			const CameraInterpolatorTarget result { *_flight->waypoint, _flight->focus,
				                                    std::chrono::microseconds(1350000) };
			_flight->waypoint.reset();
			return result;
		}
		// Proposing a target here would replace the leg in progress.
		return std::nullopt;
	}

	// The response eases from 1.5 s after start (or after a flight) to its resting value.
	int64_t duration = constrained ? 600000 : 300000;
	if (_timeSinceStart.count() <= 1500000)
	{
		const float s = static_cast<float>(_timeSinceStart.count()) / 1500000.0f;
		// Halfway, at 0.75 s, s is 0.5 and a resting value of 300000 gives 150000 + 750000 =
		// 900000 microseconds.
		duration = static_cast<int64_t>(static_cast<float>(duration) * s + (1.0f - s) * 1500000.0f);
	}
	return CameraInterpolatorTarget { _targetOrigin, _targetFocus, std::chrono::microseconds(duration) };
}

// Only stores the flight, replacing a pending one; the next Update proposes its first leg. The
// path is computed from the origin seen by the last Update.
void DefaultWorldCameraModel::FlyTo(const glm::vec3& origin, const glm::vec3& focus)
{
	_flight = ComputeFlyToTarget(origin, focus, _origin, 0.1f);
	PlayFlightSound();
}

std::chrono::microseconds DefaultWorldCameraModel::GetIdleTime() const
{
	SPDLOG_LOGGER_WARN(Log("game"), "TODO: Idle Time not implemented");
	return std::chrono::microseconds::zero();
}

void DefaultWorldCameraModel::BeginInteraction(const Camera& camera, const glm::vec3& origin, const glm::vec3& focus)
{
	_pivot = _targetFocus;
	// Water counts here, unlike in the rays of Update, so the sea can be grabbed too.
	_grabPoint = PositionOf(camera.RaycastMouseToLand(true, Interpolation::Target));
	if (_grabPoint)
	{
		// Depth along the view direction, not the straight distance: OrbitStep scales its screen
		// offsets by it, and those grow with depth.
		_grabDepth = std::abs(glm::dot(camera::SafeNormalize(focus - origin), *_grabPoint - origin));
	}
	_grabStartOrigin = _targetOrigin;
	const glm::ivec2 mouse = Locator::gameAction ? Locator::gameAction.value().GetMousePosition() : glm::ivec2(0);
	_grabMousePosition = glm::u16vec2(static_cast<uint16_t>(mouse.x), static_cast<uint16_t>(mouse.y));
	_orbitRadius = glm::length(focus - origin);
	_dragPlaneNormal = { 0.0f, 1.0f, 0.0f };

	// A distance for when the screen centre shows no land: from the land seen down
	// the middle of the screen, nearer land weighing more.
	int hits = 0;
	float sum = 0.0f;
	for (int i = 0; i < 16; ++i)
	{
		const auto hit =
		    camera.RaycastScreenCoordToLand({ 0.5f, static_cast<float>(i) * 0.0625f }, false, Interpolation::Target);
		if (hit)
		{
			++hits;
			sum += 1.0f / glm::length(hit->position - _targetOrigin);
		}
	}
	// The constants keep the result finite without any hit: 1 / 0.02 = 50. Sixteen hits at 100
	// units give 17 / 0.18, about 94.
	const float h = static_cast<float>(hits + 1) / (0.02f + sum);
	const bool above =
	    std::abs(_targetOrigin.x - _targetFocus.x) < 0.1f && std::abs(_targetOrigin.z - _targetFocus.z) < 0.1f;
	const float pitch = above ? k_Pi / 2.0f : ComputeRotation(_targetOrigin, _targetFocus).y;
	// The divisor is 6 pi, so even looking straight down moves the value only a twelfth of the way
	// to _focusDistance: h = 50 and a focus distance of 170 give 60.
	_fallbackDistance = h + std::clamp(pitch / 18.849556f, 0.0f, 1.0f) * (_focusDistance - h);
}

bool DefaultWorldCameraModel::ConstrainTarget(const Camera& camera)
{
	bool ground = false;
	const float floor = LandHeight(_targetOrigin.x, _targetOrigin.z) + 2.9999f;
	if (floor > _targetOrigin.y)
	{
		_targetOrigin.y = floor;
		ground = true;
	}
	if (_mode != Mode::Orbit && _pitchInput != 0.0f)
	{
		// Done after the floor correction, so the direction is taken from the raised origin.
		_targetFocus = _targetOrigin + camera::SafeNormalize(_targetFocus - _targetOrigin) * _focusDistance;
	}
	bool bounds = false;
	const glm::vec3 offset = _targetOrigin - k_IslandCentre;
	if (glm::dot(offset, offset) > k_BoundsRadius * k_BoundsRadius)
	{
		_targetOrigin = k_IslandCentre + camera::SafeNormalize(offset) * k_BoundsRadius;
		bounds = true;
	}
	const bool constrained = ground || bounds;
	// DragStep measures from the origin and mouse position of the grab, so these must survive a
	// correction. The other modes take new anchors from the corrected pose.
	if (constrained && _mode != Mode::Drag)
	{
		_orbitRadius = std::max(3.1f, glm::length(_targetFocus - _targetOrigin));
		BeginInteraction(camera, _targetOrigin, _targetFocus);
	}
	return constrained;
}

void DefaultWorldCameraModel::ApplyRotationAndPan(Rotation& rotation, float speed, float zoom)
{
	if (std::abs(_yawInput) > k_Epsilon)
	{
		// In a window 1000 pixels wide, dragging 100 pixels gives an input of 190 and turns the
		// view by 0.597 rad, about 34 degrees.
		rotation.x += _yawInput * k_Pi / static_cast<float>(camera::WindowSize().x);
	}
	if (std::abs(_pitchInput) > k_Epsilon)
	{
		const float c = _pitchInput * 0.002f;
		// The limits are -30 and 78.75 degrees. Staying below 90 keeps cos(pitch) positive, so the
		// yaw remains meaningful.
		rotation.y = std::clamp(rotation.y - c, -0.5235988f, 1.3744469f);
		if (_mode == Mode::Orbit && 6.0f - _heightMargin > k_Epsilon)
		{
			const float k = (6.0f - _heightMargin) * c * _focusDistance * 0.051f;
			_targetFocus += glm::vec3(k);
			_pivot += glm::vec3(k);
		}
	}
	// Makes depth panning faster for shallow views: at 45 degrees 1 / q is 1, near the horizon it
	// reaches 5, and steeply downwards it falls to 0.5.
	const float q = std::clamp(std::tan(rotation.y), 0.2f, 2.0f);
	const float side = _sideInput * -1.0f * speed * 0.001f;
	const float depth = (1.0f / q) * _depthInput * speed * 0.001f;
	const float a = -rotation.x;
	// Turns the pan by the yaw within the horizontal plane; at yaw 0 side moves along x and depth
	// along z. Height is left alone.
	const glm::vec3 pan(std::cos(a) * side - std::sin(a) * depth, 0.0f, std::sin(a) * side + std::cos(a) * depth);
	// Origin, focus and pivot move together, which preserves the view direction and the orbit
	// radius.
	_targetOrigin += pan;
	_targetFocus += pan;
	_pivot += pan;
	_fallbackDistance = std::max(3.1f, _fallbackDistance + zoom);
}

void DefaultWorldCameraModel::NavigateStep(const Rotation& rotation, bool keepAhead)
{
	// Has to be taken before the origin moves, as the reference for the correction below.
	const glm::vec3 aheadBefore =
	    _targetOrigin + camera::SafeNormalize(_targetFocus - _targetOrigin) * _fallbackDistance;
	_targetOrigin = _pivot + _orbitRadius * OrbitDirection(rotation);
	if (keepAhead)
	{
		// The point ahead stays where it was while turning.
		const glm::vec3 aheadAfter =
		    _targetOrigin + camera::SafeNormalize(_targetFocus - _targetOrigin) * _fallbackDistance;
		// Shifting origin and pivot alike leaves their offset unchanged, so the turn is in effect
		// about the point ahead rather than the pivot.
		_targetOrigin += aheadBefore - aheadAfter;
		_pivot += aheadBefore - aheadAfter;
	}
	_targetFocus = _pivot;
}

void DefaultWorldCameraModel::OrbitStep(const Rotation& rotation, glm::ivec2 mouse, float horizontalFov)
{
	if (!_grabPoint)
	{
		return;
	}
	const glm::vec3 back = camera::SafeNormalize(OrbitDirection(rotation));
	// With forward being -back, this vector points to the left of the screen. That is why the
	// offset below is added: a mouse right of centre puts the focus left of the grabbed point,
	// which thus stays under the cursor.
	const glm::vec3 right = camera::SafeNormalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), back));
	const glm::vec3 up = camera::SafeNormalize(glm::cross(back, right));
	const glm::vec2 size(camera::WindowSize());
	const float k = std::tan(horizontalFov / 2.0f);
	const float sx = (static_cast<float>(mouse.x) / size.x - 0.5f) * k;
	const float sy = (size.y / size.x) * k * (static_cast<float>(mouse.y) / size.y - 0.5f);
	// At the screen centre the offset is zero and the focus is the grabbed point itself; at the
	// right edge it is _grabDepth * tan(horizontalFov / 2), half the visible width at that depth.
	_targetFocus = *_grabPoint + 2.0f * _grabDepth * (sx * right + sy * up);
	_pivot = _targetFocus;
	_targetOrigin = _targetFocus + back * _grabDepth;
}

void DefaultWorldCameraModel::DragStep(const Camera& camera, glm::ivec2 mouse)
{
	const float k = std::clamp(camera.GetOrigin(Interpolation::Current).y / 20.0f, 0.0f, 1.0f);
	// The scale cancels out in a * la and b * lb, so it affects only how the values compare with
	// the thresholds below.
	const float s = (1.0f - k) * 0.3f + k * 3.5f;
	const glm::vec3 a = s * GetMouseRayDirection(camera, glm::vec2(mouse));
	const glm::vec3 b = s * GetMouseRayDirection(camera, glm::vec2(_grabMousePosition));
	const float da = glm::dot(_dragPlaneNormal, a);
	const float db = glm::dot(_dragPlaneNormal, b);
	// Both rays must lean clearly to the same side of the plane; one nearly parallel to it would
	// meet it extremely far away and fling the camera off.
	if (!((da < -0.001f && db < -0.001f) || (da > 0.001f && db > 0.001f)))
	{
		return;
	}
	// The plane is horizontal at y = 0. From a start height of 40, g is -40, and a ray with da =
	// -2 meets the plane at la = 20.
	const float g = _dragPlaneOffset - glm::dot(_dragPlaneNormal, _grabStartOrigin);
	const float la = g / da;
	const float lb = g / db;
	if (!(la > 0.0001f && lb > 0.0001f))
	{
		return;
	}
	// How far the cursor has moved on the plane since the grab. Subtracting it moves the camera
	// the opposite way, so the land follows the cursor; measuring from the start each time avoids
	// accumulated error.
	const glm::vec3 delta = a * la - b * lb;
	_targetOrigin = _grabStartOrigin - delta;
	_targetFocus = _pivot - delta;
	// Restores the distance to _orbitRadius, which lets zoom take effect during a drag.
	_targetOrigin = _targetFocus + camera::SafeNormalize(_targetOrigin - _targetFocus) * _orbitRadius;
}

void DefaultWorldCameraModel::DoubleClickStep(const Rotation& rotation)
{
	if (!_centreLandPoint)
	{
		return;
	}
	const glm::vec3 point = _handPosition ? *_handPosition : *_centreLandPoint;
	const float d1 = glm::length(point - *_centreLandPoint);
	// Dividing by 1.5 makes repeated double clicks on one point step inwards: from 100 units d2 is
	// 66.7 and the radius 60, then 40 gives 30, then 20 gives 15.
	const float d2 = glm::length(point - _targetOrigin) / 1.5f;
	const bool flight = d2 > 100.0f && d1 > 10.0f;
	float radius = 15.0f;
	if (flight)
	{
		radius = 100.0f;
	}
	else if (d2 > 60.0f)
	{
		radius = 60.0f;
	}
	else if (d2 > 30.0f)
	{
		radius = 30.0f;
	}

	// Approach from the side where the land lies lowest, preferring straight ahead.
	int best = 0;
	float bestScore = -std::numeric_limits<float>::infinity();
	for (int i = 0; i < 32; ++i)
	{
		const float offset = static_cast<float>(i) * k_Pi / 16.0f;
		const float yaw = rotation.x + offset;
		const float reach = 3.0f * radius * std::cos(rotation.y);
		// Straight ahead earns 50 and a right angle 0, so land to the side must lie on average
		// more than 10 units lower over the five samples to win.
		float score = 50.0f * std::cos(offset);
		for (int j = 0; j < 5; ++j)
		{
			const float step = static_cast<float>(j);
			score +=
			    point.y - LandHeight(point.x + step + reach * std::sin(yaw), point.z + step + reach * std::cos(yaw));
		}
		// The strict comparison leaves ties with the earlier direction.
		if (score > bestScore)
		{
			bestScore = score;
			best = i;
		}
	}

	const glm::vec3 normal = LandNormal(point.x, point.z);
	// On flat land the first pitch is 1.539; with a view pitch of 0.8 the result is 1.570 / 5 +
	// 0.377 = 0.691 rad, about 39.6 degrees. The limits are 22.5 and 60 degrees.
	const float pitch = std::clamp((0.5f * ComputeRotation(point + normal, point).y + rotation.y) / 5.0f + 0.37699112f,
	                               0.3926991f, 1.0471976f);
	const float yaw = rotation.x + static_cast<float>(best) * k_Pi / 16.0f;
	_targetFocus = point;
	_targetOrigin =
	    point + radius * glm::vec3(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
	// Update checks for a flight later in the same call, so this frame already proposes a leg of
	// it instead of the target set above.
	if (flight)
	{
		_flight = ComputeFlyToTarget(_targetOrigin, point, _origin, 0.1f);
		PlayFlightSound();
	}
}

} // namespace velmorand
