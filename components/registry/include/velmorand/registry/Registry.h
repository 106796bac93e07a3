#pragma once
// The registry: it issues entity ids, owns one storage per component type (made
// on first use, in registration order) and a context. Ids are recycled last in,
// first out, each time with its version advanced.

#include "velmorand/registry/Context.h"
#include "velmorand/registry/Entity.h"
#include "velmorand/registry/SparseSet.h"
#include "velmorand/registry/Storage.h"
#include "velmorand/registry/TypeIndex.h"
#include "velmorand/registry/View.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmorand::registry
{

// Every entity index is in use. Its own type, so that a level's line can be refused
// for it without taking in every other length error.
class NoEntityIndexLeft final : public std::length_error
{
public:
	NoEntityIndexLeft() : std::length_error("The registry has no entity index left") {}
};

class Registry
{
public:
	Registry() = default;
	Registry(const Registry&) = delete;
	Registry& operator=(const Registry&) = delete;
	~Registry()
	{
		// Most recently registered first, as for every walk over the storages.
		while (!_order.empty())
		{
			_order.pop_back();
		}
	}

	// ---- Entities ----

	// A new id: the most recently released index with its advanced version, else a
	// fresh index with version 0. NoEntityIndexLeft when all 2^20 - 1 indices are in use.
	Entity Create()
	{
		if (!_free.empty())
		{
			const uint32_t index = _free.back();
			_free.pop_back();
			const Entity entity = MakeEntity(index, ToVersion(_slots[index]));
			_slots[index] = entity;
			++_alive;
			return entity;
		}
		if (_slots.size() >= k_EntityIndexMask)
		{
			throw NoEntityIndexLeft();
		}
		const Entity entity = MakeEntity(static_cast<uint32_t>(_slots.size()), 0);
		_slots.push_back(entity);
		++_alive;
		return entity;
	}

	// Fills the range with new ids, exactly as that many single creates would.
	template <typename It> void Create(It first, It last)
	{
		for (; first != last; ++first)
		{
			*first = Create();
		}
	}

	// True while the id's index is in use by this exact id (same version).
	[[nodiscard]] bool Valid(Entity entity) const noexcept
	{
		const uint32_t index = ToIndex(entity);
		return index < _slots.size() && _slots[index] == entity;
	}

	// The version the slot of the id's index has now (in use or waiting for reuse).
	[[nodiscard]] uint32_t CurrentVersion(Entity entity) const noexcept
	{
		const uint32_t index = ToIndex(entity);
		return index < _slots.size() ? ToVersion(_slots[index]) : 0;
	}

	// Releases the id only: its components stay in their storages. An invalid or
	// stale id is ignored.
	void Release(Entity entity)
	{
		if (!Valid(entity))
		{
			return;
		}
		const uint32_t index = ToIndex(entity);
		// A free slot keeps the next version under the null index, so no live id
		// ever equals it.
		_slots[index] = MakeEntity(k_EntityIndexMask, NextVersion(ToVersion(entity)));
		_free.push_back(index);
		--_alive;
	}

	// Removes the entity from every storage that holds this exact id, the most
	// recently registered storage first, then releases the id. An invalid or stale id
	// is ignored.
	void Destroy(Entity entity)
	{
		if (!Valid(entity))
		{
			return;
		}
		for (auto it = _order.rbegin(); it != _order.rend(); ++it)
		{
			(*it)->Remove(entity);
		}
		Release(entity);
	}

	// Number of ids in use.
	[[nodiscard]] std::size_t Alive() const noexcept { return _alive; }

	// Calls func(entity) for every id in use, highest index first.
	template <typename Func> void EachEntity(Func func) const
	{
		for (std::size_t index = _slots.size(); index-- > 0;)
		{
			if (ToIndex(_slots[index]) == index)
			{
				func(_slots[index]);
			}
		}
	}

	// Releases every id in use, highest index first, so the next creates hand out
	// the lowest indices first again (each with its version advanced).
	void ReleaseAll()
	{
		for (std::size_t index = _slots.size(); index-- > 0;)
		{
			if (ToIndex(_slots[index]) == index)
			{
				Release(_slots[index]);
			}
		}
	}

	// Empties every storage, the most recently registered first; the storages stay
	// registered. Ids are not touched.
	void ClearStorages()
	{
		for (auto it = _order.rbegin(); it != _order.rend(); ++it)
		{
			(*it)->Clear();
		}
	}

	// Empties every storage, then releases every id.
	void Clear()
	{
		ClearStorages();
		ReleaseAll();
	}

	// ---- Components ----

	// Adds T to a valid entity. std::logic_error for an invalid id, an entity that
	// already has T, or a stale T left behind in the slot by a bare Release.
	template <typename T, typename... Args> T& Emplace(Entity entity, Args&&... args)
	{
		CheckValid(entity);
		return Assure<T>().Emplace(entity, std::forward<Args>(args)...);
	}

	template <typename T, typename... Args> T& EmplaceOrReplace(Entity entity, Args&&... args)
	{
		CheckValid(entity);
		return Assure<T>().EmplaceOrReplace(entity, std::forward<Args>(args)...);
	}

	// Removes the listed components that the entity has (the others are ignored);
	// returns how many were removed.
	template <typename... Ts> std::size_t Remove(Entity entity)
	{
		static_assert(sizeof...(Ts) > 0, "name the component types to remove");
		return (std::size_t { 0 } + ... + RemoveOne<Ts>(entity));
	}

	// The entity's component; std::out_of_range when it has none.
	template <typename T> [[nodiscard]] T& Get(Entity entity)
	{
		auto* storage = Find<T>();
		if (storage == nullptr)
		{
			throw std::out_of_range("Entity has no component of the requested type");
		}
		return storage->Get(entity);
	}
	template <typename T> [[nodiscard]] const T& Get(Entity entity) const
	{
		const auto* storage = Find<T>();
		if (storage == nullptr)
		{
			throw std::out_of_range("Entity has no component of the requested type");
		}
		return storage->Get(entity);
	}

	// The entity's component or null; never makes a storage.
	template <typename T> [[nodiscard]] T* TryGet(Entity entity) noexcept
	{
		auto* storage = Find<T>();
		return storage == nullptr ? nullptr : storage->TryGet(entity);
	}
	template <typename T> [[nodiscard]] const T* TryGet(Entity entity) const noexcept
	{
		const auto* storage = Find<T>();
		return storage == nullptr ? nullptr : storage->TryGet(entity);
	}

	template <typename... Ts> [[nodiscard]] bool AllOf(Entity entity) const noexcept
	{
		return (Has<Ts>(entity) && ...);
	}

	template <typename... Ts> [[nodiscard]] bool AnyOf(Entity entity) const noexcept
	{
		return (Has<Ts>(entity) || ...);
	}

	// Number of entities that have a T.
	template <typename T> [[nodiscard]] std::size_t Count() const noexcept
	{
		const auto* storage = Find<T>();
		return storage == nullptr ? 0 : storage->Size();
	}

	// The owner of a component stored in this registry; null when it is not one.
	template <typename T> [[nodiscard]] Entity ToEntity(const T& component) const noexcept
	{
		const auto* storage = Find<T>();
		return storage == nullptr ? Entity(null) : storage->ToEntity(component);
	}

	// ---- Views ----

	// A view over the entities with every Ts and none of the excluded types. The
	// storages are made when missing, so the view sees later additions.
	template <typename... Ts, typename... Xs>
	[[nodiscard]] registry::View<TypeList<Ts...>, TypeList<Xs...>> View(ExcludeList<Xs...> = {})
	{
		return registry::View<TypeList<Ts...>, TypeList<Xs...>>(
		    std::tuple<StorageFor<Ts>*...>(&Assure<std::remove_const_t<Ts>>()...),
		    std::make_tuple(static_cast<const Storage<Xs>*>(&Assure<Xs>())...));
	}

	// Read-only view; a storage that does not exist yet makes it empty.
	template <typename... Ts, typename... Xs>
	[[nodiscard]] registry::View<TypeList<const Ts...>, TypeList<Xs...>> View(ExcludeList<Xs...> = {}) const
	{
		return registry::View<TypeList<const Ts...>, TypeList<Xs...>>(
		    std::tuple<const Storage<std::remove_const_t<Ts>>*...>(Find<std::remove_const_t<Ts>>()...),
		    std::make_tuple(Find<Xs>()...));
	}

	// ---- Storages and context ----

	// T's storage, made (and registered) on first use.
	template <typename T> Storage<T>& Assure()
	{
		static_assert(std::is_same_v<T, std::remove_cv_t<std::remove_reference_t<T>>>, "components are plain types");
		const std::size_t index = TypeIndex<T>();
		if (index >= _byType.size())
		{
			_byType.resize(index + 1, nullptr);
		}
		if (_byType[index] == nullptr)
		{
			auto storage = std::make_unique<Storage<T>>();
			_byType[index] = storage.get();
			_order.push_back(std::move(storage));
		}
		return *static_cast<Storage<T>*>(_byType[index]);
	}

	// T's storage or null; never makes one.
	template <typename T> [[nodiscard]] Storage<T>* Find() noexcept
	{
		return const_cast<Storage<T>*>(std::as_const(*this).Find<T>());
	}
	template <typename T> [[nodiscard]] const Storage<T>* Find() const noexcept
	{
		const std::size_t index = TypeIndex<T>();
		return index < _byType.size() ? static_cast<const Storage<T>*>(_byType[index]) : nullptr;
	}

	// Number of registered storages.
	[[nodiscard]] std::size_t StorageCount() const noexcept { return _order.size(); }

	[[nodiscard]] Context& Ctx() noexcept { return _context; }
	[[nodiscard]] const Context& Ctx() const noexcept { return _context; }

private:
	void CheckValid(Entity entity) const
	{
		if (!Valid(entity))
		{
			throw std::logic_error("Cannot add a component to an entity that is not valid");
		}
	}

	template <typename T> std::size_t RemoveOne(Entity entity)
	{
		auto* storage = Find<T>();
		return storage != nullptr && storage->Remove(entity) ? 1 : 0;
	}

	template <typename T> [[nodiscard]] bool Has(Entity entity) const noexcept
	{
		const auto* storage = Find<T>();
		return storage != nullptr && storage->Contains(entity);
	}

	// Slot per index: the live id, or (null index, next version) while free.
	std::vector<Entity> _slots;
	std::vector<uint32_t> _free;
	std::size_t _alive = 0;
	// Storages in registration order (owning) and by type index (lookup).
	std::vector<std::unique_ptr<SparseSet>> _order;
	std::vector<SparseSet*> _byType;
	Context _context;
};

} // namespace velmorand::registry
