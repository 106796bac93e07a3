#pragma once
// Advances the villagers' living-action states, once per game turn.

namespace velmorand::ecs::systems
{

class LivingActionSystemInterface
{
public:
	virtual ~LivingActionSystemInterface() = default;
	virtual void Update() = 0;
};

} // namespace velmorand::ecs::systems
