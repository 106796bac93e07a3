#include "Camera/Interpolator.h"

namespace velmorand
{
namespace
{
// The curve's coefficients with the velocities taken relative to the distance, so
// the polynomial runs from 0 to 1.
struct Quartic
{
	float distance;
	float c1;
	float c2;
	float c3;
	float c4;
};

Quartic Coefficients(float a, float b, float u, float w)
{
	const float distance = b - a;
	const float c = u / distance;
	const float d = w / distance;
	return { distance, c, 6.0f - 3.0f * c - 3.0f * d, 3.0f * c + 5.0f * d - 8.0f, 3.0f - c - 2.0f * d };
}

float Position(float a, float b, float u, float w, float t)
{
	// A coordinate that does not move stays exactly where it is.
	if (a == b)
	{
		return a;
	}
	const auto q = Coefficients(a, b, u, w);
	return a + q.distance * (q.c1 * t + q.c2 * t * t + q.c3 * t * t * t + q.c4 * t * t * t * t);
}

float Velocity(float a, float b, float u, float w, float t)
{
	if (a == b)
	{
		return 0.0f;
	}
	const auto q = Coefficients(a, b, u, w);
	return q.distance * (q.c1 + 2.0f * q.c2 * t + 3.0f * q.c3 * t * t + 4.0f * q.c4 * t * t * t);
}
} // namespace

glm::vec3 Interpolator::PositionAt(float t) const
{
	glm::vec3 result;
	for (int i = 0; i < 3; ++i)
	{
		result[i] = Position(_start[i], _end[i], _startVelocity[i], _endVelocity[i], t);
	}
	return result;
}

glm::vec3 Interpolator::VelocityAt(float t) const
{
	glm::vec3 result;
	for (int i = 0; i < 3; ++i)
	{
		result[i] = Velocity(_start[i], _end[i], _startVelocity[i], _endVelocity[i], t);
	}
	return result;
}

} // namespace velmorand
