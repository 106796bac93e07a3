#pragma once
// The camera: origin (eye), focus, view and projection. The input-driven camera
// model that moves it each frame lands with the camera's own work; until then the
// camera rests where it was put and a flight arrives at once.

#include <chrono>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace velmorand
{
class Camera;

class CameraModel
{
public:
	explicit CameraModel(Camera& camera) : _camera(camera) {}
	virtual ~CameraModel() = default;

	// Starts a flight of the camera to the position, looking at the target.
	virtual void FlyTo(const glm::vec3& position, const glm::vec3& target);

protected:
	Camera& _camera;
};

class Camera
{
public:
	enum class Interpolation : uint8_t
	{
		Current = 0,
		Start = 1,
		Target = 2,
	};

	explicit Camera(glm::vec3 focus);
	virtual ~Camera();
	Camera(const Camera&) = delete;
	Camera& operator=(const Camera&) = delete;

	void HandleActions(std::chrono::microseconds dt);
	void Update(std::chrono::microseconds dt);

	// The world ray through a screen point (both coordinates 0 to 1, y down).
	void DeprojectScreenToWorld(glm::vec2 screenCoord, glm::vec3& outOrigin, glm::vec3& outDirection,
	                            Interpolation interpolation = Interpolation::Current) const;

	[[nodiscard]] glm::vec3 GetFocus(Interpolation interpolation = Interpolation::Current) const;
	[[nodiscard]] glm::vec3 GetOrigin(Interpolation interpolation = Interpolation::Current) const;
	// Pitch, yaw about the vertical axis and 0, in radians.
	[[nodiscard]] glm::vec3 GetRotation() const;
	Camera& SetOrigin(const glm::vec3& position);
	Camera& SetFocus(const glm::vec3& position);

	void SetProjectionMatrixPerspective(float xFov, float aspect, float nearClip, float farClip);
	[[nodiscard]] glm::mat4 GetViewMatrix(Interpolation interpolation = Interpolation::Current) const;
	// The reversed-depth projection while reversed depth is on (the default).
	[[nodiscard]] glm::mat4 GetProjectionMatrix() const;
	[[nodiscard]] float GetHorizontalFieldOfView() const { return _xFov; }

	[[nodiscard]] CameraModel& GetModel() { return *_model; }
	[[nodiscard]] const CameraModel& GetModel() const { return *_model; }

private:
	glm::vec3 _origin;
	glm::vec3 _focus;
	float _xFov = 70.0f;
	glm::mat4 _projection { 1.0f };
	glm::mat4 _reversedProjection { 1.0f };
	bool _reversedDepth = true;
	std::unique_ptr<CameraModel> _model;
};

} // namespace velmorand
