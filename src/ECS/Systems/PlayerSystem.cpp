/*
 * Keeps a map from player number to entity, filled by single additions and by a walk over the
 * registry's player storage, both through one entry rule. Lookups read the map alone and do not
 * ask the registry whether the entity still lives.
 */
#include "ECS/Systems/PlayerSystem.h"

#include "ECS/Components/Player.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <stdexcept>

namespace velmorand::ecs::systems
{

void PlayerSystem::Enter(uint8_t number, registry::Entity player)
{
	const auto& registry = Locator::ecsRegistry.value();
	const auto [it, inserted] = _players.try_emplace(number, player);
	if (!inserted && !registry.Valid(it->second))
	{
		it->second = player;
	}
}

void PlayerSystem::AddPlayer(registry::Entity player)
{
	const auto& registry = Locator::ecsRegistry.value();
	Enter(registry.Get<components::Player>(player).number, player);
}

void PlayerSystem::RebuildPlayerList()
{
	auto& registry = Locator::ecsRegistry.value();
	const auto* storage = registry.FindStorage<components::Player>();
	if (storage == nullptr)
	{
		// The map stays as it was, entries of destroyed entities included.
		return;
	}
	// The storage walks from the most recently added player to the first.
	for (const auto entity : *storage)
	{
		// Of two players numbered 3 the one added last is entered, unless a live entity already
		// holds 3.
		Enter(storage->Get(entity).number, entity);
	}
}

registry::Entity PlayerSystem::GetPlayer(uint8_t number) const
{
	const auto it = _players.find(number);
	if (it == _players.end())
	{
		throw std::out_of_range("invalid unordered_map<K, T> key");
	}
	return it->second;
}

} // namespace velmorand::ecs::systems
