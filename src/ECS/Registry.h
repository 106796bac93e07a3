#pragma once
// The world's entity registry. It wraps the registry layer and adds three things:
// marking the rendering system's draw lists stale before components change
// (SetDirty), a per-level record that maps script ids to entities (the context),
// and Reset, which empties the world before a level is loaded.

#include "velmorand/registry/Entity.h"
#include "velmorand/registry/Registry.h"
#include "velmorand/registry/View.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <velmorand/LoadAccount.h>

namespace velmorand::ecs
{

// Script ids of the current level's footpaths, streams and towns. An id that is
// already present keeps its first entity. What the level's footpath file made of
// entities is charged to the load account here, and given back with the level.
struct RegistryContext
{
	std::unordered_map<int32_t, registry::Entity> footpaths;
	std::unordered_map<int32_t, registry::Entity> streams;
	std::unordered_map<int32_t, registry::Entity> towns;
	load::BuiltCost footpathFile;
};

class Registry
{
public:
	Registry();
	Registry(const Registry&) = delete;
	Registry& operator=(const Registry&) = delete;

	// Releases the id only; its components stay in their storages (the caller must
	// have removed them). An invalid or stale id is ignored.
	virtual void Release(registry::Entity entity);
	// Removes the entity from every storage (the most recently registered first),
	// then releases its id. Does not mark the draw lists dirty. An invalid or stale
	// id is ignored.
	virtual void Destroy(registry::Entity entity);
	// Tells the rendering system in the locator, if there is one, to rebuild its draw
	// lists before the next frame.
	virtual void SetDirty();
	// The current level's record. References taken before a Reset dangle after it.
	[[nodiscard]] virtual const RegistryContext& Context() const;
	[[nodiscard]] virtual RegistryContext& Context();
	// SetDirty; empty every storage (most recently registered first); release every
	// id; put a new, empty context record in place of the old one.
	virtual void Reset();
	virtual ~Registry();

	// A new entity (a released index comes back with its version advanced). Does not
	// mark the draw lists dirty.
	registry::Entity Create() { return _registry.Create(); }
	template <typename It> void Create(It first, It last) { _registry.Create(first, last); }

	// True when the id's index is in use by a live entity of the same version.
	[[nodiscard]] bool Valid(registry::Entity entity) const noexcept { return _registry.Valid(entity); }

	template <typename... Ts> [[nodiscard]] bool AllOf(registry::Entity entity) const noexcept
	{
		return _registry.AllOf<Ts...>(entity);
	}
	template <typename... Ts> [[nodiscard]] bool AnyOf(registry::Entity entity) const noexcept
	{
		return _registry.AnyOf<Ts...>(entity);
	}

	// Adding, replacing and removing components mark the draw lists dirty first.
	// Adding throws std::logic_error for an invalid id, for an entity that already has
	// the component and for a stale component that a bare Release left in the slot.
	template <typename T, typename... Args> T& Emplace(registry::Entity entity, Args&&... args)
	{
		SetDirty();
		return _registry.Emplace<T>(entity, std::forward<Args>(args)...);
	}
	template <typename T, typename... Args> T& EmplaceOrReplace(registry::Entity entity, Args&&... args)
	{
		SetDirty();
		return _registry.EmplaceOrReplace<T>(entity, std::forward<Args>(args)...);
	}
	// Removes those of the listed components that the entity has; returns how many.
	template <typename... Ts> std::size_t Remove(registry::Entity entity)
	{
		SetDirty();
		return _registry.Remove<Ts...>(entity);
	}

	// The entity's component; std::out_of_range when it has none.
	template <typename T> [[nodiscard]] T& Get(registry::Entity entity) { return _registry.Get<T>(entity); }
	template <typename T> [[nodiscard]] const T& Get(registry::Entity entity) const { return _registry.Get<T>(entity); }

	// The entity's component or null (for exactly this id); never makes a storage.
	template <typename T> [[nodiscard]] T* TryGet(registry::Entity entity) noexcept
	{
		return _registry.TryGet<T>(entity);
	}
	template <typename T> [[nodiscard]] const T* TryGet(registry::Entity entity) const noexcept
	{
		return _registry.TryGet<T>(entity);
	}

	// Entities with every Ts and none of the excluded types, e.g.
	// View<Transform, Mobile>(registry::Exclude<Field>). See registry::View for the
	// walk order and what may change during it.
	template <typename... Ts, typename... Xs> [[nodiscard]] auto View(registry::ExcludeList<Xs...> exclude = {})
	{
		return _registry.View<Ts...>(exclude);
	}
	template <typename... Ts, typename... Xs> [[nodiscard]] auto View(registry::ExcludeList<Xs...> exclude = {}) const
	{
		return _registry.View<Ts...>(exclude);
	}

	// Number of entities that have a T.
	template <typename T> [[nodiscard]] std::size_t Count() const noexcept { return _registry.Count<T>(); }

	// The owner of a component stored in this registry; null when it is not one.
	template <typename T> [[nodiscard]] registry::Entity ToEntity(const T& component) const noexcept
	{
		return _registry.ToEntity(component);
	}

	// T's storage, or null while no T was ever added (never makes one). Through it
	// callers walk or rewrite the stored values (last to first, Back() for the next
	// one); adding and removing go through the registry so the draw lists are marked.
	template <typename T> [[nodiscard]] registry::Storage<T>* FindStorage() noexcept { return _registry.Find<T>(); }
	template <typename T> [[nodiscard]] const registry::Storage<T>* FindStorage() const noexcept
	{
		return _registry.Find<T>();
	}

	// Read-only access to the layer beneath, for inspection (storages, id counts).
	[[nodiscard]] const registry::Registry& Raw() const noexcept { return _registry; }

private:
	registry::Registry _registry;
};

} // namespace velmorand::ecs
