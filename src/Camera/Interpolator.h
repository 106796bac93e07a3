#pragma once
// A smooth path from one point to another over normalised time 0 to 1: a quartic
// per coordinate that leaves the start with the start velocity and reaches the end
// with the end velocity and no acceleration. Time is not clamped, so past 1 the
// curve extrapolates.

#include <glm/vec3.hpp>

namespace velmorand
{

class Interpolator
{
public:
	Interpolator(const glm::vec3& start, const glm::vec3& end, const glm::vec3& startVelocity,
	             const glm::vec3& endVelocity)
	    : _start(start), _end(end), _startVelocity(startVelocity), _endVelocity(endVelocity)
	{
	}
	// At rest on one point.
	explicit Interpolator(const glm::vec3& point) : Interpolator(point, point, glm::vec3(0.0f), glm::vec3(0.0f)) {}

	[[nodiscard]] glm::vec3 PositionAt(float t) const;
	// In world units per normalised time unit.
	[[nodiscard]] glm::vec3 VelocityAt(float t) const;

	[[nodiscard]] const glm::vec3& GetStart() const { return _start; }
	[[nodiscard]] const glm::vec3& GetEnd() const { return _end; }
	[[nodiscard]] const glm::vec3& GetStartVelocity() const { return _startVelocity; }
	[[nodiscard]] const glm::vec3& GetEndVelocity() const { return _endVelocity; }

private:
	glm::vec3 _start;
	glm::vec3 _end;
	glm::vec3 _startVelocity;
	glm::vec3 _endVelocity;
};

} // namespace velmorand
