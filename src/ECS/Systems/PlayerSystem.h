#pragma once
// Player numbers to their entities. The map outlives levels; an entry whose entity
// a registry reset destroyed counts as absent, so the next level's player takes
// its number.

#include "ECS/Systems/PlayerSystemInterface.h"

#include <unordered_map>

namespace velmorand::ecs::systems
{

class PlayerSystem final : public PlayerSystemInterface
{
public:
	void RebuildPlayerList() override;
	void AddPlayer(registry::Entity player) override;
	[[nodiscard]] registry::Entity GetPlayer(uint8_t number) const override;

private:
	void Enter(uint8_t number, registry::Entity player);

	std::unordered_map<uint8_t, registry::Entity> _players;
};

} // namespace velmorand::ecs::systems
