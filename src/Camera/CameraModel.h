#pragma once
// The controller a camera consults: it reads the game actions once a frame and
// proposes where the camera should travel next.

#include <chrono>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

namespace velmorand
{
class Camera;

// Where the camera should travel, and in how long.
struct CameraInterpolatorTarget
{
	glm::vec3 origin;
	glm::vec3 focus;
	std::chrono::microseconds duration;
};

class CameraModel
{
public:
	virtual ~CameraModel() = default;

	[[nodiscard]] virtual std::optional<CameraInterpolatorTarget> Update(std::chrono::microseconds dt,
	                                                                     const Camera& camera) = 0;
	virtual void HandleActions(std::chrono::microseconds dt) = 0;
	// Starts a flight to the origin, looking at the focus.
	virtual void FlyTo(const glm::vec3& origin, const glm::vec3& focus) = 0;
	[[nodiscard]] virtual glm::vec3 GetTargetOrigin() const = 0;
	[[nodiscard]] virtual glm::vec3 GetTargetFocus() const = 0;
	[[nodiscard]] virtual std::chrono::microseconds GetIdleTime() const = 0;

	// Type 0 is the world camera model; any other type has none.
	[[nodiscard]] static std::unique_ptr<CameraModel> CreateModel(uint8_t type);
};

} // namespace velmorand
