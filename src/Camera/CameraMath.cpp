/*
 * Computes unit vectors and a left-handed view matrix that stay finite for degenerate directions,
 * and reads the window's size and aspect ratio through the locator, with fallbacks of 1.
 */
#include "Camera/CameraMath.h"

#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <glm/geometric.hpp>

namespace velmorand::camera
{

glm::vec3 SafeNormalize(const glm::vec3& v)
{
	const float length = glm::length(v);
	// Written as a negated test so that a NaN length also ends here; it would pass a check for
	// length <= 0.
	if (!(length > 0.0f))
	{
		return glm::vec3(0.0f);
	}
	return v / length;
}

glm::mat4 LookAtLH(const glm::vec3& eye, const glm::vec3& centre)
{
	const glm::vec3 forward = SafeNormalize(centre - eye);
	if (forward == glm::vec3(0.0f))
	{
		return glm::translate(glm::mat4(1.0f), -eye);
	}
	glm::vec3 right = SafeNormalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward));
	if (right == glm::vec3(0.0f))
	{
		right = SafeNormalize(glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), forward));
	}
	const glm::vec3 up = glm::cross(forward, right);
	glm::mat4 result(1.0f);
	// glm indexes the column first, so the axes become rows: the transpose, which inverts a
	// rotation.
	for (int i = 0; i < 3; ++i)
	{
		result[i][0] = right[i];
		result[i][1] = up[i];
		result[i][2] = forward[i];
	}
	result[3][0] = -glm::dot(right, eye);
	result[3][1] = -glm::dot(up, eye);
	result[3][2] = -glm::dot(forward, eye);
	return result;
}

glm::ivec2 WindowSize()
{
	return Locator::windowing ? Locator::windowing.value().GetSize() : glm::ivec2(1, 1);
}

float WindowAspectRatio()
{
	return Locator::windowing ? Locator::windowing.value().GetAspectRatio() : 1.0f;
}

} // namespace velmorand::camera
