#pragma once
// The god's-eye camera over the island: pans, tilts, turns and zooms from the
// keyboard, orbits the point grabbed with the middle button, drags the land with the
// left button, flies to a double-clicked point and along an arched path to a given
// origin and focus. It keeps the camera above the land and inside a sphere around
// the island.

#include "Camera/CameraModel.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace velmorand
{

// A flight: first the waypoint (when there is one), then the destination.
struct FlyToTarget
{
	glm::vec3 origin;
	glm::vec3 focus;
	std::optional<glm::vec3> waypoint;
};

class DefaultWorldCameraModel final : public CameraModel
{
public:
	enum class Mode : uint8_t
	{
		Idle = 0,
		Navigate = 1,    // keys or wheel
		Orbit = 2,       // middle button held
		Drag = 3,        // left button held over the land
		DoubleClick = 4, // double click over the land
	};

	[[nodiscard]] std::optional<CameraInterpolatorTarget> Update(std::chrono::microseconds dt,
	                                                             const Camera& camera) override;
	void HandleActions(std::chrono::microseconds dt) override;
	void FlyTo(const glm::vec3& origin, const glm::vec3& focus) override;
	[[nodiscard]] glm::vec3 GetTargetOrigin() const override { return _targetOrigin; }
	[[nodiscard]] glm::vec3 GetTargetFocus() const override { return _targetFocus; }
	[[nodiscard]] std::chrono::microseconds GetIdleTime() const override;

	[[nodiscard]] Mode GetMode() const { return _mode; }

private:
	// Yaw, pitch and 0.
	using Rotation = glm::vec3;

	void BeginInteraction(const Camera& camera, const glm::vec3& origin, const glm::vec3& focus);
	bool ConstrainTarget(const Camera& camera);
	void ApplyRotationAndPan(Rotation& rotation, float speed, float zoom);
	void NavigateStep(const Rotation& rotation, bool keepAhead);
	void OrbitStep(const Rotation& rotation, glm::ivec2 mouse, float horizontalFov);
	void DragStep(const Camera& camera, glm::ivec2 mouse);
	void DoubleClickStep(const Rotation& rotation);

	Mode _mode = Mode::Idle;
	Mode _previousMode = Mode::Idle;
	glm::vec3 _origin { 0.0f };
	glm::vec3 _focus { 0.0f };
	glm::vec3 _targetOrigin { 0.0f };
	glm::vec3 _targetFocus { 0.0f };
	float _grabDepth = 0.0f;
	std::optional<glm::vec3> _mouseLandPoint;
	std::optional<glm::vec3> _grabPoint;
	std::optional<glm::vec3> _centreLandPoint;
	float _pitchInput = 0.0f;
	float _yawInput = 0.0f;
	float _zoomInput = 0.0f;
	float _depthInput = 0.0f;
	float _sideInput = 0.0f;
	std::optional<glm::vec3> _handPosition;
	float _focusDistance = 0.0f;
	float _heightMargin = 0.0f;
	float _fallbackDistance = 0.0f;
	float _orbitRadius = 0.0f;
	glm::vec3 _dragPlaneNormal { 0.0f };
	glm::vec3 _grabStartOrigin { 0.0f };
	float _dragPlaneOffset = 0.0f;
	glm::vec3 _pivot { 0.0f };
	glm::u16vec2 _grabMousePosition { 0, 0 };
	std::chrono::microseconds _timeSinceStart { 0 };
	std::optional<FlyToTarget> _flight;
};

} // namespace velmorand
