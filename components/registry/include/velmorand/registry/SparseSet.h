#pragma once
// A sparse set of entities: a paged sparse array maps an entity's index to its
// position in a packed (dense) array of ids. Removal swaps the last id into the
// freed position. Iteration runs from the last dense element to the first, so the
// current element can be removed and new ones added while iterating.

#include "velmorand/registry/Entity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmorand::registry
{

class SparseSet
{
public:
	static constexpr std::size_t k_SparsePageSize = 4096;
	static constexpr uint32_t k_NoPosition = 0xFFFFFFFF;

	// Walks the dense ids from the last to the first. It keeps the set and an offset
	// (one past the position it points at), not a pointer into the dense array, so
	// growth of the set during iteration does not invalidate it.
	class Iterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = Entity;
		using difference_type = std::ptrdiff_t;
		using pointer = const Entity*;
		using reference = const Entity&;

		Iterator() = default;
		Iterator(const std::vector<Entity>* dense, std::size_t offset) noexcept : _dense(dense), _offset(offset) {}

		reference operator*() const noexcept { return (*_dense)[_offset - 1]; }
		pointer operator->() const noexcept { return &**this; }

		// Clamped to the set's size, so removals behind the iterator never make it
		// read past the end.
		Iterator& operator++() noexcept
		{
			--_offset;
			if (_offset > _dense->size())
			{
				_offset = _dense->size();
			}
			return *this;
		}
		Iterator operator++(int) noexcept
		{
			Iterator copy = *this;
			++*this;
			return copy;
		}

		[[nodiscard]] std::size_t Offset() const noexcept { return _offset; }

		friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a._offset == b._offset; }

	private:
		const std::vector<Entity>* _dense = nullptr;
		std::size_t _offset = 0;
	};

	SparseSet() = default;
	SparseSet(const SparseSet&) = delete;
	SparseSet& operator=(const SparseSet&) = delete;
	virtual ~SparseSet() = default;

	[[nodiscard]] std::size_t Size() const noexcept { return _dense.size(); }
	[[nodiscard]] bool Empty() const noexcept { return _dense.empty(); }

	// True only for this exact id: the same index with another version is absent.
	[[nodiscard]] bool Contains(Entity entity) const noexcept
	{
		const uint32_t position = SparsePosition(ToIndex(entity));
		return position != k_NoPosition && _dense[position] == entity;
	}

	// Whether some version of the entity's index is present.
	[[nodiscard]] bool ContainsIndex(Entity entity) const noexcept
	{
		return SparsePosition(ToIndex(entity)) != k_NoPosition;
	}

	// The dense position of a contained entity; k_NoPosition when absent.
	[[nodiscard]] uint32_t Find(Entity entity) const noexcept
	{
		const uint32_t position = SparsePosition(ToIndex(entity));
		return position != k_NoPosition && _dense[position] == entity ? position : k_NoPosition;
	}

	// Position of an index known to be present (views use it after Contains).
	[[nodiscard]] uint32_t PositionOfIndex(uint32_t index) const noexcept
	{
		return (*_sparse[index / k_SparsePageSize])[index % k_SparsePageSize];
	}

	[[nodiscard]] Entity At(std::size_t position) const noexcept { return _dense[position]; }

	// Grows with every insertion, removal and clear, so a walk can tell that the set
	// changed under it.
	[[nodiscard]] uint64_t Modifications() const noexcept { return _modifications; }
	[[nodiscard]] const Entity* Data() const noexcept { return _dense.data(); }
	[[nodiscard]] const uint64_t* ModificationsAddress() const noexcept { return &_modifications; }

	// Views remember, for the last set this one was compared with, that both held the
	// same entities at the same positions from `from` to the end while neither
	// changed, so walks over unchanged sets skip the comparison.
	[[nodiscard]] bool KnownAligned(const SparseSet& other, std::size_t from) const noexcept
	{
		return _aligned.other == &other && _aligned.own == _modifications && _aligned.others == other._modifications &&
		       from >= _aligned.from;
	}
	void RememberAligned(const SparseSet& other, std::size_t from) const noexcept
	{
		_aligned = { &other, _modifications, other._modifications, from };
	}

	// The element iteration starts with: the last one added (unless removals moved
	// others there). Null when empty.
	[[nodiscard]] Entity Back() const noexcept { return _dense.empty() ? Entity(null) : _dense.back(); }

	[[nodiscard]] Iterator begin() const noexcept { return { &_dense, _dense.size() }; }
	[[nodiscard]] Iterator end() const noexcept { return { &_dense, 0 }; }

	// Removes the entity when this exact id is present; returns whether it was.
	bool Remove(Entity entity)
	{
		const uint32_t position = Find(entity);
		if (position == k_NoPosition)
		{
			return false;
		}
		SwapAndPop(position);
		return true;
	}

	void Clear()
	{
		ClearPayload();
		for (const Entity entity : _dense)
		{
			SparseRef(ToIndex(entity)) = k_NoPosition;
		}
		_dense.clear();
		++_modifications;
	}

protected:
	// Adds the entity at the end of the dense array. A different version of the same
	// index still being present means a stale component was left behind by a bare
	// release: refuse instead of letting the new entity silently take it over.
	void Insert(Entity entity)
	{
		const uint32_t index = ToIndex(entity);
		if (index == k_EntityIndexMask)
		{
			throw std::logic_error("Cannot add a component to the null entity");
		}
		uint32_t& slot = SparseAssure(index);
		if (slot != k_NoPosition)
		{
			if (_dense[slot] == entity)
			{
				throw std::logic_error("Entity already has a component of this type");
			}
			throw std::logic_error("A stale component of a released entity occupies this entity's slot");
		}
		_dense.push_back(entity);
		slot = static_cast<uint32_t>(_dense.size() - 1);
		++_modifications;
	}

	// Checks that Insert would succeed, without changing anything.
	void CheckInsertable(Entity entity) const
	{
		const uint32_t index = ToIndex(entity);
		if (index == k_EntityIndexMask)
		{
			throw std::logic_error("Cannot add a component to the null entity");
		}
		const uint32_t position = SparsePosition(index);
		if (position != k_NoPosition)
		{
			if (_dense[position] == entity)
			{
				throw std::logic_error("Entity already has a component of this type");
			}
			throw std::logic_error("A stale component of a released entity occupies this entity's slot");
		}
	}

	// Payload hooks of typed storages: move the last element into `position` and
	// destroy the last; destroy everything.
	virtual void SwapAndPopPayload(std::size_t position) = 0;
	virtual void ClearPayload() = 0;

private:
	using SparsePage = std::array<uint32_t, k_SparsePageSize>;

	[[nodiscard]] uint32_t SparsePosition(uint32_t index) const noexcept
	{
		const std::size_t page = index / k_SparsePageSize;
		if (page >= _sparse.size() || !_sparse[page])
		{
			return k_NoPosition;
		}
		return (*_sparse[page])[index % k_SparsePageSize];
	}

	uint32_t& SparseRef(uint32_t index) noexcept
	{
		return (*_sparse[index / k_SparsePageSize])[index % k_SparsePageSize];
	}

	uint32_t& SparseAssure(uint32_t index)
	{
		const std::size_t page = index / k_SparsePageSize;
		if (page >= _sparse.size())
		{
			_sparse.resize(page + 1);
		}
		if (!_sparse[page])
		{
			_sparse[page] = std::make_unique<SparsePage>();
			_sparse[page]->fill(k_NoPosition);
		}
		return (*_sparse[page])[index % k_SparsePageSize];
	}

	void SwapAndPop(uint32_t position)
	{
		const std::size_t last = _dense.size() - 1;
		SwapAndPopPayload(position);
		const Entity removed = _dense[position];
		if (position != last)
		{
			const Entity moved = _dense[last];
			_dense[position] = moved;
			SparseRef(ToIndex(moved)) = position;
		}
		SparseRef(ToIndex(removed)) = k_NoPosition;
		_dense.pop_back();
		++_modifications;
	}

	struct AlignedWith
	{
		const SparseSet* other = nullptr;
		uint64_t own = 0;
		uint64_t others = 0;
		std::size_t from = 0;
	};

	std::vector<std::unique_ptr<SparsePage>> _sparse;
	std::vector<Entity> _dense;
	uint64_t _modifications = 0;
	mutable AlignedWith _aligned;
};

} // namespace velmorand::registry
