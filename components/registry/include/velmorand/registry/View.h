#pragma once
// A view: the entities that have every component of a list of types and none of an
// exclusion list. It walks the smallest of its storages (chosen when the view is
// made; the first listed wins a tie) from the last element to the first, and skips
// entities missing from the others or present in an excluded one.
//
// While walking, the current entity may lose components or be destroyed, and
// components may be added to any entity: every entity that matched when the walk
// reached it is visited once. Components added during the walk to entities of the
// lead storage land behind the walk and are not visited.

#include "velmorand/registry/Entity.h"
#include "velmorand/registry/SparseSet.h"
#include "velmorand/registry/Storage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velmorand::registry
{

template <typename... Ts> struct TypeList
{
};

// Exclusion list of a view: registry.View<A, B>(Exclude<C>).
template <typename... Ts> struct ExcludeList
{
};
template <typename... Ts> inline constexpr ExcludeList<Ts...> Exclude {};

// const T in a view's list gives read-only access to T's storage.
template <typename T>
using StorageFor = std::conditional_t<std::is_const_v<T>, const Storage<std::remove_const_t<T>>, Storage<T>>;

template <typename Includes, typename Excludes> class View;

template <typename... Ts, typename... Xs> class View<TypeList<Ts...>, TypeList<Xs...>>
{
	static_assert(sizeof...(Ts) > 0, "a view needs at least one component type");

	static constexpr std::size_t k_Count = sizeof...(Ts);

public:
	using Storages = std::tuple<StorageFor<Ts>*...>;
	using ExcludedStorages = std::tuple<const Storage<std::remove_const_t<Xs>>*...>;

	// Walks the lead storage and stops only at matching entities.
	class Iterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = Entity;
		using difference_type = std::ptrdiff_t;
		using pointer = const Entity*;
		using reference = const Entity&;

		Iterator() = default;
		Iterator(const View* view, SparseSet::Iterator it, SparseSet::Iterator last) : _view(view), _it(it), _last(last)
		{
			Skip();
		}

		reference operator*() const noexcept { return *_it; }
		pointer operator->() const noexcept { return &*_it; }
		Iterator& operator++()
		{
			++_it;
			Skip();
			return *this;
		}
		Iterator operator++(int)
		{
			Iterator copy = *this;
			++*this;
			return copy;
		}
		friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a._it == b._it; }

	private:
		void Skip()
		{
			while (_it != _last && !_view->OthersContain(*_it))
			{
				++_it;
			}
		}

		const View* _view = nullptr;
		SparseSet::Iterator _it;
		SparseSet::Iterator _last;
	};

	// Null storages are allowed: a missing included storage makes the view empty, a
	// missing excluded one excludes nothing.
	View(Storages storages, ExcludedStorages excluded) noexcept : _storages(storages), _excluded(excluded)
	{
		ChooseLead(std::index_sequence_for<Ts...> {});
	}

	[[nodiscard]] Iterator begin() const
	{
		if (_lead == nullptr)
		{
			return {};
		}
		return { this, _lead->begin(), _lead->end() };
	}
	[[nodiscard]] Iterator end() const
	{
		if (_lead == nullptr)
		{
			return {};
		}
		return { this, _lead->end(), _lead->end() };
	}

	// An upper bound of the number of entities visited: the lead storage's size.
	[[nodiscard]] std::size_t SizeHint() const noexcept { return _lead == nullptr ? 0 : _lead->Size(); }

	// The storage the view walks; null when one of its storages is missing.
	[[nodiscard]] const SparseSet* Lead() const noexcept { return _lead; }

	[[nodiscard]] bool Contains(Entity entity) const noexcept
	{
		return _lead != nullptr &&
		       std::apply([entity](auto*... s) { return (s->Contains(entity) && ...); }, _storages) &&
		       !std::apply([entity](auto*... s) { return ((s != nullptr && s->Contains(entity)) || ...); }, _excluded);
	}

	// The components of a matching entity: one type gives a reference, several a
	// tuple of references. Throws std::out_of_range when the entity lacks one.
	template <typename... Us> [[nodiscard]] decltype(auto) Get(Entity entity) const
	{
		static_assert(sizeof...(Us) > 0, "name the component types to get");
		if constexpr (sizeof...(Us) == 1)
		{
			return (StorageOf<Us...>().Get(entity));
		}
		else
		{
			return std::forward_as_tuple(StorageOf<Us>().Get(entity)...);
		}
	}

	// Calls func(entity, components...) or func(components...) for every matching
	// entity, in the walk order described above.
	template <typename Func> void Each(Func func) const
	{
		if (_lead == nullptr)
		{
			return;
		}
		EachImpl(func, std::index_sequence_for<Ts...> {});
	}

private:
	template <typename U> [[nodiscard]] auto& StorageOf() const
	{
		constexpr std::size_t index = IndexOf<U>();
		static_assert(index < k_Count, "the type is not one of the view's components");
		return *std::get<index>(_storages);
	}

	template <typename U> static constexpr std::size_t IndexOf()
	{
		constexpr std::array<bool, k_Count> same { std::is_same_v<std::remove_const_t<U>, std::remove_const_t<Ts>>... };
		for (std::size_t i = 0; i < k_Count; ++i)
		{
			if (same[i])
			{
				return i;
			}
		}
		return k_Count;
	}

	template <std::size_t... Is> void ChooseLead(std::index_sequence<Is...>) noexcept
	{
		const bool complete = ((std::get<Is>(_storages) != nullptr) && ...);
		if (!complete)
		{
			return;
		}
		// Strictly smaller replaces, so the first listed wins a tie.
		(
		    [this]
		    {
			    const SparseSet* candidate = std::get<Is>(_storages);
			    if (_lead == nullptr || candidate->Size() < _lead->Size())
			    {
				    _lead = candidate;
				    _leadIndex = Is;
			    }
		    }(),
		    ...);
	}

	// Contains for an entity taken from the lead storage.
	[[nodiscard]] bool OthersContain(Entity entity) const noexcept
	{
		return std::apply([this, entity](auto*... s) { return ((s == _lead || s->Contains(entity)) && ...); },
		                  _storages) &&
		       !Excluded(entity);
	}

	[[nodiscard]] bool Excluded(Entity entity) const noexcept
	{
		return std::apply([entity](auto*... s) { return ((s != nullptr && s->Contains(entity)) || ...); }, _excluded);
	}

	// Walk page by page (all storages split positions into pages alike). Where the other
	// storages hold the very same entities at the same positions as the lead (the
	// usual case for components added together) and nothing is excluded, a chunk
	// runs over the pages directly; any change to the storages during the walk sends
	// the rest of it back to the checked path, which looks every entity up.
	template <typename Func, std::size_t... Is> void EachImpl(Func& func, std::index_sequence<Is...> sequence) const
	{
		const uint64_t stamp = Stamp();
		const std::size_t top = _lead->Size();
		std::size_t offset = top;
		std::size_t alignedFrom = top; // the walk so far found [alignedFrom, top) aligned
		while (offset > 0)
		{
			const std::size_t low = PageStart(PageOf(offset - 1));
			if (Aligned(low, offset))
			{
				const std::size_t next = EachAligned(func, low, offset, sequence);
				alignedFrom = alignedFrom == offset && next == low ? low : alignedFrom;
				offset = next;
			}
			else
			{
				offset = EachChecked(func, low, offset, sequence);
			}
		}
		if (alignedFrom < top && Stamp() == stamp)
		{
			std::apply([&](auto*... s) { ((s == _lead ? void() : _lead->RememberAligned(*s, alignedFrom)), ...); },
			           _storages);
		}
	}

	template <typename Func> static void Call(Func& func, Entity entity, Ts&... components)
	{
		if constexpr (std::is_invocable_v<Func&, Entity, Ts&...>)
		{
			func(entity, components...);
		}
		else
		{
			static_assert(std::is_invocable_v<Func&, Ts&...>,
			              "Each takes func(entity, components...) or func(components...)");
			(void)entity;
			func(components...);
		}
	}

	// Positions [low, offset) of the lead, each entity looked up in every storage.
	// Returns where the walk goes on (clamped to the lead's size).
	template <typename Func, std::size_t... Is>
	std::size_t EachChecked(Func& func, std::size_t low, std::size_t offset, std::index_sequence<Is...>) const
	{
		while (offset > low)
		{
			const std::size_t current = offset - 1;
			const Entity entity = _lead->At(current);
			const std::array<uint32_t, k_Count> positions { (
				Is == _leadIndex ? static_cast<uint32_t>(current) : std::get<Is>(_storages)->Find(entity))... };
			if (!((positions[Is] == SparseSet::k_NoPosition) || ...) && !Excluded(entity))
			{
				Call(func, entity, std::get<Is>(_storages)->GetAt(positions[Is])...);
			}
			offset = current < _lead->Size() ? current : _lead->Size();
		}
		return offset;
	}

	[[nodiscard]] bool Aligned(std::size_t low, std::size_t offset) const noexcept
	{
		const Entity* lead = _lead->Data();
		const bool same = std::apply(
		    [&](auto*... s)
		    {
			    return ((s == _lead || _lead->KnownAligned(*s, low) ||
			             (s->Size() >= offset &&
			              std::memcmp(lead + low, s->Data() + low, (offset - low) * sizeof(Entity)) == 0)) &&
			            ...);
		    },
		    _storages);
		return same && std::apply([](auto*... s) { return ((s == nullptr || s->Empty()) && ...); }, _excluded);
	}

	[[nodiscard]] uint64_t Stamp() const noexcept
	{
		return std::apply([](auto*... s) { return (uint64_t { 0 } + ... + s->Modifications()); }, _storages) +
		       ExcludedStamp();
	}

	[[nodiscard]] uint64_t ExcludedStamp() const noexcept
	{
		return std::apply([](auto*... s) { return (uint64_t { 0 } + ... + (s == nullptr ? 0 : s->Modifications())); },
		                  _excluded);
	}

	// Positions offset - 1 down to low of one page. Their components lie at rising
	// addresses from the slot of offset - 1, so the walk reads memory forwards and the
	// compiler can vectorise it once the callback is inlined. The counters are read
	// through local pointers after every call, which is exact under any mutation; when
	// the inlined callback cannot store to them the compiler proves them unchanged and
	// drops the test. Nothing is read after a change before the test has seen it.
	template <typename Func, std::size_t... Is>
	std::size_t EachAligned(Func& func, std::size_t low, std::size_t offset, std::index_sequence<Is...>) const
	{
		const SparseSet* lead = _lead;
		const std::array<const uint64_t*, k_Count> counters { std::get<Is>(_storages)->ModificationsAddress()... };
		const std::array<uint64_t, k_Count> before { *counters[Is]... };
		const uint64_t excludedBefore = ExcludedStamp();
		const std::size_t last = offset - 1;
		const Entity* entities = lead->Data() + low;
		const std::tuple<Ts*...> bases { std::get<Is>(_storages)->SlotPointer(last)... };
		const std::size_t count = offset - low;
		for (std::size_t i = 0; i < count; ++i)
		{
			Call(func, entities[count - 1 - i],
			     (std::remove_const_t<StorageFor<Ts>>::k_Empty ? *std::get<Is>(bases) : std::get<Is>(bases)[i])...);
			if (((*counters[Is] != before[Is]) || ...) || (sizeof...(Xs) > 0 && ExcludedStamp() != excludedBefore))
			{
				const std::size_t next = last - i;
				return next < lead->Size() ? next : lead->Size();
			}
		}
		return low;
	}

	Storages _storages;
	ExcludedStorages _excluded;
	const SparseSet* _lead = nullptr;
	std::size_t _leadIndex = 0;
};

} // namespace velmorand::registry
