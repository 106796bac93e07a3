#pragma once
// The registry's context: at most one value of each type, owned by the registry
// and reached by type (for example a per-level lookup record).

#include "velmorand/registry/TypeIndex.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmorand::registry
{

class Context
{
public:
	Context() = default;
	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;
	Context(Context&&) noexcept = default;
	Context& operator=(Context&&) noexcept = default;

	// Constructs the value of type T; when one is already there it stays and is
	// returned unchanged.
	template <typename T, typename... Args> T& Emplace(Args&&... args)
	{
		auto& slot = Slot<T>();
		if (!slot)
		{
			slot = Make<T>(std::forward<Args>(args)...);
		}
		return *static_cast<T*>(slot.get());
	}

	// Puts a new value of type T in place of the old one, if any.
	template <typename T, typename... Args> T& InsertOrAssign(Args&&... args)
	{
		auto& slot = Slot<T>();
		slot = Make<T>(std::forward<Args>(args)...);
		return *static_cast<T*>(slot.get());
	}

	// Removes the value of type T; returns whether there was one.
	template <typename T> bool Erase()
	{
		const std::size_t index = TypeIndex<T>();
		if (index >= _entries.size() || !_entries[index])
		{
			return false;
		}
		_entries[index].reset();
		return true;
	}

	template <typename T> [[nodiscard]] bool Contains() const noexcept { return Find<T>() != nullptr; }

	template <typename T> [[nodiscard]] T* Find() noexcept { return const_cast<T*>(std::as_const(*this).Find<T>()); }
	template <typename T> [[nodiscard]] const T* Find() const noexcept
	{
		const std::size_t index = TypeIndex<T>();
		return index < _entries.size() ? static_cast<const T*>(_entries[index].get()) : nullptr;
	}

	// The value of type T; std::logic_error when there is none.
	template <typename T> [[nodiscard]] T& Get() { return const_cast<T&>(std::as_const(*this).Get<T>()); }
	template <typename T> [[nodiscard]] const T& Get() const
	{
		const T* value = Find<T>();
		if (value == nullptr)
		{
			throw std::logic_error("The registry context holds no value of the requested type");
		}
		return *value;
	}

	void Clear() noexcept { _entries.clear(); }

private:
	using Entry = std::unique_ptr<void, void (*)(void*)>;

	template <typename T> static void Delete(void* value) noexcept { delete static_cast<T*>(value); }
	static void NoDelete(void*) noexcept {}

	template <typename T, typename... Args> static Entry Make(Args&&... args)
	{
		if constexpr (std::is_aggregate_v<T>)
		{
			return Entry(new T { std::forward<Args>(args)... }, &Delete<T>);
		}
		else
		{
			return Entry(new T(std::forward<Args>(args)...), &Delete<T>);
		}
	}

	template <typename T> Entry& Slot()
	{
		static_assert(std::is_same_v<T, std::remove_cv_t<std::remove_reference_t<T>>>,
		              "context values are plain types");
		const std::size_t index = TypeIndex<T>();
		if (index >= _entries.size())
		{
			_entries.reserve(index + 1);
			while (_entries.size() <= index)
			{
				_entries.emplace_back(nullptr, &NoDelete);
			}
		}
		return _entries[index];
	}

	std::vector<Entry> _entries;
};

} // namespace velmorand::registry
