#pragma once
// The spatial map of fixed and mobile objects, rebuilt from the registry.

namespace velmorand::ecs
{

class MapInterface
{
public:
	virtual ~MapInterface() = default;

	// Refills the grids from the registry's entities.
	virtual void Rebuild() = 0;
};

} // namespace velmorand::ecs
