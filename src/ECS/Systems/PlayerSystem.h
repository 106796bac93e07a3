#pragma once
// Holds no players until a landscape is loaded.

#include "ECS/Systems/PlayerSystemInterface.h"

namespace velmorand::ecs::systems
{

class PlayerSystem final : public PlayerSystemInterface
{
};

} // namespace velmorand::ecs::systems
