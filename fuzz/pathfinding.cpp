// Builds a few obstacles and walkers from the input (any floats, NaN, infinities
// and huge values included; any movement-state tags, directions and references),
// then runs a few turns of the spatial map and the pathfinding system. The only
// errors a turn may raise are the movement's three unhandled cases.

#include "ECS/Components/Abode.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapProduction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/PathfindingSystem.h"
#include "Locator.h"
#include "RecordingIsland.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace
{

using namespace velmorand;
using namespace velmorand::ecs::components;
using registry::Entity;

// Reads the input front to back; past its end everything is zero.
class Input
{
public:
	Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}

	uint8_t Byte() { return _offset < _size ? _data[_offset++] : 0; }
	float Float()
	{
		uint8_t bytes[4] = { Byte(), Byte(), Byte(), Byte() };
		float value = 0.0f;
		std::memcpy(&value, bytes, sizeof value);
		return value;
	}
	glm::vec2 Vec2()
	{
		const float x = Float();
		return { x, Float() };
	}

private:
	const uint8_t* _data;
	size_t _size;
	size_t _offset = 0;
};

template <typename Tag> void EmplaceTag(ecs::Registry& registry, Entity e, MoveStateClockwise clockwise, glm::vec2 next)
{
	registry.EmplaceOrReplace<Tag>(e, clockwise, next);
}

void AddTag(ecs::Registry& registry, Entity e, uint8_t tag, MoveStateClockwise clockwise, glm::vec2 next)
{
	switch (tag % 7)
	{
	case 0:
		return EmplaceTag<MoveStateLinearTag>(registry, e, clockwise, next);
	case 1:
		return EmplaceTag<MoveStateOrbitTag>(registry, e, clockwise, next);
	case 2:
		return EmplaceTag<MoveStateExitCircleTag>(registry, e, clockwise, next);
	case 3:
		return EmplaceTag<MoveStateStepThroughTag>(registry, e, clockwise, next);
	case 4:
		return EmplaceTag<MoveStateFinalStepTag>(registry, e, clockwise, next);
	case 5:
		return EmplaceTag<MoveStateArrivedTag>(registry, e, clockwise, next);
	default:
		return; // no tag
	}
}

bool Accepted(std::string_view message)
{
	return message == "TODO: Handle case of orbiting without an object to orbit" ||
	       message == "TODO: probably transitioning to another circle, scan and select new reference" ||
	       message == "TODO: CircleSquareSweep";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Input input(data, size);
	auto& registry = Locator::ecsRegistry.emplace();
	static auto& map = Locator::ecsMap.emplace<ecs::MapProduction>();
	Locator::landIsland.emplace<testing::RecordingIsland>();
	ecs::systems::PathfindingSystem system;

	const int obstacleCount = input.Byte() % 9;
	const int walkerCount = input.Byte() % 9;
	const int turns = input.Byte() % 4 + 1;

	std::vector<Entity> obstacles;
	for (int i = 0; i < obstacleCount; ++i)
	{
		const Entity e = registry.Create();
		const glm::vec2 centre = input.Vec2();
		const float radius = input.Float();
		const float scale = input.Float();
		const uint8_t flags = input.Byte();
		registry.Emplace<Transform>(e, glm::vec3(centre.x, 0.0f, centre.y), glm::mat3(1.0f), glm::vec3(scale));
		registry.Emplace<Fixed>(e, centre.x, centre.y, radius);
		if (flags & 1)
		{
			registry.Emplace<Field>(e);
		}
		obstacles.push_back(e);
	}

	for (int i = 0; i < walkerCount; ++i)
	{
		const Entity e = registry.Create();
		const glm::vec2 position = input.Vec2();
		const glm::vec2 goal = input.Vec2();
		const glm::vec2 step = input.Vec2();
		const float yAngle = input.Float();
		const float speed = input.Float();
		const glm::vec2 next = input.Vec2();
		const uint8_t tag = input.Byte();
		const uint8_t extraTag = input.Byte();
		const auto clockwise = static_cast<MoveStateClockwise>(input.Byte() % 3);
		const uint8_t reference = input.Byte();
		const uint8_t turnsToObj = input.Byte();
		registry.Emplace<Transform>(e, glm::vec3(position.x, 0.0f, position.y));
		registry.Emplace<WallHug>(e, goal, step, yAngle, speed);
		AddTag(registry, e, tag, clockwise, next);
		AddTag(registry, e, extraTag, clockwise, next);
		// 0xFF: no reference; beyond the obstacles: a reference to nothing.
		if (reference != 0xFF)
		{
			const Entity obstacle = reference < obstacles.size() ? obstacles[reference] : Entity { reference };
			registry.Emplace<WallHugObjectReference>(e, turnsToObj, obstacle);
		}
	}
	// An obstacle may be gone by the time a walker refers to it.
	if (obstacleCount > 0 && (input.Byte() & 1))
	{
		registry.Destroy(obstacles.back());
	}

	for (int turn = 0; turn < turns; ++turn)
	{
		try
		{
			map.Rebuild();
			system.Update();
		}
		catch (const std::runtime_error& error)
		{
			if (!Accepted(error.what()))
			{
				throw;
			}
			break;
		}
	}
	map.Clear();
	return 0;
}
