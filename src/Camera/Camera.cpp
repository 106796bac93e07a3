#include "Camera/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace velmorand
{

void CameraModel::FlyTo(const glm::vec3& position, const glm::vec3& target)
{
	_camera.SetOrigin(position).SetFocus(target);
}

Camera::Camera(glm::vec3 focus)
    : _origin(focus + glm::vec3(0.0f, 0.0f, 120.0f)), _focus(focus), _model(std::make_unique<CameraModel>(*this))
{
}

Camera::~Camera() = default;

void Camera::HandleActions(std::chrono::microseconds) {}

void Camera::Update(std::chrono::microseconds) {}

void Camera::DeprojectScreenToWorld(glm::vec2 screenCoord, glm::vec3& outOrigin, glm::vec3& outDirection,
                                    Interpolation interpolation) const
{
	const glm::mat4 inverse = glm::inverse(_projection * GetViewMatrix(interpolation));
	const glm::vec2 ndc(screenCoord.x * 2.0f - 1.0f, 1.0f - screenCoord.y * 2.0f);
	// Depth runs 0 (near) to 1 (far) in the forward projection.
	glm::vec4 nearPoint = inverse * glm::vec4(ndc, 0.0f, 1.0f);
	glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
	nearPoint /= nearPoint.w;
	farPoint /= farPoint.w;
	outOrigin = glm::vec3(nearPoint);
	outDirection = glm::normalize(glm::vec3(farPoint - nearPoint));
}

glm::vec3 Camera::GetFocus(Interpolation) const
{
	return _focus;
}

glm::vec3 Camera::GetOrigin(Interpolation) const
{
	return _origin;
}

glm::vec3 Camera::GetRotation() const
{
	const glm::vec3 forward = _focus - _origin;
	const float horizontal = std::sqrt(forward.x * forward.x + forward.z * forward.z);
	const float pitch = std::atan2(forward.y, horizontal);
	const float yaw = std::atan2(-forward.x, -forward.z);
	return { pitch, yaw, 0.0f };
}

Camera& Camera::SetOrigin(const glm::vec3& position)
{
	_origin = position;
	return *this;
}

Camera& Camera::SetFocus(const glm::vec3& position)
{
	_focus = position;
	return *this;
}

void Camera::SetProjectionMatrixPerspective(float xFov, float aspect, float nearClip, float farClip)
{
	_xFov = xFov;
	const float yFov = 2.0f * std::atan(std::tan(glm::radians(xFov) * 0.5f) / aspect);
	_projection = glm::perspective(yFov, aspect, nearClip, farClip);
	// Reversed depth: near maps to 1 and far to 0.
	_reversedProjection = glm::perspective(yFov, aspect, farClip, nearClip);
}

glm::mat4 Camera::GetViewMatrix(Interpolation) const
{
	return glm::lookAt(_origin, _focus, glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 Camera::GetProjectionMatrix() const
{
	return _reversedDepth ? _reversedProjection : _projection;
}

} // namespace velmorand
