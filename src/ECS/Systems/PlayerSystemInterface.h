#pragma once
// The players of the level, by player number.

#include <cstdint>
#include <velmorand/registry/Entity.h>

namespace velmorand::ecs::systems
{

class PlayerSystemInterface
{
public:
	virtual ~PlayerSystemInterface() = default;

	// Enters every player entity of the registry, most recently added first.
	virtual void RebuildPlayerList() = 0;
	// A number already held by a live entity keeps it.
	virtual void AddPlayer(registry::Entity player) = 0;
	// std::out_of_range "invalid unordered_map<K, T> key" for an unknown number.
	[[nodiscard]] virtual registry::Entity GetPlayer(uint8_t number) const = 0;
};

} // namespace velmorand::ecs::systems
