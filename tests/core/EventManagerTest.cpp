/*
 * Checks that handlers run during Emit in the order they were added, that each event type has its
 * own queue, and that nothing stays pending, even when a handler throws. Handlers record into
 * locals captured by reference.
 */
#include "Common/EventManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand;

namespace
{
struct Ping
{
	int value;
};
struct Pong
{
	std::string text;
};
} // namespace

TEST(EventManager, HandlersRunInRegistrationOrderOncePerEvent)
{
	EventManager manager;
	std::vector<std::string> calls;
	auto& queue = manager.GetQueue<Ping>();
	queue.AddHandler([&](const Ping& p) { calls.push_back("A" + std::to_string(p.value)); });
	queue.AddHandler([&](const Ping& p) { calls.push_back("B" + std::to_string(p.value)); });
	queue.Emit({ 1 });
	queue.Emit({ 2 });
	EXPECT_EQ(calls, (std::vector<std::string> { "A1", "B1", "A2", "B2" }));
	EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(EventManager, QueuesAreKeptPerType)
{
	EventManager manager;
	EXPECT_EQ(&manager.GetQueue<Ping>(), &manager.GetQueue<Ping>());
	// The queues are of different types, so their addresses can only be compared as void pointers.
	EXPECT_NE(static_cast<void*>(&manager.GetQueue<Ping>()), static_cast<void*>(&manager.GetQueue<Pong>()));

	int pongs = 0;
	manager.GetQueue<Pong>().AddHandler([&](const Pong&) { ++pongs; });
	manager.GetQueue<Ping>().Emit({ 3 });
	EXPECT_EQ(pongs, 0);

	// No handler: the event is dropped all the same.
	manager.GetQueue<Ping>().Emit({ 4 });
	EXPECT_EQ(manager.GetQueue<Ping>().PendingCount(), 0u);
}

TEST(EventManager, FailingHandlersLeaveTheQueueEmpty)
{
	EventQueue<Ping> queue;
	// Calling an empty std::function throws, which makes this a failing handler.
	queue.AddHandler(nullptr);
	EXPECT_THROW(queue.Emit({ 1 }), std::bad_function_call);
	EXPECT_EQ(queue.PendingCount(), 0u);
}
