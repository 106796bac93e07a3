#pragma once
// A small typed publish-subscribe service: one queue per event type, whose handlers
// run synchronously, in registration order, for every emitted event.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmorand
{

namespace detail
{
inline std::atomic<uint32_t> eventTypeCounter { 0 };

template <typename T> struct EventTypeId
{
	static inline const uint32_t value = eventTypeCounter.fetch_add(1);
};
} // namespace detail

class EventQueueBase
{
public:
	virtual ~EventQueueBase() = default;
};

template <typename T> class EventQueue final : public EventQueueBase
{
public:
	using Handler = std::function<void(const T&)>;

	void AddHandler(Handler handler) { _handlers.emplace_back(std::move(handler)); }

	// Every handler sees the event before Emit returns; the queue is then empty again.
	void Emit(const T& event)
	{
		_pending.push_back(event);
		struct PopFront
		{
			std::list<T>& pending;
			~PopFront() { pending.pop_front(); }
		} pop { _pending };
		for (const auto& handler : _handlers)
		{
			handler(_pending.front());
		}
	}

	[[nodiscard]] std::size_t PendingCount() const { return _pending.size(); }
	[[nodiscard]] std::size_t HandlerCount() const { return _handlers.size(); }

private:
	std::list<T> _pending;
	std::vector<Handler> _handlers;
};

class EventManager
{
public:
	template <typename T> EventQueue<T>& GetQueue()
	{
		auto& slot = _queues[detail::EventTypeId<T>::value];
		if (!slot)
		{
			slot = std::make_unique<EventQueue<T>>();
		}
		return static_cast<EventQueue<T>&>(*slot);
	}

private:
	std::unordered_map<uint32_t, std::unique_ptr<EventQueueBase>> _queues;
};

} // namespace velmorand
