#pragma once
// A resource cache: shared resources by 32-bit id, built by a loader only when the
// id is missing. The cache holds one reference to each resource and hands out
// others; a resource lives until it is erased or cleared and its last user lets go.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace velmorand::registry
{

using ResourceId = uint32_t;

// A shared handle to a resource; empty when the cache had nothing for the id.
template <typename T> using ResourceHandle = std::shared_ptr<T>;

// Loader: a default-constructible callable whose call operators take the load
// arguments and return something a std::shared_ptr<T> can be made from (a
// shared_ptr, a unique_ptr). A loader may throw; the cache then stores nothing.
template <typename T, typename Loader> class ResourceCache
{
public:
	using Map = std::unordered_map<ResourceId, ResourceHandle<T>>;
	using iterator = typename Map::iterator;
	using const_iterator = typename Map::const_iterator;

	ResourceCache() = default;
	explicit ResourceCache(Loader loader) : _loader(std::move(loader)) {}

	// The entry for the id and whether it was inserted now. On a hit the loader is
	// not called and the arguments are ignored.
	template <typename... Args> std::pair<iterator, bool> Load(ResourceId id, Args&&... args)
	{
		if (auto it = _resources.find(id); it != _resources.end())
		{
			return { it, false };
		}
		ResourceHandle<T> resource(_loader(std::forward<Args>(args)...));
		_generation = NextGeneration();
		return _resources.emplace(id, std::move(resource));
	}

	// Stores a resource made elsewhere under the id, replacing what the id held;
	// returns the entry and whether the id was new.
	std::pair<iterator, bool> Insert(ResourceId id, ResourceHandle<T> resource)
	{
		_generation = NextGeneration();
		return _resources.insert_or_assign(id, std::move(resource));
	}

	[[nodiscard]] bool Contains(ResourceId id) const { return _resources.find(id) != _resources.end(); }

	// The handle for the id, empty when absent.
	[[nodiscard]] ResourceHandle<T> Handle(ResourceId id) const
	{
		const auto it = _resources.find(id);
		return it == _resources.end() ? ResourceHandle<T> {} : it->second;
	}
	[[nodiscard]] ResourceHandle<T> operator[](ResourceId id) const { return Handle(id); }

	// Removes the entry; returns whether there was one. Users' handles stay valid.
	bool Erase(ResourceId id)
	{
		_generation = NextGeneration();
		return _resources.erase(id) > 0;
	}
	iterator Erase(const_iterator it)
	{
		_generation = NextGeneration();
		return _resources.erase(it);
	}

	void Clear() noexcept
	{
		_generation = NextGeneration();
		_resources.clear();
	}

	// Changes whenever an entry is added, replaced or removed, so a user that keeps
	// what it derived from the entries knows when to derive it again. The values
	// are unique across every cache, so a new cache in an old one's place never
	// repeats a value seen before.
	[[nodiscard]] uint64_t Generation() const noexcept { return _generation; }

	[[nodiscard]] std::size_t Size() const noexcept { return _resources.size(); }
	[[nodiscard]] bool Empty() const noexcept { return _resources.empty(); }

	// Entries are (id, handle) pairs, in no particular order.
	[[nodiscard]] iterator begin() noexcept { return _resources.begin(); }
	[[nodiscard]] iterator end() noexcept { return _resources.end(); }
	[[nodiscard]] const_iterator begin() const noexcept { return _resources.begin(); }
	[[nodiscard]] const_iterator end() const noexcept { return _resources.end(); }

	[[nodiscard]] Loader& GetLoader() noexcept { return _loader; }
	[[nodiscard]] const Loader& GetLoader() const noexcept { return _loader; }

private:
	static uint64_t NextGeneration() noexcept
	{
		static std::atomic<uint64_t> next { 0 };
		return ++next;
	}

	Map _resources;
	uint64_t _generation = 0;
	[[no_unique_address]] Loader _loader {};
};

} // namespace velmorand::registry
