#pragma once
// The storage of one component type: a sparse set of entities plus the components,
// kept in pages that are never moved or resized, so that adding components never
// moves the ones already stored. Page 0 and page 1 hold k_FirstPageSize components
// each and every later page twice as many as the one before: small storages stay
// small and big ones walk long runs of contiguous memory. Every storage splits
// positions into pages the same way, whatever its type. Within a page, positions
// run from the page's end towards its start, so that a walk from the last dense
// element to the first reads memory forwards (which compilers vectorise and
// prefetchers follow). Removal moves the last component into the freed place (swap
// and pop), so it is the last component's address, and only that one, that changes.
// Empty types (tags) store no component at all.

#include "velmorand/registry/Entity.h"
#include "velmorand/registry/SparseSet.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmorand::registry
{

inline constexpr std::size_t k_FirstPageShift = 6;
inline constexpr std::size_t k_FirstPageSize = std::size_t { 1 } << k_FirstPageShift;

// The page that holds a dense position, the first position of a page, the number
// of positions it holds and the first position of the next page.
[[nodiscard]] constexpr std::size_t PageOf(std::size_t position) noexcept
{
	return static_cast<std::size_t>(std::bit_width(position >> k_FirstPageShift));
}
[[nodiscard]] constexpr std::size_t PageStart(std::size_t page) noexcept
{
	return page == 0 ? 0 : k_FirstPageSize << (page - 1);
}
[[nodiscard]] constexpr std::size_t PageCapacity(std::size_t page) noexcept
{
	return page == 0 ? k_FirstPageSize : k_FirstPageSize << (page - 1);
}
[[nodiscard]] constexpr std::size_t PageEnd(std::size_t page) noexcept
{
	return k_FirstPageSize << page;
}

template <typename T> class Storage final : public SparseSet
{
	static_assert(std::is_same_v<T, std::remove_cv_t<std::remove_reference_t<T>>>, "storages hold plain types");
	static_assert(std::is_move_constructible_v<T> && std::is_destructible_v<T>, "components must be movable");

public:
	using value_type = T;
	static constexpr bool k_Empty = std::is_empty_v<T>;

	Storage() = default;
	~Storage() override { DestroyAll(); }

	// Constructs the component for the entity from the arguments (aggregates by
	// brace initialisation). Throws std::logic_error when the entity, or a stale id of
	// its slot, already has one; a throwing constructor leaves the storage unchanged.
	template <typename... Args> T& Emplace(Entity entity, Args&&... args)
	{
		CheckInsertable(entity);
		if constexpr (k_Empty)
		{
			((void)args, ...);
			Insert(entity);
			return _tag;
		}
		else
		{
			const std::size_t position = Size();
			T* slot = SlotAssure(position);
			if constexpr (std::is_aggregate_v<T>)
			{
				::new (static_cast<void*>(slot)) T { std::forward<Args>(args)... };
			}
			else
			{
				::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
			}
			try
			{
				Insert(entity);
			}
			catch (...)
			{
				slot->~T();
				throw;
			}
			return *slot;
		}
	}

	// Replaces the entity's component when it has one, else adds it.
	template <typename... Args> T& EmplaceOrReplace(Entity entity, Args&&... args)
	{
		const uint32_t position = Find(entity);
		if (position == k_NoPosition)
		{
			return Emplace(entity, std::forward<Args>(args)...);
		}
		if constexpr (k_Empty)
		{
			((void)args, ...);
			return _tag;
		}
		else
		{
			T& current = *SlotAt(position);
			if constexpr (std::is_aggregate_v<T>)
			{
				current = T { std::forward<Args>(args)... };
			}
			else
			{
				current = T(std::forward<Args>(args)...);
			}
			return current;
		}
	}

	// The entity's component; std::out_of_range when it has none.
	[[nodiscard]] T& Get(Entity entity) { return const_cast<T&>(std::as_const(*this).Get(entity)); }
	[[nodiscard]] const T& Get(Entity entity) const
	{
		const uint32_t position = Find(entity);
		if (position == k_NoPosition)
		{
			throw std::out_of_range("Entity has no component of the requested type");
		}
		return GetAt(position);
	}

	// The entity's component, or null when it has none.
	[[nodiscard]] T* TryGet(Entity entity) noexcept { return const_cast<T*>(std::as_const(*this).TryGet(entity)); }
	[[nodiscard]] const T* TryGet(Entity entity) const noexcept
	{
		const uint32_t position = Find(entity);
		return position == k_NoPosition ? nullptr : &GetAt(position);
	}

	// The component at a dense position (no bounds test).
	[[nodiscard]] T& GetAt(std::size_t position) noexcept
	{
		return const_cast<T&>(std::as_const(*this).GetAt(position));
	}
	[[nodiscard]] const T& GetAt(std::size_t position) const noexcept
	{
		if constexpr (k_Empty)
		{
			(void)position;
			return _tag;
		}
		else
		{
			return *SlotAt(position);
		}
	}

	// The address of the component at a dense position. The components of one page
	// lie next to each other, the higher position at the lower address: position p - k
	// is at SlotPointer(p) + k while both are in one page. Empty types give their one
	// shared instance.
	[[nodiscard]] T* SlotPointer(std::size_t position) const noexcept
	{
		if constexpr (k_Empty)
		{
			(void)position;
			return &_tag;
		}
		else
		{
			return SlotAt(position);
		}
	}

	// The owner of a component stored here, found by its address; null for an
	// address that is not one of this storage's components (and for empty types,
	// whose components have no address of their own).
	[[nodiscard]] Entity ToEntity(const T& component) const noexcept
	{
		if constexpr (!k_Empty)
		{
			// Compare as integers: relational comparison of unrelated pointers is
			// unspecified.
			const auto address = reinterpret_cast<std::uintptr_t>(&component);
			for (std::size_t page = 0; page < _pages.size(); ++page)
			{
				const auto first = reinterpret_cast<std::uintptr_t>(_pages[page].get());
				if (address >= first && address < first + PageCapacity(page) * sizeof(T) &&
				    (address - first) % sizeof(T) == 0)
				{
					const std::size_t position = PageEnd(page) - 1 - (address - first) / sizeof(T);
					return position < Size() ? At(position) : Entity(null);
				}
			}
		}
		(void)component;
		return null;
	}

protected:
	void SwapAndPopPayload(std::size_t position) override
	{
		if constexpr (!k_Empty)
		{
			const std::size_t last = Size() - 1;
			T* removed = SlotAt(position);
			removed->~T();
			if (position != last)
			{
				T* moved = SlotAt(last);
				::new (static_cast<void*>(removed)) T(std::move(*moved));
				moved->~T();
			}
		}
	}

	void ClearPayload() override { DestroyAll(); }

private:
	struct PageDeleter
	{
		void operator()(T* page) const noexcept { ::operator delete (page, std::align_val_t { alignof(T) }); }
	};
	using Page = std::unique_ptr<T, PageDeleter>;

	[[nodiscard]] T* SlotAt(std::size_t position) const noexcept
	{
		const std::size_t page = PageOf(position);
		return std::launder(_pages[page].get() + (PageEnd(page) - 1 - position));
	}

	T* SlotAssure(std::size_t position)
	{
		const std::size_t page = PageOf(position);
		while (_pages.size() <= page)
		{
			// Raw memory: every slot is constructed before it is read.
			const std::size_t bytes = PageCapacity(_pages.size()) * sizeof(T);
			_pages.emplace_back(static_cast<T*>(::operator new (bytes, std::align_val_t { alignof(T) })));
		}
		return SlotAt(position);
	}

	void DestroyAll() noexcept
	{
		if constexpr (!k_Empty && !std::is_trivially_destructible_v<T>)
		{
			for (std::size_t position = 0; position < Size(); ++position)
			{
				SlotAt(position)->~T();
			}
		}
	}

	struct NoTag
	{
	};
	using Tag = std::conditional_t<k_Empty, T, NoTag>;

	std::vector<Page> _pages;
	// The one instance handed out for every entity of an empty type.
	[[no_unique_address]] mutable Tag _tag {};
};

} // namespace velmorand::registry
