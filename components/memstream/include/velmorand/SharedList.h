#pragma once
// An immutable list whose copies share one store. Where a file refers back to an
// earlier record (a keyframe naming another keyframe's bones, a footpath listed
// again), the reader hands out another reference to the same items instead of
// another copy of them, so what it holds stays linear in the size of the file.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace velmorand
{

template <typename T> class SharedList
{
public:
	using value_type = T;
	using size_type = size_t;
	using const_iterator = typename std::vector<T>::const_iterator;
	using iterator = const_iterator;

	SharedList() = default;
	SharedList(std::vector<T> items)
	    : _items(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items)))
	{
	}
	SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

	[[nodiscard]] size_t size() const { return Items().size(); }
	[[nodiscard]] bool empty() const { return Items().empty(); }
	[[nodiscard]] const T& operator[](size_t i) const { return Items()[i]; }
	[[nodiscard]] const T* data() const { return Items().data(); }
	[[nodiscard]] const_iterator begin() const { return Items().begin(); }
	[[nodiscard]] const_iterator end() const { return Items().end(); }
	[[nodiscard]] const T& front() const { return Items().front(); }
	[[nodiscard]] const T& back() const { return Items().back(); }

	// True when both lists are one store (never for empty lists).
	[[nodiscard]] bool SharesStoreWith(const SharedList& other) const { return _items && _items == other._items; }

private:
	[[nodiscard]] const std::vector<T>& Items() const
	{
		static const std::vector<T> none;
		return _items ? *_items : none;
	}

	std::shared_ptr<const std::vector<T>> _items;
};

} // namespace velmorand
