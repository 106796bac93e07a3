/*
 * Lets a test place obstacles and walkers, advance them turn by turn and read back positions and
 * movement states. The constructor fills four locator slots and keeps raw pointers to what it put
 * there, so these helpers and any code that goes through the locator work on the same objects. The
 * destructor empties the slots again, so the pointers must not outlive the world.
 */
#pragma once
// A small world for map and pathfinding tests: a fresh registry, spatial map and
// pathfinding system in the locator, on a stand-in island that answers heights.

#include "ECS/Components/Abode.h"
#include "ECS/Components/Fixed.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapProduction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/MoveState.h"
#include "ECS/Systems/PathfindingSystem.h"
#include "Locator.h"
#include "RecordingIsland.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace velmorand::testing
{

struct PathfindingWorld
{
	PathfindingWorld()
	{
		registry = &Locator::ecsRegistry.emplace();
		map = &Locator::ecsMap.emplace<ecs::MapProduction>();
		island = &Locator::landIsland.emplace<RecordingIsland>();
		system = &Locator::pathfindingSystem.emplace<ecs::systems::PathfindingSystem>();
	}
	// Resets in the reverse of the constructor's order: the pathfinding system goes first and the
	// registry last.
	~PathfindingWorld()
	{
		Locator::pathfindingSystem.reset();
		Locator::landIsland.reset();
		Locator::ecsMap.reset();
		Locator::ecsRegistry.reset();
	}
	// A copy's destructor would empty the same locator slots and leave the other world's pointers
	// dangling.
	PathfindingWorld(const PathfindingWorld&) = delete;
	PathfindingWorld& operator=(const PathfindingWorld&) = delete;

	registry::Entity Obstacle(float x, float z, float radius, glm::vec3 scale = glm::vec3(1.0f))
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Transform>(entity, glm::vec3(x, 0.0f, z), glm::mat3(1.0f), scale);
		// The radius is stored as given; scale reaches only the Transform.
		registry->Emplace<ecs::components::Fixed>(entity, x, z, radius);
		return entity;
	}

	// A walker with a goal and a speed, started as the move-to-point action starts one.
	registry::Entity Walker(glm::vec2 position, glm::vec2 goal, float speed = 1.0f)
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Transform>(entity, glm::vec3(position.x, 0.0f, position.y));
		registry->Emplace<ecs::components::WallHug>(entity, goal, glm::vec2(0.0f), 0.0f, speed);
		registry->Emplace<ecs::components::MoveStateLinearTag>(entity);
		return entity;
	}

	void Turn()
	{
		// Rebuilding first lets the update see entities placed or moved since the last turn.
		map->Rebuild();
		system->Update();
	}

	[[nodiscard]] std::string State(registry::Entity walker) const
	{
		const auto state = ecs::systems::GetMoveState(*registry, walker);
		return state ? std::string(ecs::systems::MoveStateName(*state)) : std::string("NONE");
	}

	// Drops the height: world x and z become x and y, the reverse of what Walker does.
	[[nodiscard]] glm::vec2 Ground(registry::Entity entity) const
	{
		const auto& position = registry->Get<ecs::components::Transform>(entity).position;
		return { position.x, position.z };
	}

	ecs::Registry* registry;
	ecs::MapProduction* map;
	RecordingIsland* island;
	ecs::systems::PathfindingSystem* system;
};

} // namespace velmorand::testing
