#pragma once
// Small helpers the camera and its model share: direction vectors that stay finite
// for degenerate input (a script can place origin and focus anywhere, and a NaN
// would persist through every later interpolation) and the window's size.

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace velmorand::camera
{

// The unit vector along v; the zero vector stays zero.
[[nodiscard]] glm::vec3 SafeNormalize(const glm::vec3& v);

// Left-handed look-at with y up. Equal eye and centre give a view without rotation;
// looking straight up or down takes +z as up.
[[nodiscard]] glm::mat4 LookAtLH(const glm::vec3& eye, const glm::vec3& centre);

// The window's size in pixels, (1, 1) without a window.
[[nodiscard]] glm::ivec2 WindowSize();
// Width / height, 1 without a window.
[[nodiscard]] float WindowAspectRatio();

} // namespace velmorand::camera
