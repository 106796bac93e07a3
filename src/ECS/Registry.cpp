/*
 * Passes entity removal on to the wrapped registry and keeps one RegistryContext there, made at
 * construction and replaced in Reset, which both Context overloads expect to find.
 */
#include "ECS/Registry.h"

#include "ECS/Systems/RenderingSystemInterface.h"
#include "Locator.h"

namespace velmorand::ecs
{

Registry::Registry()
{
	_registry.Ctx().Emplace<RegistryContext>();
}

Registry::~Registry() = default;

void Registry::Release(registry::Entity entity)
{
	_registry.Release(entity);
}

void Registry::Destroy(registry::Entity entity)
{
	_registry.Destroy(entity);
}

void Registry::SetDirty()
{
	// With no rendering system there are no draw lists to mark, so the call does nothing.
	if (Locator::renderingSystem.has_value())
	{
		Locator::renderingSystem.value().SetDirty();
	}
}

const RegistryContext& Registry::Context() const
{
	return _registry.Ctx().Get<RegistryContext>();
}

RegistryContext& Registry::Context()
{
	return _registry.Ctx().Get<RegistryContext>();
}

void Registry::Reset()
{
	SetDirty();
	// Storages are emptied before the ids go, because releasing an id leaves its components
	// behind.
	_registry.ClearStorages();
	_registry.ReleaseAll();
	_registry.Ctx().Erase<RegistryContext>();
	_registry.Ctx().Emplace<RegistryContext>();
}

} // namespace velmorand::ecs
