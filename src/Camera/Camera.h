#pragma once
// The view camera: an eye (origin) and the point it looks at (focus), each moved
// smoothly towards the targets its camera model proposes, with the projections,
// conversions between screen and world, ray casts onto the land and a mirrored copy
// for the water reflection.

#include "Camera/CameraModel.h"
#include "Camera/Interpolator.h"
#include "ECS/Components/Transform.h"

#include <chrono>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>

namespace velmorand
{
class ReflectionXZCamera;

class Camera
{
public:
	enum class Interpolation : uint8_t
	{
		Current = 0, // at the camera's current time
		Start = 1,
		Target = 2,
	};

	// Looks at the focus from 120 units along +z; identity projections until set.
	explicit Camera(const glm::vec3& focus);
	// The same with another controller (null for none).
	Camera(const glm::vec3& focus, std::unique_ptr<CameraModel> model);
	virtual ~Camera();
	Camera(const Camera&) = delete;
	Camera& operator=(const Camera&) = delete;

	[[nodiscard]] glm::vec3 GetOrigin(Interpolation interpolation = Interpolation::Current) const;
	[[nodiscard]] glm::vec3 GetFocus(Interpolation interpolation = Interpolation::Current) const;
	// World units per second.
	[[nodiscard]] glm::vec3 GetVelocity(Interpolation interpolation = Interpolation::Current) const;
	// Puts the origin or focus at rest on the point; the clock is left alone.
	Camera& SetOrigin(const glm::vec3& position);
	Camera& SetFocus(const glm::vec3& position);

	// Left-handed, looking from the origin to the focus with y up.
	[[nodiscard]] virtual glm::mat4 GetViewMatrix(Interpolation interpolation = Interpolation::Current) const;
	// Columns: right, up, forward of the current view.
	[[nodiscard]] glm::mat4 GetRotationMatrix() const;
	[[nodiscard]] glm::vec3 GetForward() const;
	[[nodiscard]] glm::vec3 GetUp() const;
	[[nodiscard]] glm::vec3 GetRotation() const;

	[[nodiscard]] float GetHorizontalFieldOfView() const { return _xFov; }
	// The reversed-depth projection while reversed depth is on (the default).
	[[nodiscard]] glm::mat4 GetProjectionMatrix() const;
	// Horizontal field of view in degrees; clip depth -1 to 1.
	void SetProjectionMatrixPerspective(float xFovDegrees, float aspect, float nearClip, float farClip);

	// The world ray through a screen point (both coordinates 0 to 1, y down).
	void DeprojectScreenToWorld(glm::vec2 screenCoord, glm::vec3& outOrigin, glm::vec3& outDirection,
	                            Interpolation interpolation = Interpolation::Current) const;
	// True when the point is on the viewport; screen is (x pixel, y pixel downwards, depth).
	bool ProjectWorldToScreen(const glm::vec3& point, const glm::vec4& viewport, glm::vec3& outScreen,
	                          Interpolation interpolation = Interpolation::Current) const;
	// The land (or, when asked, the sea plane y = 0) under the mouse or a screen point.
	[[nodiscard]] std::optional<ecs::components::Transform> RaycastMouseToLand(bool includeWater,
	                                                                           Interpolation interpolation) const;
	[[nodiscard]] std::optional<ecs::components::Transform>
	RaycastScreenCoordToLand(glm::vec2 screenCoord, bool includeWater, Interpolation interpolation) const;

	// A camera for the water reflection, resting where this one is now.
	[[nodiscard]] std::unique_ptr<ReflectionXZCamera> Reflect() const;

	void HandleActions(std::chrono::microseconds dt);
	// Takes the model's new target, then advances the clock by at most 0.1 s.
	void Update(std::chrono::microseconds dt);

	// Time spent on the current interpolation.
	[[nodiscard]] std::chrono::microseconds GetElapsed() const { return _elapsed; }
	[[nodiscard]] std::chrono::microseconds GetDuration() const { return _duration; }
	// Null for a camera made without a controller.
	[[nodiscard]] CameraModel* GetModel() { return _model.get(); }
	[[nodiscard]] const CameraModel* GetModel() const { return _model.get(); }

private:
	// Normalised time of the current interpolation; 1 when there is none.
	[[nodiscard]] float GetTime() const;

	Interpolator _originInterpolator;
	Interpolator _focusInterpolator;
	std::chrono::microseconds _elapsed { 0 };
	std::chrono::microseconds _duration { 0 };
	float _xFov = 0.0f;
	glm::mat4 _projection { 1.0f };
	glm::mat4 _reversedProjection { 1.0f };
	std::unique_ptr<CameraModel> _model;
	bool _reversedDepth = true;
};

// The view of the world mirrored in the sea plane y = 0.
class ReflectionXZCamera final : public Camera
{
public:
	using Camera::Camera;
	[[nodiscard]] glm::mat4 GetViewMatrix(Interpolation interpolation = Interpolation::Current) const override;
};

} // namespace velmorand
