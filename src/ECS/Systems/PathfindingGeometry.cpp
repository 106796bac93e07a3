#include "ECS/Systems/PathfindingGeometry.h"

#include "ECS/Components/Abode.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapInterface.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace velmorand::ecs::systems
{

using components::Field;
using components::Fixed;
using components::Transform;
using components::WallHug;
using components::WallHugObjectReference;

namespace
{

constexpr float k_HalfPi = 1.5707964f;
constexpr float k_TwoPi = 6.2831855f;
constexpr float k_OrbitFraction = 0.9f;
constexpr float k_Bend = 0.19634955f; // pi / 16
constexpr int k_OrbitAttempts = 5;

float LargestScale(const Transform& transform)
{
	return std::max({ transform.scale.x, transform.scale.y, transform.scale.z });
}

// Where a neighbour's circle crosses the orbited one: the number of turns until
// the walker, orbiting in its direction, reaches the nearer crossing. False when
// the crossing is undefined (the circles do not cross, a crossing lies on the
// orbited centre, or the count is NaN).
bool TurnsToCrossing(glm::vec2 c, glm::vec2 o, float d2, float r0, float r1, glm::vec2 u, bool clockwise, float speed,
                     int32_t& turns)
{
	const float d = std::sqrt(d2);
	const float a = (r1 * r1 - r0 * r0 + d2) / (2.0f * d);
	const float h2 = r1 * r1 - a * a;
	if (!(h2 >= 0.0f))
	{
		return false;
	}
	const float h = std::sqrt(h2);
	const glm::vec2 m = o + a * (c - o) / d;
	const glm::vec2 across = glm::vec2(c.y - o.y, -(c.x - o.x)) / d;
	const glm::vec2 toA = m + h * across - c;
	const glm::vec2 toB = m - h * across - c;
	const float lengthA = glm::length(toA);
	const float lengthB = glm::length(toB);
	if (!(lengthA > 0.0f) || !(lengthB > 0.0f))
	{
		return false;
	}
	// The angle from the walker to a crossing, measured in the direction of travel.
	const auto angleTo = [&](glm::vec2 crossing)
	{
		float angle = std::acos(std::clamp(glm::dot(u, crossing), -1.0f, 1.0f));
		const float cross = u.y * crossing.x - u.x * crossing.y;
		if ((cross > 0.0f) != clockwise)
		{
			angle = k_TwoPi - angle;
		}
		return angle;
	};
	const float turnsA = (2.0f * angleTo(toA / lengthA) / 3.0f) * r0 / speed;
	const float turnsB = (2.0f * angleTo(toB / lengthB) / 3.0f) * r0 / speed;
	const float n = std::round(std::min(turnsB, turnsA));
	if (std::isnan(n))
	{
		return false;
	}
	// The largest float below 2^31 keeps the conversion defined.
	turns = static_cast<int32_t>(std::clamp(n, -0x1p31f, 2147483520.0f));
	return true;
}

} // namespace

const Fixed* ObstacleCircle(const Registry& registry, registry::Entity obstacle)
{
	if (!registry.Valid(obstacle))
	{
		return nullptr;
	}
	return registry.TryGet<Fixed>(obstacle);
}

void SetHeading(Transform& transform, WallHug& wallHug, float angle)
{
	const float a = -angle - k_HalfPi;
	const float cosA = std::cos(a);
	const float sinA = std::sin(a);
	transform.rotation[0] = { cosA, 0.0f, -sinA };
	transform.rotation[1] = { 0.0f, 1.0f, 0.0f };
	transform.rotation[2] = { sinA, 0.0f, cosA };
	wallHug.step = { std::cos(angle) * wallHug.speed, std::sin(angle) * wallHug.speed };
	wallHug.yAngle = angle;
}

void FaceGoal(Transform& transform, WallHug& wallHug)
{
	SetHeading(transform, wallHug,
	           std::atan2(wallHug.goal.y - transform.position.z, wallHug.goal.x - transform.position.x));
}

bool FindObstacleAhead(registry::Entity walker, glm::vec2 p, glm::vec2 step)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto& map = Locator::ecsMap.value();
	if (registry.AllOf<WallHugObjectReference>(walker))
	{
		registry.Remove<WallHugObjectReference>(walker);
	}

	// The first non-field entity of the first cell that has one is the candidate,
	// whether or not the ray meets it.
	const auto centre = MapCoordinates::WorldToCell(p + step);
	registry::Entity candidate = registry::null;
	for (std::size_t i = 0; i < neighbourOrder.size() && candidate == registry::null; ++i)
	{
		for (const registry::Entity entity : map.GetFixedGridCell(Neighbour(centre, i)))
		{
			if (!registry.AllOf<Field>(entity))
			{
				candidate = entity;
				break;
			}
		}
	}
	if (candidate == registry::null)
	{
		return false;
	}
	const Fixed* circle = ObstacleCircle(registry, candidate);
	// A circle without a positive, finite radius is no obstacle to orbit.
	if (circle == nullptr || !(circle->radius > 0.0f) || !std::isfinite(circle->radius))
	{
		return false;
	}

	const float length = std::sqrt(step.x * step.x + step.y * step.y);
	const glm::vec2 direction = step / length;
	const glm::vec2 rel = p - glm::vec2(circle->x, circle->z);
	const float b = direction.x * rel.x + direction.y * rel.y;
	const float disc = b * b - (rel.x * rel.x + rel.y * rel.y - circle->radius * circle->radius);
	if (!(disc > 0.0f))
	{
		return false;
	}
	const float t = -b - std::sqrt(disc);
	if (!(t > 0.0f))
	{
		return false;
	}
	const float n = t / length;
	if (!(n < 255.0f))
	{
		return false;
	}
	registry.Emplace<WallHugObjectReference>(walker, static_cast<uint8_t>(n), candidate);
	return true;
}

OrbitUpdate UpdateOrbit(registry::Entity walker, bool clockwise, Transform& transform, WallHug& wallHug)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto& map = Locator::ecsMap.value();
	auto* ref = registry.TryGet<WallHugObjectReference>(walker);
	if (ref == nullptr)
	{
		return OrbitUpdate::Unchanged;
	}

	for (int attempt = 0; attempt < k_OrbitAttempts; ++attempt)
	{
		// The obstacle of this attempt, even if the reference is handed over below.
		const Fixed* current = ObstacleCircle(registry, ref->entity);
		if (current == nullptr)
		{
			return OrbitUpdate::Unchanged;
		}
		const glm::vec2 c { current->x, current->z };
		const float radius = current->radius;
		const glm::vec2 p { transform.position.x, transform.position.z };
		const float dist = glm::length(p - c);
		const glm::vec2 u = (p - c) / dist;
		const float k = dist / radius - k_OrbitFraction;

		const float gx = c.x - wallHug.goal.x;
		const float gz = c.y - wallHug.goal.y;
		if (radius * radius > gx * gx + gz * gz)
		{
			return OrbitUpdate::GoalInside;
		}

		bool found = false;
		const auto centre = MapCoordinates::WorldToCell(p);
		for (std::size_t i = 0; i < neighbourOrder.size(); ++i)
		{
			const MapCell cell = map.GetFixedGridCell(Neighbour(centre, i));
			if (cell.empty())
			{
				continue;
			}
			// The last non-empty cell decides; a hand-over in an earlier one stands.
			found = true;
			for (const registry::Entity entity : cell)
			{
				if (entity == ref->entity || registry.AllOf<Field>(entity))
				{
					continue;
				}
				const Fixed* other = ObstacleCircle(registry, entity);
				if (other == nullptr || !(other->radius > 0.0f) || !std::isfinite(other->radius))
				{
					continue;
				}
				const glm::vec2 o { other->x, other->z };
				const float d2 = (c.x - o.x) * (c.x - o.x) + (c.y - o.y) * (c.y - o.y);
				if (!((other->radius + radius) * (other->radius + radius) > d2 && d2 > 0.0f))
				{
					continue;
				}
				// The crossing takes the radii times the objects' scales once more.
				const auto* otherTransform = registry.TryGet<Transform>(entity);
				const auto* currentTransform = registry.TryGet<Transform>(ref->entity);
				if (otherTransform == nullptr || currentTransform == nullptr)
				{
					continue;
				}
				int32_t n = 0;
				if (!TurnsToCrossing(c, o, d2, radius * LargestScale(*currentTransform),
				                     other->radius * LargestScale(*otherTransform), u, clockwise, wallHug.speed, n))
				{
					continue;
				}
				if (n < 1)
				{
					// At the crossing: orbit the neighbour from here on.
					ref->entity = entity;
					ref->turnsToObj = static_cast<uint8_t>(n);
					found = false;
				}
				else
				{
					ref->turnsToObj = n < 4 ? 0 : static_cast<uint8_t>(std::min(n, 255));
				}
				break;
			}
		}

		if (found)
		{
			const auto theta = static_cast<float>(std::atan2(static_cast<double>(c.y - transform.position.z),
			                                                 static_cast<double>(c.x - transform.position.x)));
			const float s = clockwise ? 1.0f : -1.0f;
			SetHeading(transform, wallHug, (k_HalfPi - k * k_Bend) * s + theta);
			return OrbitUpdate::HeadingSet;
		}
	}
	return OrbitUpdate::Unchanged;
}

} // namespace velmorand::ecs::systems
